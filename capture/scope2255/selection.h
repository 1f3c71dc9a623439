#pragma once
// scope2255's selection keys: the selected channel s (1..4) after a key.
//   "1", "6", "7"  the next channel, (s mod 4) + 1
//   "2", "8"       two on, ((s + 1) mod 4) + 1
//   "3", "4", "9"  the one before, ((s + 2) mod 4) + 1
//   "5"            channel 1
//   any other key  no change
namespace scope2255 {

int NextSelection(int selected, int key);

}  // namespace scope2255
