/*
 * Runs one nudge re-calibration of a camera from an FF file. Settings come from the arguments or
 * from prompts, and NudgeCalUpdate.log in the FF folder is appended to. The camera's newest CAL
 * file up to one minute after the FF's time is checked and read, and Nudge_Calibrate shifts that
 * record. Auto_Calibrate then fits it, and a second fit that starts from the first may replace it.
 * A CAL file is written only when the best fit meets the O-C and star criteria. A last-words hook
 * and a stop-signal text, re-armed as the run goes, let an early end still leave the summary line.
 */
#include "calibration/platetweak/platetweak_run.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "lib/calibration/cal_exit.h"
#include "lib/calibration/cal_windows.h"
#include "lib/calibration/plate_check.h"
#include "lib/calibration/plate_fits.h"
#include "lib/calibration/star_matching.h"
#include "calibration/platetweak/nudge.h"
#include "common/station/camera_sites.h"
#include "common/console/dialogs.h"
#include "common/console/prompts.h"
#include "common/text/format.h"
#include "common/ff/ff_file.h"
#include "common/text/path_utils.h"
#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "platform/kit/window.h"
#include "base/console.h"

using common::astro::JulianDateTime;
using common::cal::CALrecord;
using common::cal::LatestCALfile;
using common::cal::ReadCALfile;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::station::CameraSiteRecord;
using common::text::AppendBackslash;

namespace calibration {
namespace {

// The input script, when there is one, answers the questions before the console.
constexpr common::console::FirstAsk kScriptFirst = common::console::FirstAsk::Script;
// The summary's default FF text, and also what the best FF text falls back to when the first fit
// is set aside.
const char* const kNoCriteria = "FF file did not meet calibration criteria";
const char* const kSeparator = "==========================================================================\n\n";
const char* const kHashes = "##########################################################################\n\n";

// NudgeCalUpdate.log, appended; its lines end CR LF as the station's text files do.
class NudgeLog {
public:
    bool Open(const std::string& path) {
        // Opened in binary append mode so that the CR LF pairs from CrLf are written unchanged.
        file_ = std::fopen(path.c_str(), "ab");
        return file_ != nullptr;
    }
    std::FILE* File() { return file_; }
    // Returns -1 once the log is closed; the value goes to SetStopSignalLastWords.
    int Descriptor() const { return file_ != nullptr ? ::fileno(file_) : -1; }
    // The format attribute lets the compiler check the arguments. Its index is 2 because the
    // implicit this is argument 1.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (file_ == nullptr) return;
        va_list args;
        va_start(args, format);
        const std::string text = common::text::VFormat(format, args);
        va_end(args);
        // Flushed after each write, so the log holds everything up to any early exit.
        std::fputs(CrLf(text).c_str(), file_);
        std::fflush(file_);
    }
    // Puts a CR before each LF, so "a\n" becomes "a\r\n". A CR that already stands before an LF
    // would be doubled.
    static std::string CrLf(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '\n') out += '\r';
            out += c;
        }
        return out;
    }
    // Resets file_, so closing again does nothing and later Writes are skipped.
    void Close() {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
    }

private:
    std::FILE* file_ = nullptr;
};

struct Summary {
    int camera = 0;
    // Flag 1 means no CAL file was written; it becomes 0 only after WriteCALfile.
    int flag = 1;
    int stars = 0;
    double oc = 0.0;
    std::string ffText = kNoCriteria;
    std::string calText = " ";
};

// Backslashes become slashes before AppendBackslash is applied.
std::string WithSlash(std::string folder) {
    for (char& c : folder)
        if (c == '\\') c = '/';
    AppendBackslash(folder);
    return folder;
}

// The FF name used in texts: the file name cut to 41 characters (37 for the older form).
std::string FFtext(const std::string& path) {
    return common::ff::CutFFListingLine(std::filesystem::path(path).filename().string());
}

// The summary as the log holds it: the line of hashes and the line the controller reads.
std::string SummaryLogText(const Summary& s) {
    // Already CR LF, so WriteSummary writes it with fputs rather than through Write.
    return NudgeLog::CrLf(std::string(kHashes) + common::text::Format("Camera %06d  %1d  %3d  %9.2f  %s  %s\n", s.camera,
                                                                      s.flag, s.stars, s.oc, s.ffText.c_str(),
                                                                      s.calText.c_str()));
}

