/*
 * Hands the words after the program name to RunGrab817 and returns its code.
 */
#include <string>
#include <vector>

#include "capture/grab817/run_817.h"

int main(int argc, char** argv) { return grab817::RunGrab817(std::vector<std::string>(argv + 1, argv + argc)); }
