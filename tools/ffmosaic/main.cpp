// ffmosaic: one all-sky picture from the FF files of a site's cameras (ffmosaic_run.h).
#include <string>
#include <vector>

#include "tools/ffmosaic/ffmosaic_run.h"

int main(int argc, char** argv) { return ffmosaic::RunFfmosaic(std::vector<std::string>(argv + 1, argv + argc)); }
