/*
 * Runs detector children on written FF files through a fixed set of slots, each running at most
 * one child. During the capture, Dispatch ends overdue children, reaps finished ones and starts
 * waiting names from the FFlist. After the capture, Finish polls until nothing runs or waits, the
 * last deadline passes or a stop signal arrives. Reap records a success as the latest detection
 * and a non-zero exit in failed_; End and failed launches record the file as undetected, and
 * LogSummary reports both.
 */
#include "lib/capture/detection.h"

#include <algorithm>
#include <set>

#include "base/clock.h"
#include "base/stop_signals.h"

namespace capture {
namespace {

// Ending a child: the time it has to end by itself, and then to end by force.
constexpr double kEndGraceMs = 2000.0;
constexpr double kEndForceMs = 10000.0;

std::string UtcStamp() {
    os::UtcTime t = os::SystemTimeUTC();
    // Milliseconds take three digits, so 7 ms prints as .007.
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

// Poll gives no code while the child still runs; the slot stays busy until a code arrives.
void DetectorPool::Reap(DetectionSlot& slot) {
    if (!slot.busy) return;
    std::optional<int> code = slot.process.Poll();
    if (!code) return;
    slot.busy = false;
    std::lock_guard<std::recursive_mutex> guard(log_.Lock());
    if (*code == 0) {
        // Only the latest success since TakeLatestDetection is kept; an earlier unread one is
        // overwritten.
        latest_ = slot.ffName;
        log_.Console("%s", Format(Texts().done.c_str(), slot.ffName.c_str()).c_str());
        log_.Log("%s %s", UtcStamp().c_str(), Format(Texts().doneLog.c_str(), slot.ffName.c_str()).c_str());
        return;
    }
    failed_.emplace_back(slot.ffName, *code);
    log_.Both("%s ===> Detection of %s failed with exit code %d\n", UtcStamp().c_str(), slot.ffName.c_str(), *code);
}

void DetectorPool::Launch(DetectionSlot& slot, FFlist& list) {
    if (slot.busy || list.Waiting() <= 0) return;
    // The name is taken before the start, so a child that fails to start leaves its file
    // undetected and the file is not retried.
    std::string name = list.NextToDispatch();
    os::ProcessOptions options;
    options.idlePriority = true;
    std::string error;
    os::Process child;
    if (!child.Start(detector_, {capturedFolder_ + name, slot.subsetFile}, options, &error)) {
        std::string said = Format(Texts().notLaunched.c_str(), name.c_str());
        log_.Console("%s", said.c_str());
        // The console text ends with a newline; it is dropped so that the start error can follow
        // on the same log line.
        if (!said.empty() && said.back() == '\n') said.pop_back();
        log_.Log("%s %s (%s)\n", UtcStamp().c_str(), said.c_str(), error.c_str());
        undetected_.push_back(name);
        return;
    }
    slot.process = std::move(child);
    slot.ffName = name;
    slot.busy = true;
    slot.startedAt = os::ClockSeconds();
}

void DetectorPool::End(DetectionSlot& slot, const std::string& why) {
    // A moment to end by itself, then by force; a child that not even that ends is left behind.
    const bool ended = slot.process.Terminate(kEndGraceMs, kEndForceMs);
    // The slot is freed even when the child did not end, so a new file can be launched into it.
    slot.busy = false;
    undetected_.push_back(slot.ffName);
    std::lock_guard<std::recursive_mutex> guard(log_.Lock());
    log_.Both("%s ===> Detection of %s %s, file left undetected\n", UtcStamp().c_str(), slot.ffName.c_str(),
              why.c_str());
    if (!ended)
        log_.Both("%s ===> The detector of %s (process %d) did not end and is left running\n", UtcStamp().c_str(),
                  slot.ffName.c_str(), static_cast<int>(slot.process.Id()));
}

bool DetectorPool::EndIfOverdue(DetectionSlot& slot, double deadline, double limitSeconds) {
    if (!slot.busy || os::ClockSeconds() <= deadline) return false;
    Reap(slot);  // it may have ended on its own just now
    if (!slot.busy) return false;
    // A limit of 5400 seconds logs "stopped after 90 minutes".
    End(slot, Format("stopped after %.0f minutes", limitSeconds / 60.0));
    return true;
}

bool DetectorPool::StopRequested() {
    // The first signal seen is latched: later calls return at once without reading signals again.
    if (stoppedBy_ != 0) return true;
    stoppedBy_ = os::StopSignal();
    if (stoppedBy_ == 0) return false;
    log_.Both("%s ===> %s received: the running detectors are ended in order and the night's files are merged as"
              " they are\n",
              UtcStamp().c_str(), os::StopSignalName(stoppedBy_));
    for (DetectionSlot& slot : slots_) {
        // Reaping first lets a child that already exited count as done or failed, not as
        // undetected.
        Reap(slot);
        if (slot.busy) End(slot, "ended for the stop request");
    }
    return true;
}

void DetectorPool::Dispatch(FFlist& list) {
    if (slots_.empty()) return;
    // A hung child frees its slot after its own limit, also while the capture runs.
    if (runLimitSeconds_ > 0.0)
        for (DetectionSlot& slot : slots_) EndIfOverdue(slot, slot.startedAt + runLimitSeconds_, runLimitSeconds_);
    // Reaps and launches only when more names wait than there are slots: with 2 slots, 2 waiting
    // names sit until a third arrives, and finished children are reaped only then.
    if (list.Waiting() <= static_cast<int64_t>(slots_.size())) return;
    for (DetectionSlot& slot : slots_) {
        Reap(slot);
        Launch(slot, list);
    }
}

void DetectorPool::Finish(FFlist& list, double limitSeconds, double pollMs) {
    if (slots_.empty()) return;
    // Switches Texts() to the finish words for every later line.
    finishing_ = true;
    // Every pass ends a child that is past its limit or past the last deadline, and launches
    // nothing past it: the loop ends by the last deadline plus the time to end the children.
    const double lastDeadline = os::ClockSeconds() + limitSeconds;
    while (!StopRequested()) {
        bool running = false;
        const bool pastTheEnd = os::ClockSeconds() > lastDeadline;
        for (DetectionSlot& slot : slots_) {
            Reap(slot);
            // The earlier of the child's own limit and the last deadline: a child launched 60 s
            // before the last deadline with a 3600 s limit is ended at the last deadline.
            EndIfOverdue(slot, std::min(slot.startedAt + limitSeconds, lastDeadline), limitSeconds);
            if (os::ClockSeconds() <= lastDeadline) Launch(slot, list);
            running = running || slot.busy;
        }
        // Past the last deadline the loop ends once no child runs, even with names still waiting;
        // those are drained below.
        if (!running && (pastTheEnd || list.Waiting() <= 0)) break;
        os::SleepMs(pollMs);
    }
    // Files no child was given before the end.
    int64_t notGiven = 0;
    while (list.Waiting() > 0) {
        undetected_.push_back(list.NextToDispatch());
        ++notGiven;
    }
    // Names the stop request when a signal ended the loop, otherwise the limit.
    if (notGiven > 0)
        log_.Both("%s ===> %lld FF files were not given to a detector before the %s\n", UtcStamp().c_str(),
                  static_cast<long long>(notGiven), stoppedBy_ != 0 ? "stop request" : "detection limit");
    LogSummary();
}

void DetectorPool::LogSummary() {
    std::lock_guard<std::recursive_mutex> guard(log_.Lock());
    log_.Both(" Detection summary: %zu FF files left undetected, %zu detector runs failed\n", undetected_.size(),
              failed_.size());
    for (const std::string& name : undetected_) log_.Both("   undetected %s\n", name.c_str());
    for (const auto& [name, code] : failed_) log_.Both("   failed     %s (exit code %d)\n", name.c_str(), code);
    // The files that no detector finished, each once: post-processing detects them again.
    std::set<std::string> notDetected(undetected_.begin(), undetected_.end());
    // The set counts a name once, even when it appears in both lists or twice in one.
    for (const auto& failed : failed_) notDetected.insert(failed.first);
    if (!notDetected.empty()) log_.Both(" Undetected FF files = %d\n", static_cast<int>(notDetected.size()));
}

std::optional<std::string> DetectorPool::TakeLatestDetection() {
    // A moved-from optional still holds a value, so reset clears it for the next call.
    std::optional<std::string> latest = std::move(latest_);
    latest_.reset();
    return latest;
}

}  // namespace capture
