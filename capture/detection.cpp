#include "capture/detection.h"

#include <algorithm>

#include "platform/os/clock.h"

namespace capture {
namespace {

std::string UtcStamp() {
    os::UtcTime t = os::SystemTimeUTC();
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
    std::optional<int> code = slot.process.Poll();
    if (!code) return;
    slot.busy = false;
    if (*code == 0) latest_ = slot.ffName;
    std::lock_guard<std::recursive_mutex> guard(log_.Lock());
    log_.Console("Detection done %s\n", slot.ffName.c_str());
    log_.Log("%s Detection done %s\n", UtcStamp().c_str(), slot.ffName.c_str());
}

void DetectorPool::Launch(DetectionSlot& slot, FFlist& list) {
    if (slot.busy || list.Waiting() <= 0) return;
    std::string name = list.NextToDispatch();
    os::ProcessOptions options;
    options.idlePriority = true;
    std::string error;
    os::Process child;
    if (!child.Start(detector_, {capturedFolder_ + name, slot.subsetFile}, options, &error)) {
        log_.Console("===> Detection process not launched for %s\n", name.c_str());
        log_.Log("%s ===> Detection process not launched for %s (%s)\n", UtcStamp().c_str(),
                 name.c_str(), error.c_str());
        undetected_.push_back(name);
        return;
    }
    slot.process = std::move(child);
    slot.ffName = name;
    slot.busy = true;
    slot.startedAt = os::ClockSeconds();
}

void DetectorPool::Dispatch(FFlist& list) {
    if (slots_.empty() || list.Waiting() <= static_cast<int64_t>(slots_.size())) return;
    for (DetectionSlot& slot : slots_) {
        Reap(slot);
        Launch(slot, list);
    }
}

void DetectorPool::Finish(FFlist& list, double limitSeconds, double pollMs) {
    if (slots_.empty()) return;
    double captureEnd = os::ClockSeconds();
    for (;;) {
        bool running = false;
        for (DetectionSlot& slot : slots_) {
            Reap(slot);
            if (slot.busy) {
                double deadline = std::max(captureEnd, slot.startedAt) + limitSeconds;
                if (os::ClockSeconds() > deadline) {
                    slot.process.Kill();
                    slot.busy = false;
                    undetected_.push_back(slot.ffName);
                    std::lock_guard<std::recursive_mutex> guard(log_.Lock());
                    log_.Both("%s ===> Detection of %s stopped after %.0f minutes, file left undetected\n",
                              UtcStamp().c_str(), slot.ffName.c_str(), limitSeconds / 60.0);
                }
            }
            Launch(slot, list);
            running = running || slot.busy;
        }
        if (!running && list.Waiting() <= 0) return;
        os::SleepMs(pollMs);
    }
}

std::optional<std::string> DetectorPool::TakeLatestDetection() {
    std::optional<std::string> latest = std::move(latest_);
    latest_.reset();
    return latest;
}

}  // namespace capture
