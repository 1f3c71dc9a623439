#pragma once
// An index sort by double keys: the keys stay where they are, the index says their order.
#include <cstdint>
#include <vector>

namespace common::numeric {

// index[0..n-1] := 0..n-1 ordered so that keys[index[k]] ascends. A heap sort: equal keys come
// out in the order the heap gives them (not stable), which stored listings repeat, so callers
// that need the same order as other stations use this and nothing else. n of 0 or 1 (or less)
// returns at once.
void HeapSortIndex(int n, int* index, const double* keys);
// The same for 16-bit keys (image values), in the same order as the double keys would give.
void HeapSortIndex16(int n, int* index, const uint16_t* keys);

// The same, for a whole vector of keys.
std::vector<int> HeapSortIndex(const std::vector<double>& keys);

}  // namespace common::numeric
