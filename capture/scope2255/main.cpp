// scope2255 (no arguments; any are ignored)
#include <string>
#include <vector>

#include "capture/scope2255/scope2255_run.h"

int main(int argc, char** argv) { return scope2255::RunScope2255(std::vector<std::string>(argv + 1, argv + argc)); }
