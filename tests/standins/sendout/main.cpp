// sendout: the stand-in mail sender (sendout_run.h).
#include <string>
#include <vector>

#include "tests/standins/sendout/sendout_run.h"

int main(int argc, char** argv) { return sendout::RunSendout(std::vector<std::string>(argv + 1, argv + argc)); }
