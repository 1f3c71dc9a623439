// SkyPlot: gnomonic star charts of a detection file's tracks (skyplot_run.h).
#include <string>
#include <vector>

#include "tools/skyplot/skyplot_run.h"

int main(int argc, char** argv) { return skyplot::RunSkyPlot(std::vector<std::string>(argv + 1, argv + argc)); }
