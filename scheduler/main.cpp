// Duskwatch: the unattended night scheduler. No command line: the current folder is the station.
#include <string>
#include <vector>

#include "scheduler/duskwatch_window.h"

int main(int argc, char** argv) { return scheduler::RunDuskwatch(std::vector<std::string>(argv + 1, argv + argc)); }
