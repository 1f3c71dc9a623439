// heliofit: the orbit of a meteoroid from the trajectory solution in the current folder.
#include <string>
#include <vector>

#include "tools/heliofit/heliofit_run.h"

int main(int argc, char** argv) { return heliofit::RunHeliofit(std::vector<std::string>(argv + 1, argv + argc)); }
