/*
 * Hands the command-line words after the program name to the capture run; GRAB812_DECIMATED picks
 * the 16-stream build.
 */
#include <string>
#include <vector>

#include "capture/grab812/run_812.h"

#ifndef GRAB812_DECIMATED
#define GRAB812_DECIMATED 0
#endif

int main(int argc, char** argv) {
    return grab812::RunGrab812(std::vector<std::string>(argv + 1, argv + argc), GRAB812_DECIMATED != 0);
}
