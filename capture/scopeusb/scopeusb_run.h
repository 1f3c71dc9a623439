#pragma once
// The scopeusb live viewer: one USB video dongle shown live with a focus bar, snapshots on
// CTRL-R, stopped by CTRL-P twice or after 12 hours. Returns the program's exit code.
namespace scopeusb {

int RunScopeusb();

}  // namespace scopeusb
