// A stand-in for one of the outside viewers (viewer_run.h); the build names which.
#include <string>
#include <vector>

#include "tests/standins/viewers/viewer_run.h"

int main(int argc, char** argv) {
    return standin_viewers::RunViewer(ORVI_VIEWER_NAME, std::vector<std::string>(argv + 1, argv + argc));
}
