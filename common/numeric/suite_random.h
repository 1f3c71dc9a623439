#pragma once
// The suite's pseudo-random generator: 15-bit values 0..32767 in the same sequence as the
// run-time library the station software was first built with, so that runs repeat exactly.
//   state = state * 214013 + 2531011 (mod 2^32), starting at 1
//   value = (state >> 16) & 0x7FFF          first values: 41, 18467, 6334
// One sequence is shared by every caller in a program, as the original rand() was.

namespace common::numeric {

constexpr int SuiteRandMax = 0x7FFF;

// The next value of the shared sequence, 0..SuiteRandMax. Safe to call from several threads.
int SuiteRand();

// Restarts the shared sequence from the given state (1 is the start of every program).
void SuiteSrand(unsigned int seed);

}  // namespace common::numeric
