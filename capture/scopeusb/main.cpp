// scopeusb (no arguments; any are ignored)
#include "capture/scopeusb/scopeusb_run.h"

int main() { return scopeusb::RunScopeusb(); }
