// clipreel: one AVI movie per camera of a detection file's tracks (clipreel_run.h).
#include <string>
#include <vector>

#include "tools/clipreel/clipreel_run.h"

int main(int argc, char** argv) { return clipreel::RunClipreel(std::vector<std::string>(argv + 1, argv + argc)); }