// The log gets the one-line form, and the console a form with the FF and CAL texts on lines of
// their own. The log is then closed, so any later Write to it does nothing.
void WriteSummary(NudgeLog& log, const Summary& s) {
    if (std::FILE* file = log.File()) {
        std::fputs(SummaryLogText(s).c_str(), file);
        std::fflush(file);
    }
    os::ConsoleWrite(common::text::Format("Camera %06d  %1d  %3d  %9.2f\n  %s\n  %s\n", s.camera, s.flag, s.stars, s.oc,
                                          s.ffText.c_str(), s.calText.c_str()));
    log.Close();
}

// Checks a CAL file's text without ending the program, so that a damaged file ends the run with
// its summary line.
bool CalFileReadable(const std::string& path, std::string& why) {
    // Reads the whole file in binary mode, so the parser sees the CRs.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto cal = std::make_unique<CALrecord>();
    common::cal::CALcameraParameters camera;
    switch (common::cal::ParseCALtext(text.str(), *cal, camera, &why)) {
    case common::cal::CALparseStatus::Ok: return true;
    // For a bad fit order the reason names the order. Other failures return false without touching
    // why.
    case common::cal::CALparseStatus::BadFitOrder: why = "fit order " + std::to_string(cal->fitOrder); return false;
    default: return false;
    }
}

}  // namespace

// A fit with 0 stars never qualifies, whatever its O-C. The starting best, with O-C 999999 and 0
// stars, never meets the criteria.
bool MeetsCriteria(const CALrecord& best, double desiredOC) { return best.meanOC <= desiredOC && best.nstars != 0; }

// Strictly lower, so a tie keeps the first pass.
bool SecondPassIsBetter(const CALrecord& best, const CALrecord& second) { return best.meanOC > second.meanOC; }

