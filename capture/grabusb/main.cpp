// grabusb archive-flag processes duration base-folder
#include <string>
#include <vector>

#include "capture/grabusb/grabusb_run.h"

int main(int argc, char** argv) { return grabusb::RunGrabusb(std::vector<std::string>(argv + 1, argv + argc)); }
