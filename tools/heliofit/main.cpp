// heliofit: the orbit of a meteoroid from the trajectory solution in the current folder.
#include "tools/heliofit/heliofit_run.h"

int main() {
    return heliofit::RunHeliofit();
}