int RunPlatetweak(const std::vector<std::string>& args) {
    os::ConsoleWrite("\n\n=========================================================\n");
    os::ConsoleWrite(common::text::Format("  Platetweak Tool   %4.2f    \n", kVersion));
    os::ConsoleWrite("=========================================================\n\n");

    auto ctx = std::make_unique<CalContext>();
    CalWindows windows;
    windows.Setup();
    DrawSplash(*windows.w1);
    DrawSplash(*windows.w2);
    ShowNudgeHelp(*windows.w3);

    // The arguments in order are min stars, desired O-C, CAL folder, FF path, then the RA, Dec and
    // rotation offsets. Any of the first four that is missing is asked for. atoi and atof give 0
    // for text that is not a number.
    int minStars = 0;
    double desiredOC = 0.0;
    if (args.size() >= 1) {
        minStars = std::atoi(args[0].c_str());
    } else {
        // Repeats the question until an integer is read.
        while (!common::console::AskInt("Enter min star count for valid calibration: ", minStars, NobodyAnswered,
                                        kScriptFirst)) {
        }
    }
    if (args.size() >= 2) {
        desiredOC = std::atof(args[1].c_str());
    } else {
        while (!common::console::AskDouble("Enter desired O-C (arcmin) to cull outliers: ", desiredOC, NobodyAnswered,
                                           kScriptFirst)) {
        }
    }
    std::string calFolder = args.size() >= 3 ? args[2] : "";
    if (args.size() < 3) common::console::BrowseForCALfolder(calFolder);
    std::string ffPath = args.size() >= 4 ? args[3] : "";
    if (args.size() < 4) common::console::SelectFFfile(ffPath);
    // "CANCEL" counts as no FF file chosen.
    if (calFolder.empty() || ffPath.empty() || ffPath == "CANCEL")
        CalibrationExit("\n ERROR ===> No CAL folder or FF file chosen\n", 1, 15.0);
    std::optional<NudgeOffsets> offsets;
    // Offsets are used only when all three are given; otherwise the nudge waits for keys.
    if (args.size() >= 7)
        offsets = NudgeOffsets{std::atof(args[4].c_str()), std::atof(args[5].c_str()), std::atof(args[6].c_str())};
    calFolder = WithSlash(calFolder);
    for (char& c : ffPath)
        if (c == '\\') c = '/';
    // The log is kept in the FF file's folder.
    const std::string ffFolder = WithSlash(std::filesystem::path(ffPath).parent_path().string());
    DrawSplash(*windows.w1);
    windows.w3->SetBrush({0, 0, 0});
    windows.w3->DrawRectangle(0, 0, windows.w3->Width(), windows.w3->Height());

    NudgeLog log;
    const std::string logPath = ffFolder + "NudgeCalUpdate.log";
    if (!log.Open(logPath)) {
        char message[1200];
        std::snprintf(message, sizeof message, " Cannot open log file %s for writing \n", logPath.c_str());
        CalibrationExit(message, 2, 15.0);
    }
    log.Write("%s", kSeparator);
    log.Write("FF  folder = %s\n\n", ffFolder.c_str());
    log.Write("CAL folder = %s\n\n", calFolder.c_str());
    log.Write("Minumum number of stars required = %d\n\n", minStars);
    log.Write("User desired mean O-C in arcmin  = %lf\n\n", desiredOC);

    // From here on every way out leaves the summary line, flag 1 unless a CAL file was written.
    Summary summary;
    // working is created before the hook because the hook reads its star count and O-C at exit.
    auto working = std::make_unique<CALrecord>();
    SetLastWordsHook([&] {
        summary.stars = working->nstars;
        summary.oc = working->meanOC;
        WriteSummary(log, summary);
    });
    // A stop signal leaves the same summary, as it stands at the latest step.
    auto armSignalSummary = [&] {
        Summary now = summary;
        now.stars = working->nstars;
        now.oc = working->meanOC;
        SetStopSignalLastWords(log.Descriptor(), SummaryLogText(now));
    };
    armSignalSummary();

    const std::string ffName = FFtext(ffPath);
    auto fields = common::ff::ParseFFName(std::filesystem::path(ffPath).filename().string(), true);
    if (!fields) {
        char message[1200];
        std::snprintf(message, sizeof message, "ERROR ===> File %s is corrupt, restart with another FF file\n",
                      ffPath.c_str());
        CalibrationExit(message, 1, 15.0);
    }
    summary.camera = fields->camera;
    armSignalSummary();
    const double jdFF = JulianDateTime(fields->year, fields->month, fields->day, fields->hour, fields->minute,
                                       fields->second, fields->millisecond);
    log.Write("%s", kSeparator);
    log.Write("Nudge Calibrating Cam Number %d\n\n", fields->camera);

    std::string calName;
    char prefix[32];
    // For camera 101, "CAL_000101" is tried first, then the older "CAL101" on result 2. The bound
    // is the FF's time plus one minute (1/1440 day), and any nonzero result that remains ends the
    // run.
    std::snprintf(prefix, sizeof prefix, "CAL_%06li", static_cast<long>(fields->camera));
    int found = LatestCALfile(calFolder, jdFF + 0.0006944444444444445, prefix, calName);
    if (found == 2) {
        std::snprintf(prefix, sizeof prefix, "CAL%03li", static_cast<long>(fields->camera));
        found = LatestCALfile(calFolder, jdFF + 0.0006944444444444445, prefix, calName);
    }
    if (found != 0) {
        char line1[200];
        std::snprintf(line1, sizeof line1, "\n ====> No pre-existing calibration file for camera number %li \n",
                      static_cast<long>(fields->camera));
        log.Write("%s", line1);
        log.Write("       Please run platefit for this camera\n\n");
        CalibrationExit(std::string(line1) + "       Please run platefit for this camera\n\n", 1, 15.0);
    }
    log.Write("  Previous calibration file was %s\n\n", calName.c_str());
    std::string why;
    // ReadCALfile is reached only after the text has parsed.
    if (!CalFileReadable(calFolder + calName, why)) {
        log.Write(" Previous calibration file %s is damaged: %s\n\n", calName.c_str(), why.c_str());
        CalibrationExit("\n ERROR ===> Previous calibration file " + calFolder + calName + " is damaged: " + why +
                            "\n",
                        1, 15.0);
    }
    CameraSiteRecord site;
    ReadCALfile(calFolder + calName, *working, site);
    // The camera's lens as the previous calibration knew it, before any nudge: the shape a fit
    // keeps where clouds leave the frame without stars.
    const auto previous = std::make_unique<CALrecord>(*working);
    // Taken from the site read with the CAL file, and used again by WriteCALfile.
    common::cal::CALcameraParameters camera = common::cal::CALcameraParametersOf(site);
    ctx->camera = camera;
    armSignalSummary();

    os::ConsoleWrite(common::text::Format(" Calibrating file %s \n", ffName.c_str()));
    log.Write("    %s \n", ffName.c_str());
    FFcompressionState ff;
    MTPcompression_UChar_MemReset(&ff);
    // A nonzero result means the FF file was not read.
    if (MTPcompression_UChar_FileRead(ffPath.c_str(), &ff) != 0) {
        char message[1200];
        std::snprintf(message, sizeof message, "ERROR ===> File %s is corrupt, restart with another FF file\n",
                      ffPath.c_str());
        CalibrationExit(message, 1, 15.0);
    }

    log.Write("%s", kSeparator);
    log.Write("Nudge Calibration of Cam Number %d\n\n", fields->camera);
    // The nudge moves working's centre and coefficients before any fit.
    Nudge_Calibrate(*ctx, windows, ff, *working, jdFF, offsets);

    log.Write("%s", kSeparator);
    log.Write("Auto Calibrating Cam Number %d\n\n", fields->camera);
    // best starts as a record that MeetsCriteria always refuses.
    auto best = std::make_unique<CALrecord>();
    best->meanOC = 999999.0;
    best->nstars = 0;
    std::string bestFF = kNoCriteria;
    common::cal::CALphotometricLimits limits;
    AutoCalibration first;
    // The first pass refits working in place, using previous as its shape, and records in first
    // whether it kept that shape.
    int r = Auto_Calibrate(*ctx, ff, *working, minStars, log.File(), previous.get(), &first);
    armSignalSummary();
    // The limits are copied now because the second pass changes ctx->phot.
    limits = {ctx->phot.colourLimit, ctx->phot.magnitudeLimit};
    // Only a confirmed first fit becomes best; an unconfirmed one still seeds the second pass.
    if (r == kAutoCalOk) {
        *best = *working;
        bestFF = ffName;
    }
    // The second pass starts from the first fit, confirmed or not: a fit that the field did not
    // bear out is still right where its stars were, and pairs the rest far better than the
    // previous calibration did.
    if ((r == kAutoCalOk || r == kAutoCalNotConfirmed) && working->nstars >= 1) {
        common::cal::CALphotometricLimits bestLimits = limits;
        AutoCalibration second;
        int r2 = Auto_Calibrate(*ctx, ff, *working, minStars, log.File(), previous.get(), &second);
        armSignalSummary();
        // The second pass pairs the stars through the first fit, better than the previous plate
        // did. Where those pairs show the first fit wrong, it is not written: where it misses stars
        // that the second pass bears out (a cubic that followed a star far out on its own, say), or
        // where both kept the previous plate's shape and the second pass's stars refuse it.
        const int missed = best->nstars != 0 ? StarsThePlateMisses(*best, *working) : 0;
        const bool shapeRefused = best->nstars != 0 && first.keptShape && second.keptShape && second.shapeMisfit;
        if (missed > 0 || shapeRefused) {
            const std::string why =
                missed > 0 ? common::text::Format("it misses %d of the stars that the second pass bears out", missed)
                           : std::string("the stars that the second pass pairs through it do not fit the previous "
                                         "plate's shape");
            os::ConsoleWrite("\n The first fit is set aside: " + why + "\n");
            log.Write("                                          First fit set aside: %s\n", why.c_str());
            // Resets best so that the second pass can still be chosen, or nothing is written.
            best->meanOC = 999999.0;
            best->nstars = 0;
            bestFF = kNoCriteria;
        }
        // After a set-aside, best holds 999999, so any confirmed second pass wins. Otherwise a
        // second O-C of 1.8 beats a first O-C of 2.1, while 2.1 against 2.1 keeps the first.
        if (r2 == kAutoCalOk && SecondPassIsBetter(*best, *working)) {
            *best = *working;
            bestFF = ffName;
            bestLimits = {ctx->phot.colourLimit, ctx->phot.magnitudeLimit};
        }
        // The limits follow whichever record ends in best, starting from the first pass's.
        limits = bestLimits;
    }

    int code = 1;
    summary.ffText = bestFF;
    if (MeetsCriteria(*best, desiredOC)) {
        os::ConsoleWrite(common::text::Format("      Met desired O-C = %lf < %lf\n\n", best->meanOC, desiredOC));
        // The camera number comes from the FF file's name.
        best->camera = fields->camera;
        WriteCALfile(camera, *best, limits, calFolder);
        summary.flag = 0;
        summary.stars = best->nstars;
        summary.oc = best->meanOC;
        summary.calText = common::cal::CALfileName(*best);
        // From here a stop signal leaves the success summary.
        SetStopSignalLastWords(log.Descriptor(), SummaryLogText(summary));
        code = 0;
    } else {
        os::ConsoleWrite("      No valid minumum star count or best O-C > desired O-C \n");
        os::ConsoleWrite("\a      You may have to run platefit for this camera\n\n");
        summary.flag = 1;
        // On failure, the summary shows the last pass's stars and O-C rather than best's.
        summary.stars = working->nstars;
        summary.oc = working->meanOC;
        summary.calText = " ";
    }
    // Both are cleared before the final summary, so neither the hook nor a signal writes it a
    // second time.
    SetLastWordsHook(nullptr);
    SetStopSignalLastWords(-1, "");
    WriteSummary(log, summary);
    MTPcompression_UChar_MemCleanup(&ff);
    os::ConsoleWrite("\n Done with Platetweak processing \n");
    CalibrationPause(6.0);
    CloseCalibrationWindows();
    // 0 only when a CAL file was written, otherwise 1.
    return code;
}

}  // namespace calibration
