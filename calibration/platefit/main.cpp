// platefit: manual plate calibration of a camera from one FF file (platefit_run.h).
#include <string>
#include <vector>

#include "calibration/platefit/platefit_run.h"

int main(int argc, char** argv) {
    return calibration::RunPlatefit(std::vector<std::string>(argv + 1, argv + argc));
}
