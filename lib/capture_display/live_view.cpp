/*
 * Chooses where live-viewer snapshots go and writes each requested frame as a grey BMP into a
 * dated folder made at the first snapshot. Also runs the two-step CTRL-P stop prompt.
 */
#include "lib/capture_display/live_view.h"

#include <cstdio>
#include <filesystem>

#include "common/image/bmp_writer.h"
#include "common/station/captured_folder_names.h"
#include "base/local_time.h"

namespace capture {

std::string SnapshotBase(const std::string& programPath) {
    namespace fs = std::filesystem;
    const std::string path = programPath;
    size_t at = path.find("/ORVI/");
    // A path containing "/ORVI/" keeps everything up to and including that component, so
    // "/a/ORVI/bin/x" gives "/a/ORVI/CapturedFiles/".
    if (at != std::string::npos) return path.substr(0, at + 6) + "CapturedFiles/";
    std::error_code ec;
    // Two levels up from the program, so "/r/bin/x" looks for "/r/ORVI".
    fs::path beside = fs::path(path).parent_path().parent_path() / "ORVI";
    if (!fs::path(path).parent_path().empty() && fs::is_directory(beside, ec))
        return beside.string() + "/CapturedFiles/";
    return "/ORVI/CapturedFiles/";
}

void Snapshots::Take(const uint8_t* frame, int rows, int cols, const ViewerSay& say) {
    // The number is used up before anything can fail, so a failed snapshot still clears Due and
    // the next one gets the following number.
    const int number = ++taken_;
    // folder_ is set once, even when making it fails, so later snapshots of the run never retry
    // the folder or change its date.
    if (folder_.empty()) {
        os::LocalTime t = os::LocalTimeNow();
        folder_ = base_ + common::station::SnapshotFolderName(t.year, t.month, t.day) + "/";
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (ec) say(" ====> ERROR: Cannot make the snapshot folder " + folder_ + ": " + ec.message() + "\n");
    }
    char file[32];
    std::snprintf(file, sizeof file, "Snapshot_%04d.bmp", number);
    // Palette entry i is (i, i, i), built once for all snapshots.
    static const common::image::BmpPalette grey = [] {
        common::image::BmpPalette p{};
        for (int i = 0; i < 256; ++i) p.red[i] = p.green[i] = p.blue[i] = static_cast<uint8_t>(i);
        return p;
    }();
    std::string error;
    if (common::image::TryBmpFileWriteBytes(rows, cols, folder_ + file, frame, grey, &error))
        say(" Snapshot saved as " + folder_ + file + "\n");
    else
        say(" ====> ERROR: Snapshot not saved: " + error + "\n");
}

bool StopKeys::OnKey(int key, const ViewerSay& say) {
    // state_ 0 means a first CTRL-P awaits confirmation and 1 means capturing, so a CTRL-P in
    // state 0 is the second one and stops.
    if (key == kViewerKeyCtrlP) {
        if (state_ == 0) return true;
        say(" Are you sure?  Enter CTRL-P again to verify stop capture\n");
        say("                Else any other key to continue capturing\n\n");
        state_ = 0;
        return false;
    }
    // Any other key cancels a pending prompt; outside a prompt it prints nothing.
    if (state_ == 0) {
        say(" Continuing with video capture,  enter CTRL-P to halt\n\n");
        state_ = 1;
    }
    return false;
}

}  // namespace capture
