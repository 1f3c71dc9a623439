// scopeusb (no arguments; any are ignored)
#include <string>
#include <vector>

#include "capture/scopeusb/scopeusb_run.h"

int main(int argc, char** argv) { return scopeusb::RunScopeusb(std::vector<std::string>(argv + 1, argv + argc)); }
