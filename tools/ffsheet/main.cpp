// ffsheet: thumbnail sheets of a folder's FF files (ffsheet_run.h).
#include <string>
#include <vector>

#include "tools/ffsheet/ffsheet_run.h"

int main(int argc, char** argv) { return ffsheet::RunFfsheet(std::vector<std::string>(argv + 1, argv + argc)); }
