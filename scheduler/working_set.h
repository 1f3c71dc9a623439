#pragma once
// Hands the heap's free memory back to the system before the scheduler starts a child, so
// that the night's long-running scheduler leaves its children as much memory as it can.
namespace scheduler {

void TrimWorkingSet();

}  // namespace scheduler
