/*
 * Runs detector child processes over captured FF files in a fixed set of slots, each slot holding
 * one child at a time, fed from an FFlist. During capture, Dispatch ends overdue children and
 * launches only while more files wait than there are slots. After capture, Finish polls until no
 * child runs and no file waits, or until its deadline has passed. Reap records successes in
 * latest_ and failures with their exit codes; children that were ended or never started are listed
 * as undetected. Log output spanning several calls holds the log's recursive lock.
 */
#include "capture/detection.h"

#include <algorithm>

#include "platform/os/clock.h"

namespace capture {
namespace {

std::string UtcStamp() {
    os::UtcTime t = os::SystemTimeUTC();
    // Zero-padded fields give a fixed-width UTC stamp down to milliseconds.
    return Format("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
}

}  // namespace

DetectorPool::DetectorPool(std::string detector, std::string capturedFolder, CaptureLog& log)
    : detector_(std::move(detector)), capturedFolder_(std::move(capturedFolder)), log_(log) {}

void DetectorPool::AddSlot(const std::string& subsetFile) {
    DetectionSlot slot;
    slot.subsetFile = subsetFile;
    slots_.push_back(std::move(slot));
}

void DetectorPool::Reap(DetectionSlot& slot) {
    if (!slot.busy) return;
    // Poll gives no value while the child still runs, and gives its exit code once it has ended.
    std::optional<int> code = slot.process.Poll();
    if (!code) return;
    slot.busy = false;
    std::lock_guard<std::recursive_mutex> guard(log_.Lock());
    if (*code == 0) {
        // Only a zero exit sets latest_, overwriting an earlier name that has not yet been taken.
        latest_ = slot.ffName;
        log_.Console("%s", Format(Texts().done.c_str(), slot.ffName.c_str()).c_str());
        log_.Log("%s %s", UtcStamp().c_str(), Format(Texts().doneLog.c_str(), slot.ffName.c_str()).c_str());
        return;
    }
    // A non-zero exit code goes to failed_, not to undetected_.
    failed_.emplace_back(slot.ffName, *code);
    log_.Both("%s ===> Detection of %s failed with exit code %d\n", UtcStamp().c_str(), slot.ffName.c_str(), *code);
}

void DetectorPool::Launch(DetectionSlot& slot, FFlist& list) {
    // The name is taken from the list before the start, so a failed start is not retried; that
    // file is listed as undetected.
    if (slot.busy || list.Waiting() <= 0) return;
    std::string name = list.NextToDispatch();
    os::ProcessOptions options;
    options.idlePriority = true;
    std::string error;
    os::Process child;
    // The FF path is a plain concatenation, so capturedFolder_ must end with a separator; the
    // second argument is the slot's own subset file.
    if (!child.Start(detector_, {capturedFolder_ + name, slot.subsetFile}, options, &error)) {
        std::string said = Format(Texts().notLaunched.c_str(), name.c_str());
        log_.Console("%s", said.c_str());
        // The trailing newline is dropped so that the error text in parentheses stays on the same
        // log line.
        if (!said.empty() && said.back() == '\n') said.pop_back();
        log_.Log("%s %s (%s)\n", UtcStamp().c_str(), said.c_str(), error.c_str());
        undetected_.push_back(name);
        return;
    }
    slot.process = std::move(child);
    slot.ffName = name;
    slot.busy = true;
    // startedAt is set only on a successful launch, and the overdue checks measure from it.
    slot.startedAt = os::ClockSeconds();
}

bool DetectorPool::EndIfOverdue(DetectionSlot& slot, double deadline, double limitSeconds) {
    if (!slot.busy || os::ClockSeconds() <= deadline) return false;
    // Reaping first lets a child that ended just before the check keep its result instead of being
    // killed and listed as undetected.
    Reap(slot);  // it may have ended on its own just now
    if (!slot.busy) return false;
    slot.process.Kill();
    slot.busy = false;
    undetected_.push_back(slot.ffName);
    std::lock_guard<std::recursive_mutex> guard(log_.Lock());
    log_.Both("%s ===> Detection of %s stopped after %.0f minutes, file left undetected\n", UtcStamp().c_str(),
              slot.ffName.c_str(), limitSeconds / 60.0);
    return true;
}

void DetectorPool::Dispatch(FFlist& list) {
    if (slots_.empty()) return;
    // A hung child frees its slot after its own limit, also while the capture runs.
    if (runLimitSeconds_ > 0.0)
        for (DetectionSlot& slot : slots_) EndIfOverdue(slot, slot.startedAt + runLimitSeconds_, runLimitSeconds_);
    // With 3 slots, nothing is launched until 4 files wait; then each slot is reaped and, when
    // free, given the next file.
    if (list.Waiting() <= static_cast<int64_t>(slots_.size())) return;
    for (DetectionSlot& slot : slots_) {
        Reap(slot);
        Launch(slot, list);
    }
}

void DetectorPool::Finish(FFlist& list, double limitSeconds, double pollMs) {
    if (slots_.empty()) return;
    finishing_ = true;
    // pastTheEnd is read before the slots are visited, so one more full pass runs after the
    // deadline.
    const double lastDeadline = os::ClockSeconds() + limitSeconds;
    for (;;) {
        bool running = false;
        const bool pastTheEnd = os::ClockSeconds() > lastDeadline;
        for (DetectionSlot& slot : slots_) {
            Reap(slot);
            // The deadline is the earlier of start plus limit and lastDeadline. With a limit of
            // 3600 s, a child started 100 s before Finish is ended 3500 s into Finish.
            EndIfOverdue(slot, std::min(slot.startedAt + limitSeconds, lastDeadline), limitSeconds);
            // No child is launched once lastDeadline has passed.
            if (os::ClockSeconds() <= lastDeadline) Launch(slot, list);
            running = running || slot.busy;
        }
        if (!running && (pastTheEnd || list.Waiting() <= 0)) break;
        os::SleepMs(pollMs);
    }
    // Files no child was given before the end.
    int64_t notGiven = 0;
    // Files still waiting are taken off the list and counted as undetected, so the summary lists
    // them.
    while (list.Waiting() > 0) {
        undetected_.push_back(list.NextToDispatch());
        ++notGiven;
    }
    if (notGiven > 0)
        log_.Both("%s ===> %lld FF files were not given to a detector before the detection limit\n",
                  UtcStamp().c_str(), static_cast<long long>(notGiven));
    LogSummary();
}

void DetectorPool::LogSummary() {
    std::lock_guard<std::recursive_mutex> guard(log_.Lock());
    log_.Both(" Detection summary: %zu FF files left undetected, %zu detector runs failed\n", undetected_.size(),
              failed_.size());
    for (const std::string& name : undetected_) log_.Both("   undetected %s\n", name.c_str());
    for (const auto& [name, code] : failed_) log_.Both("   failed     %s (exit code %d)\n", name.c_str(), code);
}

std::optional<std::string> DetectorPool::TakeLatestDetection() {
    // A moved-from optional still holds a value, so reset is needed for the next call to return
    // nothing.
    std::optional<std::string> latest = std::move(latest_);
    latest_.reset();
    return latest;
}

}  // namespace capture
