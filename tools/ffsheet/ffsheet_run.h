#pragma once
// ffsheet: for every camera among the FF files of a folder, one BMP sheet of time-labelled
// thumbnails of the files' maximum-pixel images, written into that folder.
//
//   ffsheet [folder [decimation [step]]]
//
// decimation: pixels per thumbnail pixel each way, 1..8 (default 4). step n > 0: every n-th file
// of a camera gives a thumbnail; -n: each thumbnail combines n files (default 1).
// The listing of "FF*.bin" is also left in FFdirectorylisting_Thumbnails.txt in the working folder.
// Exit codes: 0 sheets written; 1 a listed name that is no FF name, or no answer at the console;
// 3 the listing file cannot be written or read; 4 no usable FF file; 5 out of memory.
#include <string>
#include <vector>

namespace ffsheet {

constexpr double kVersion = 2.30;
constexpr const char* kListingFile = "FFdirectorylisting_Thumbnails.txt";

// Runs the program on its arguments (without the program name): the exit code of a complete
// run; failures end the process with their codes and pauses.
int RunFfsheet(const std::vector<std::string>& args);

}  // namespace ffsheet
