#pragma once
// The scopeusb live viewer: one USB video dongle shown live with a focus bar, snapshots on
// CTRL-R, stopped by CTRL-P twice or after 12 hours. It takes no arguments (any given are
// ignored). Returns the program's exit code.
#include <string>
#include <vector>

namespace scopeusb {

int RunScopeusb(const std::vector<std::string>& args);

}  // namespace scopeusb
