#pragma once
// Waiting for what a test needs (a file written, a log line, a frame count) instead of
// sleeping a fixed time: a busy machine with two cores may take many times longer than a
// developer's, so the deadline is generous and only a real hang reaches it.
#include <functional>

namespace test_support {

// The deadline a test waits for a condition that should come within a second or so.
constexpr double kPatientSeconds = 60.0;
constexpr double kPatientMs = kPatientSeconds * 1000.0;

// Polls the condition (every few milliseconds, in real time) until it holds or the deadline
// passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, double deadlineSeconds = kPatientSeconds);

}  // namespace test_support
