// mfrefine: matched-filter refinement of the tracks of an FTPdetectinfo file.
#include <string>
#include <vector>

#include "tools/mfrefine/mfrefine_run.h"

int main(int argc, char** argv) {
    return mfrefine::RunMfrefine(std::vector<std::string>(argv + 1, argv + argc));
}
