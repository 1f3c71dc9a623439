#pragma once
// The detector children of a capture: P slots, each running at most one `spotter` on one FF
// file and owning one subset detection file that only its child appends to.
//
// Children start from an argument vector at idle priority, with no inherited descriptors and
// standard streams on /dev/null, so that detection only takes spare processor time. After the
// capture a child gets a generous limit; one that exceeds it is ended and its FF file logged
// as undetected, so a hung detector cannot keep the night alive for ever.
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_log.h"
#include "capture/ff_list.h"
#include "platform/os/process.h"

namespace capture {

struct DetectionSlot {
    os::Process process;
    std::string ffName;      // the FF name last given to it
    bool busy = false;
    double startedAt = 0.0;  // os::ClockSeconds() at launch
    std::string subsetFile;  // "<archive>FTPdetectinfo_%06d_Subset.txt"
};

class DetectorPool {
public:
    // detector: path of the program; capturedFolder: where the FF files are.
    DetectorPool(std::string detector, std::string capturedFolder, CaptureLog& log);

    // Adds a slot with its subset file (the file is made by the caller).
    void AddSlot(const std::string& subsetFile);
    size_t Slots() const { return slots_.size(); }
    const DetectionSlot& Slot(size_t s) const { return slots_[s]; }

    // Capture loop: when more files wait than there are slots, reaps ended children and
    // launches one file in every free slot.
    void Dispatch(FFlist& list);
    // After the capture: reaps and launches until every written file has been detected,
    // pausing between polls; a child running longer than limitSeconds past the later of its
    // start and the capture end is ended and its file reported undetected.
    void Finish(FFlist& list, double limitSeconds, double pollMs = 100.0);

    // The FF name of the last child reaped with exit code 0 since the previous call.
    std::optional<std::string> TakeLatestDetection();
    // FF files whose detector was ended or could not be started.
    const std::vector<std::string>& Undetected() const { return undetected_; }

private:
    void Reap(DetectionSlot& slot);
    void Launch(DetectionSlot& slot, FFlist& list);

    std::string detector_;
    std::string capturedFolder_;
    CaptureLog& log_;
    std::vector<DetectionSlot> slots_;
    std::optional<std::string> latest_;
    std::vector<std::string> undetected_;
};

}  // namespace capture
