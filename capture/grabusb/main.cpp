// grabusb archive-flag processes duration base-folder
#include "capture/grabusb/grabusb_run.h"

int main(int argc, char** argv) { return grabusb::RunGrabusb(argc, argv); }
