/*
 * Gives the heap's free memory back to the system through glibc's malloc_trim.
 */
#include "scheduler/working_set.h"

#include <malloc.h>

namespace scheduler {

// Pad 0 keeps no spare memory at the heap's top.
void TrimWorkingSet() { malloc_trim(0); }

}  // namespace scheduler
