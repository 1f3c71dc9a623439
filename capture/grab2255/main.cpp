// grab2255 archive-flag camera1 camera2 camera3 camera4 processes duration base-folder
#include <string>
#include <vector>

#include "capture/grab2255/grab2255_run.h"

int main(int argc, char** argv) { return grab2255::RunGrab2255(std::vector<std::string>(argv + 1, argv + argc)); }
