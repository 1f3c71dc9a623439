// platesky: applies the cameras' CAL files to a detection file (platesky_run.h).
#include <string>
#include <vector>

#include "calibration/platesky/platesky_run.h"

int main(int argc, char** argv) {
    return platesky::RunPlatesky(std::vector<std::string>(argv + 1, argv + argc));
}
