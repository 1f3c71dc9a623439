#pragma once
// The detector children of a capture: P slots, each running at most one `spotter` on one FF
// file and owning one subset detection file that only its child appends to.
//
// Children start from an argument vector at idle priority, with no inherited descriptors and
// standard streams on /dev/null, so that detection only takes spare processor time. Each child
// may run for a generous limit of its own run time, during the capture as after it; one that
// exceeds it is ended and its FF file logged as undetected, so a hung detector frees its slot
// and cannot keep the night alive: after the capture, no child runs past the capture end plus
// the limit, and files still waiting then are left undetected. A stop request (SIGTERM, SIGINT,
// SIGHUP) after the capture ends the running children at once, one after the other, and starts
// no more. A child is ended by asking it first and then by force, each with a bounded wait, so
// that not even a child stuck in the kernel holds the night. The end of the night logs a summary
// of the files left undetected and of the detector runs that failed (non-zero code), and the
// count of FF files that no detector finished, on the console and in the log:
// " Undetected FF files = %d\n" (only when there are any; the night's post-processing reads it).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/capture/capture_log.h"
#include "lib/capture/ff_list.h"
#include "base/process.h"

namespace capture {

// The program's words for a detector run: its end (console; the log's line follows the UT stamp
// and a blank) and a child that could not be started (console). Each has one %s: the FF name.
struct DetectionTexts {
    std::string done = "Detection done %s\n";
    std::string doneLog = "Detection done %s\n";
    std::string notLaunched = "===> Detection process not launched for %s\n";
};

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
    // The longest a child may run during the capture (clock seconds; 0 or less: no limit).
    void SetRunLimit(double seconds) { runLimitSeconds_ = seconds; }
    // The words during the capture (Dispatch) and after it (Finish).
    void SetTexts(const DetectionTexts& dispatch, const DetectionTexts& finish) {
        dispatchTexts_ = dispatch;
        finishTexts_ = finish;
    }
    size_t Slots() const { return slots_.size(); }
    const DetectionSlot& Slot(size_t s) const { return slots_[s]; }

    // Capture loop: ends children past the run limit; when more files wait than there are
    // slots, reaps ended children and launches one file in every free slot.
    void Dispatch(FFlist& list);
    // After the capture: reaps and launches until every written file has been detected,
    // pausing between polls. A child is ended when it has run limitSeconds or the capture end
    // is limitSeconds past, or at once on a stop request; its file, and every file still
    // waiting then, is left undetected. Ends with the summary lines.
    void Finish(FFlist& list, double limitSeconds, double pollMs = 100.0);
    // The stop signal that cut Finish short, 0 when none did.
    int StoppedBy() const { return stoppedBy_; }

    // The FF name of the last child reaped with exit code 0 since the previous call.
    std::optional<std::string> TakeLatestDetection();
    // FF files whose detector was ended or could not be started, or that were never given one.
    const std::vector<std::string>& Undetected() const { return undetected_; }
    // FF files whose detector ended with a non-zero code, with the code.
    const std::vector<std::pair<std::string, int>>& Failed() const { return failed_; }

private:
    void Reap(DetectionSlot& slot);
    void Launch(DetectionSlot& slot, FFlist& list);
    // Ends the slot's child when the clock has passed the deadline; true when it did.
    bool EndIfOverdue(DetectionSlot& slot, double deadline, double limitSeconds);
    // Ends the slot's child in order and leaves its file undetected; `why` ends the log line.
    void End(DetectionSlot& slot, const std::string& why);
    // A stop request received: ends every running child, slot by slot; true from then on.
    bool StopRequested();
    void LogSummary();

    std::string detector_;
    std::string capturedFolder_;
    CaptureLog& log_;
    std::vector<DetectionSlot> slots_;
    std::optional<std::string> latest_;
    std::vector<std::string> undetected_;
    std::vector<std::pair<std::string, int>> failed_;
    double runLimitSeconds_ = 0.0;
    DetectionTexts dispatchTexts_, finishTexts_;
    bool finishing_ = false;  // after the capture: the finish texts
    const DetectionTexts& Texts() const { return finishing_ ? finishTexts_ : dispatchTexts_; }
    int stoppedBy_ = 0;
};

}  // namespace capture
