// Duskwatch: the unattended night scheduler. No command line: the current folder is the station.
#include "scheduler/duskwatch_window.h"

int main() { return scheduler::RunDuskwatch(); }
