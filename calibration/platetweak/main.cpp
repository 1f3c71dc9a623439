// platetweak: nudge re-calibration of a camera from its previous CAL file (platetweak_run.h).
#include <string>
#include <vector>

#include "calibration/platetweak/platetweak_run.h"

int main(int argc, char** argv) {
    return calibration::RunPlatetweak(std::vector<std::string>(argv + 1, argv + argc));
}
