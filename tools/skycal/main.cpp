// skycal: CAL files matching the simulated sky (skycal_run.h).
#include <string>
#include <vector>

#include "tools/skycal/skycal_run.h"

int main(int argc, char** argv) {
    return skycal::RunSkyCal(std::vector<std::string>(argv + 1, argv + argc));
}
