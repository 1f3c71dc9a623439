#pragma once
// What the two live viewers (scopeusb, scope2255) share: where snapshots go, the snapshot
// counter (CTRL-R) and the stop keys (CTRL-P twice).
#include <cstdint>
#include <functional>
#include <string>

namespace capture {

using ViewerSay = std::function<void(const std::string&)>;

// The snapshot folder base for a program at programPath: a program inside a station folder
// (a path component "ORVI") saves below that folder's CapturedFiles/; a program in the bin/
// folder beside a station folder ORVI/ saves below that one; otherwise "/ORVI/CapturedFiles/".
std::string SnapshotBase(const std::string& programPath);

// CTRL-R asks for a snapshot; the passes of the viewer's loop write them, one per pass. Every
// press counts, also one read while the viewer waits for a frame (scopeusb reads keys there):
// two quick presses give two snapshots, never a pair that cancels out.
// Snapshots of a run go into "<base>YYYY_MM_DD_Snapshots/" (the local date of the run's first
// snapshot, made when it is taken; the name the window programs know as no session's,
// common/station/captured_folder_names.h), as "Snapshot_0001.bmp", "Snapshot_0002.bmp", ...
class Snapshots {
public:
    explicit Snapshots(std::string base) : base_(std::move(base)) {}
    void Request() { ++asked_; }
    bool Due() const { return taken_ < asked_; }
    // Writes the frame (rows x cols bytes) as the next snapshot. A folder or file that cannot be
    // made prints a line and the viewer goes on (the snapshot counts as taken).
    void Take(const uint8_t* frame, int rows, int cols, const ViewerSay& say);
    const std::string& Folder() const { return folder_; }

private:
    std::string base_, folder_;
    int asked_ = 0, taken_ = 0;
};

// The viewers' stop keys: CTRL-P asks "Are you sure?", a second CTRL-P stops, any other key
// in between continues. Returns true when the viewer should stop.
class StopKeys {
public:
    bool OnKey(int key, const ViewerSay& say);
    bool Pending() const { return state_ == 0; }

private:
    int state_ = 1;
};

constexpr int kViewerKeyCtrlP = 16;
constexpr int kViewerKeyCtrlR = 18;

}  // namespace capture
