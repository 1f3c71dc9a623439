/*
 * Runs the two extract programs, filter bank and fragments, which differ only in the Variant
 * picked from the ExtractKind. RunExtract takes the cue camera (for fragments also two fragment
 * cameras), the detection file and the other cameras' FF folder, from the arguments or else the
 * console. It then makes the output folder, lists that FF folder into a table and opens the
 * summary. For each track of the cue camera, it re-bases the cue FF file to the track's first
 * point and writes it, then builds one grey sheet image. The sheet holds the cue camera's
 * difference image and each other camera's block taken at the same moment. Products that fail to
 * be written are counted into the exit code, while missing inputs end the program through
 * FatalExit.
 */
#include "lib/extract/extract_run.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <optional>

#include "common/image/bmp_writer.h"
#include "common/station/camera_sites.h"
#include "common/text/crlf_text_file.h"
#include "common/console/dialogs.h"
#include "common/ff/ff_file.h"
#include "common/ff/ff_work_record.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/text/path_utils.h"
#include "common/cal/plate_model.h"
#include "common/showers/shower_association.h"
#include "common/showers/showers.h"
#include "common/text/text_lines.h"
#include "common/image/text_stamp.h"
#include "common/astro/time_coords.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/env_number.h"
#include "base/fatal.h"
#include "base/files.h"
#include "base/listing.h"
#include "lib/extract/extract_blocks.h"
#include "common/console/prompts.h"

using common::astro::CalendarDateTime;
using common::astro::JulianDateTime;
using common::cal::CALrecord;
using common::cal::TrackPhotometry;
using common::cal::TryReadCALfile;
using common::detections::FTPDefaultFrameRate;
using common::detections::FTPMeteorFileInfo;
using common::detections::FTPMeteorRecord;
using common::detections::ReadFTPMeteorHeader;
using common::detections::ReadFTPMeteorTrack;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::WriteFFrecord;
using common::showers::IMO_SHOWER_SLOTS;
using common::showers::IMOshowerRecord;
using common::showers::ReadIMOcalendar;
using common::station::CameraSiteRecord;
using common::text::AppendBackslash;
using common::text::SplitPathName;

using common::image::BmpPalette;
using common::image::ImageTextSmallFont;
using common::image::TryBmpFileWriteBytes;

namespace extract {
namespace {

using common::text::Format;

// Passed to FatalExit as its last argument on the failures that use it. Several calls pass it only
// for the fragments variant and 0.0 otherwise.
constexpr double kFailurePause = 15.0;
// The 3 × 3 grid has nine cells and the cue camera takes the centre, which leaves eight.
constexpr int kSheetCameras = 8;  // around the cue camera in the 3 x 3 sheet

// What tells the two programs apart.
struct Variant {
    // When true, the other cameras come from the command line, the sheet has a single row, the CAL
    // file is read only to report damage, and no shower code or magnitude is shown.
    bool fragments = false;
    // title, missingListing and the other texts are printf formats: title takes kVersion,
    // missingListing the listing path.
    const char* title;
    const char* folderName;
    const char* listingName;
    const char* missingListing;
    const char* summaryName;
    const char* sheetPrefix;
    // Seconds slept before RunExtract returns; it is multiplied by 1000 for SleepMs.
    double endPause;
};

Variant VariantOf(ExtractKind kind) {
    if (kind == ExtractKind::Fragments) {
        return {true,
                "  Fragmented Meteor Extract Files  %4.2f \n",
                "FRAG",
                "FFdirectorylisting_FRAG.txt",
                " Fragmented FF*.bin directory listing %s not found (or not generated)\n\n",
                "FragementedSummary.txt",
                "FRAGorvi_",
                2.0};
    }
    return {false,
            "  Filter Bank Extract Files  %4.2f \n",
            "FB",
            "FFdirectorylisting.txt",
            " Filter bank FF*.bin directory listing %s not found (or not generated)\n\n",
            "FilterBankSummary.txt",
            "FBorvi_",
            1.0};
}

struct Calendar {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
Calendar CalendarOf(double jd) {
    Calendar c;
    CalendarDateTime(jd, c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
    return c;
}

// Every field is zero-padded to its width: camera 6, date 8, time 6, milliseconds 3, first frame 7
// digits.
std::string FFName(int32_t camera, const Calendar& t, long firstFrame) {
    return Format("FF_%06li_%04li%02li%02li_%02li%02li%02li_%03li_%07li.bin", static_cast<long>(camera),
                  static_cast<long>(t.year), static_cast<long>(t.month), static_cast<long>(t.day),
                  static_cast<long>(t.hour), static_cast<long>(t.minute), static_cast<long>(t.second),
                  static_cast<long>(t.millisecond), firstFrame);
}

// The output folder: the detection file's path cut before "FTPdetectinfo", or its folder.
std::string OutputFolder(const std::string& detectionFile, const char* name) {
    std::string base;
    // The last occurrence is cut at. For example, ".../night/FTPdetectinfo_0101.txt" with "FB"
    // gives ".../night/FB/".
    const size_t cut = detectionFile.rfind("FTPdetectinfo");
    if (cut != std::string::npos) {
        base = detectionFile.substr(0, cut);
    } else {
        std::string file;
        SplitPathName(detectionFile, base, file);
        AppendBackslash(base);
    }
    return base + name + "/";
}

// The FF*.bin files of the folder (sorted ignoring case), through the listing file there; for
// fragextract only those of the fragment cameras.
std::vector<BlockEntry> ReadTable(const Variant& v, const std::string& folder, const std::vector<int32_t>& only) {
    const std::string listingPath = folder + v.listingName;
    {
        // The listing is rewritten on each run. The inner scope closes it before the reader opens
        // it.
        std::ofstream listing(listingPath, std::ios::binary | std::ios::trunc);
        for (const os::FolderEntry& entry : os::ListFolder(folder, "FF*.bin", os::ListWhat::Files)) {
            listing << entry.name << "\r\n";
        }
    }
    common::text::TextLineReader reader;
    // A listing that cannot be opened ends the program. Only the filter-bank variant adds the
    // prompt line, and only fragments pause.
    if (!reader.Open(listingPath)) {
        os::FatalExit(Format(v.missingListing, listingPath.c_str()) +
                          (v.fragments ? "" : "\n Enter 1 CR to exit program \n"),
                      1, v.fragments ? kFailurePause : 0.0);
    }
    std::vector<BlockEntry> table;
    for (std::string line; reader.ReadLine(line);) {
        line = common::text::TrimRight(line);
        line = common::ff::CutFFListingLine(line);
        const std::optional<common::ff::FFNameFields> f = common::ff::ParseFFName(line, true);
        if (!f) {
            os::ConsoleWrite(Format(" Passing over %s: no FF file name \n", line.c_str()));
            continue;
        }
        // An empty `only`, as the filter bank passes, keeps every camera.
        if (!only.empty() && std::find(only.begin(), only.end(), f->camera) == only.end()) continue;
        // The Julian date comes from the name's fields. It is the block start that FindBlocks
        // compares with.
        table.push_back({folder + line, line, f->camera,
                         JulianDateTime(f->year, f->month, f->day, f->hour, f->minute, f->second, f->millisecond)});
    }
    return table;
}

// All the state of one run, handed by reference to every helper below.
struct Run {
    Variant v;
    int32_t cue = 0;
    std::vector<int32_t> others;  // the cameras placed beside the cue camera, in order
    std::string detectionFile, ffFolder, calFolder, otherFolder, outputFolder;
    std::vector<BlockEntry> table;
    // Filled at most once per run; calendarRead tells whether it has been.
    IMOshowerRecord showers[IMO_SHOWER_SLOTS] = {};
    int32_t showerCount = 0;
    bool calendarRead = false;
    common::text::CrLfTextFile summary;
    // Any count above zero turns the exit code into kProductNotWrittenExit.
    int productsNotWritten = 0;
};

// A failed write is reported and counted, and processing goes on.
void WriteFF(Run& run, const std::string& path, const FFcompressionState& record) {
    std::string error;
    if (!WriteFFrecord(path, record, &error)) {
        os::ConsoleWrite(Format("\n ERROR ===> FF file not written: %s \n", error.c_str()));
        ++run.productsNotWritten;
    }
}

// What a track's CAL file (CAL folder + its CAL name) gave.
enum class TrackCal { Read, Missing, Damaged };

// Reads the track's CAL file into cal; a damaged one is said on the console, with what is wrong.
TrackCal ReadTrackCal(const Run& run, const FTPMeteorRecord& track, CALrecord& cal) {
    const std::string calPath = run.calFolder + track.calName;
    // An empty name, or one with a slash or backslash, counts as missing without being read.
    if (track.calName.empty() || track.calName.find_first_of("/\\") != std::string::npos || !os::FileExists(calPath))
        return TrackCal::Missing;
    CameraSiteRecord site;
    std::string damage;
    if (!TryReadCALfile(calPath, cal, site, &damage)) {
        os::ConsoleWrite(Format("\n Damaged CAL file: %s \n\n", damage.c_str()));
        return TrackCal::Damaged;
    }
    return TrackCal::Read;
}

// The shower code and peak magnitude of a filter-bank track.
void SkyOfTrack(Run& run, FTPMeteorRecord& track, double T, double ffJulianDate, std::string& code) {
    const std::string calPath = run.calFolder + track.calName;
    std::unique_ptr<CALrecord> cal = std::make_unique<CALrecord>();
    const TrackCal read = ReadTrackCal(run, track, *cal);
    // Only a missing file is reported here; ReadTrackCal has already reported a damaged one.
    if (read == TrackCal::Missing) os::ConsoleWrite(Format("\n Missing CAL file %s \n\n", calPath.c_str()));
    if (read != TrackCal::Read) {
        track.peakMagnitude1 = track.peakMagnitude2 = 9.9;
        // "XXX" marks a track without a usable CAL file, and "SPO" one that no shower fits.
        code = "XXX";
        return;
    }
    TrackPhotometry(track, calPath);
    // Reached only when the table was empty, since RunExtract otherwise reads the calendar at the
    // first table entry's date.
    if (!run.calendarRead) {
        // Without any file of the other cameras, the night is the first cue track's.
        run.showerCount = ReadIMOcalendar(T, run.showers);
        run.calendarRead = true;
    }
    const int32_t k =
        common::showers::ShowerOfTrackWithoutZenithAttraction(track, T, ffJulianDate, cal->latitudeDeg, cal->longitudeDeg, run.showers, run.showerCount);
    // The code is cut to three characters for the console line, sheet title, summary and file
    // name.
    code = k >= 0 ? std::string(run.showers[k].code).substr(0, 3) : "SPO";
}

// Where camera j of the others goes: the sheet cell's top-left and the label's place.
struct Place {
    int top, left, labelRow, labelCol;
};
Place OtherPlace(const Run& run, size_t j, int rows, int cols) {
    if (run.v.fragments) {
        const int left = static_cast<int>(j + 1) * (cols + 20);
        return {40, left, 25, left + 5};
    }
    // The cell index skips 4, the centre. For example, j = 4 takes cell 5, so r = 1, c = 2, top =
    // 40 + rows + 20 and left = 2 × (cols + 20). For fragments, j = 0 is placed at left = cols +
    // 20 in a single row.
    const int cell = static_cast<int>(j < 4 ? j : j + 1);
    const int r = cell / 3, c = cell % 3;
    return {40 + r * (rows + 20), c * (cols + 20), r * (rows + 20) + 25, c * (cols + 20) + 5};
}

// The other camera's block at the moment T (joined with the next one when the moment lies
// inside it), written and pasted; false when the camera has none to give.
bool AddOtherCamera(Run& run, int32_t camera, size_t j, double T, double fps, const FFcompressionState& cue,
                    std::vector<uint8_t>& sheet, int sheetCols) {
    // Block length in days. For example, 256 frames at 25 fps is 10.24 s, about 0.0001185 days.
    const double blockDays = cue.framesPerBlock / fps / 86400.0;
    const BlockPair pair = FindBlocks(run.table, camera, T, blockDays);
    if (!pair.a) return false;
    const BlockEntry& a = run.table[*pair.a];
    // Blocks of another size are reported and left out, since the join and the paste use the cue
    // record's size.
    auto sameSize = [&](const FFcompressionState& r, const std::string& name) {
        if (r.rows == cue.rows && r.cols == cue.cols && r.framesPerBlock == cue.framesPerBlock) return true;
        os::ConsoleWrite(Format(" Leaving out %s: %d x %d pixels, %d frames, not the cue camera's %d x %d, %d frames \n",
                     name.c_str(), r.cols, r.rows, r.framesPerBlock, cue.cols, cue.rows, cue.framesPerBlock));
        return false;
    };
    common::ff::FFWorkRecord recordA;
    // FFWorkRecord holds the state that the read fills. Any read failure or size mismatch leaves
    // the camera's cell black.
    if (MTPcompression_UChar_FileRead(a.path.c_str(), &recordA.state) != 0 || !sameSize(recordA.state, a.name)) {
        return false;
    }
    // Frames from A's start to T, truncated. For example, T 2 s after A's start at 25 fps gives k
    // = 50.
    const int k = static_cast<int>((T - a.julianDate) * 86400.0 * fps);
    double start = a.julianDate;
    // With k = 0, A already starts at the moment and is written alone. The same happens when no
    // following block exists.
    if (pair.b && k != 0) {
        const BlockEntry& b = run.table[*pair.b];
        common::ff::FFWorkRecord recordB;
        if (MTPcompression_UChar_FileRead(b.path.c_str(), &recordB.state) != 0 || !sameSize(recordB.state, b.name)) {
            return false;
        }
        JoinBlocks(recordA.state, recordB.state, k);
        // The joined block starts k frames after A, and its name carries that time.
        start = a.julianDate + k / fps / 86400.0;
    }
    // The other camera's file name always carries first frame 0.
    WriteFF(run, run.outputFolder + FFName(camera, CalendarOf(start), 0), recordA.state);
    const Place place = OtherPlace(run, j, cue.rows, cue.cols);
    PasteDifferenceImage(recordA.state.maxpixel, recordA.state.avepixel, cue.rows, cue.cols, sheet.data(), sheetCols,
                         place.top, place.left);
    ImageTextSmallFont(Format("%06li", static_cast<long>(camera)), place.labelRow, place.labelCol, sheet.data(),
                       static_cast<int>(sheet.size() / static_cast<size_t>(sheetCols)), sheetCols);
    return true;
}

void ProcessTrack(Run& run, FTPMeteorRecord& track, common::ff::FFWorkRecord& cue) {
    const std::optional<common::ff::FFNameFields> name = common::ff::ParseFFName(track.ffName, true);
    if (!name) {
        os::ConsoleWrite(Format(" Passing over a track whose FF file name is no bare FF name: \"%s\" \n", track.ffName.c_str()));
        return;
    }
    // A track with no positive frame rate uses the default one.
    const double fps = track.frameRate > 0.0 ? track.frameRate : FTPDefaultFrameRate;
    const double ffJulianDate =
        JulianDateTime(name->year, name->month, name->day, name->hour, name->minute, name->second, name->millisecond);
    // T is the moment of the track's first point.
    const double T = ffJulianDate + track.frame[0] / fps / 86400.0;
    std::string code;
    if (!run.v.fragments) {
        SkyOfTrack(run, track, T, ffJulianDate, code);
    } else {
        // The fragment strips use no CAL file, but a damaged one is said as fbextract says it, so
        // that the operator learns of it whichever program was run (a missing one is no news).
        auto cal = std::make_unique<CALrecord>();
        // Only the console report matters, so the result is dropped.
        ReadTrackCal(run, track, *cal);
    }

    // An unreadable cue FF file ends this track before anything is written or added to the
    // summary.
    if (MTPcompression_UChar_FileRead((run.ffFolder + track.ffName).c_str(), &cue.state) != 0) return;
    const long first = static_cast<long>(track.frame[0]);
    Rebase(cue.state, first);
    // The copy starts 10 frames before the frame of the first point: its name carries that time.
    const double rebased = ffJulianDate + (first - 10) / fps / 86400.0;
    const Calendar t = CalendarOf(rebased);
    // Used only in the filter-bank outputs, where SkyOfTrack has just set it.
    const double magnitude = track.peakMagnitude2;

    const std::string cuePath = run.outputFolder + FFName(run.cue, t, cue.state.firstFrame);
    if (run.v.fragments) {
        os::ConsoleWrite(Format("Writing %s\n", cuePath.c_str()));
    } else {
        os::ConsoleWrite(Format(" %02d//%02d//%04d  %02d:%02d:%02d   Mv = %6.1lf   %s\n", t.month, t.day, t.year, t.hour, t.minute,
                     t.second, magnitude, code.c_str()));
    }
    WriteFF(run, cuePath, cue.state);

    const int rows = cue.state.rows, cols = cue.state.cols;
    // For example, with 480 × 640 pixels the filter-bank sheet is 1520 × 1960 and the fragments
    // sheet 560 × 1960. The cells are 20 pixels apart, with 40 rows above for the title.
    const int sheetRows = run.v.fragments ? rows + 80 : 3 * rows + 80, sheetCols = 3 * cols + 40;
    std::vector<uint8_t> sheet;
    try {
        // Zero-filled, so a cell that no camera fills stays black.
        sheet.assign(static_cast<size_t>(sheetRows) * static_cast<size_t>(sheetCols), 0);
    } catch (const std::bad_alloc&) {
        // Running out of memory for the sheet ends the program.
        os::FatalExit(" ===> ERROR: Could not allocate memory for mosaic\n", 1, run.v.fragments ? kFailurePause : 0.0);
    }
    const std::string time = Format("%04li-%02li-%02li  %02li:%02li:%02li.%03li", static_cast<long>(t.year),
                                    static_cast<long>(t.month), static_cast<long>(t.day), static_cast<long>(t.hour),
                                    static_cast<long>(t.minute), static_cast<long>(t.second),
                                    static_cast<long>(t.millisecond));
    const std::string title = run.v.fragments ? time : time + Format("   %s   %5.1lf", code.c_str(), magnitude);
    ImageTextSmallFont(title, 5, 5, sheet.data(), sheetRows, sheetCols);
    const std::string line = Format("%02d/%02d/%04d  %02d:%02d:%02d.%03d  ", t.month, t.day, t.year, t.hour, t.minute,
                                    t.second, t.millisecond);
    // One summary line per track whose cue file was read, whether or not its products were
    // written.
    run.summary.Line(run.v.fragments ? line + Format("%03d  ", run.cue)
                                     : line + Format("%s  %03d  %+4.1lf   ", code.c_str(), run.cue, magnitude));

    // The cue image takes the centre cell of the filter-bank grid, or the leftmost place in the
    // fragments row.
    const int cueTop = run.v.fragments ? 40 : 40 + rows + 20, cueLeft = run.v.fragments ? 0 : cols + 20;
    PasteDifferenceImage(cue.state.maxpixel, cue.state.avepixel, rows, cols, sheet.data(), sheetCols, cueTop, cueLeft);
    ImageTextSmallFont(Format("%06li", static_cast<long>(run.cue)), run.v.fragments ? 25 : rows + 45,
                       run.v.fragments ? 5 : cols + 25, sheet.data(), sheetRows, sheetCols);

    for (size_t j = 0; j < run.others.size(); ++j) {
        // Only the filter bank limits the cameras. Fragments always have exactly two others, set
        // in RunExtract.
        if (!run.v.fragments && j >= static_cast<size_t>(kSheetCameras)) {
            os::ConsoleWrite(Format(" No room on the sheet for camera %06d: left out \n", run.others[j]));
            continue;
        }
        // The moment passed is the cue copy's start, ten frames before the first point, so every
        // block lines up with the written cue file. A camera that gives nothing is skipped
        // silently.
        AddOtherCamera(run, run.others[j], j, rebased, fps, cue.state, sheet, sheetCols);
    }

    const std::string part =
        Format("%04li%02li%02li_%02li%02li%02li", static_cast<long>(t.year), static_cast<long>(t.month),
               static_cast<long>(t.day), static_cast<long>(t.hour), static_cast<long>(t.minute),
               static_cast<long>(t.second)) +
        (run.v.fragments ? "" : Format("_%s%+4.1f", code.c_str(), magnitude));
    BmpPalette grey;
    // An identity palette, so each byte shows as the same grey level.
    for (int i = 0; i < 256; ++i) grey.red[i] = grey.green[i] = grey.blue[i] = static_cast<uint8_t>(i);
    std::string error;
    if (!TryBmpFileWriteBytes(sheetRows, sheetCols, run.outputFolder + run.v.sheetPrefix + part + ".bmp", sheet.data(),
                              grey, &error)) {
        os::ConsoleWrite(Format("\n ERROR ===> Sheet not written: %s \n", error.c_str()));
        ++run.productsNotWritten;
    }
}

// A camera from the command line, or asked for. `which` names it in the refusal of a camera
// that is no camera number (as FF names carry them: a whole number of up to six digits).
int32_t CameraArgument(const std::vector<std::string>& args, size_t at, const char* prompt, const char* which) {
    // Without an argument at this position, the number is asked for on the console and not
    // range-checked here.
    if (args.size() <= at) return static_cast<int32_t>(common::console::AskInteger(prompt));
    const std::optional<int64_t> camera = os::ParseInteger(args[at]);
    if (!camera || *camera < 0 || *camera > 999999) {
        os::FatalExit(Format(" The %s number must be a whole number from 0 to 999999, not \"%s\" \n", which,
                             args[at].c_str()),
                      1, 0.0);
    }
    return static_cast<int32_t>(*camera);
}

}  // namespace

int RunExtract(ExtractKind kind, const std::vector<std::string>& args) {
    Run run;
    run.v = VariantOf(kind);
    os::ConsoleWrite("\n\n=========================================================\n");
    os::ConsoleWrite(Format(run.v.title, kVersion));
    os::ConsoleWrite("=========================================================\n\n");

    // Arguments are positional: cue camera, then for fragments the two fragment cameras, then the
    // detection file and the FF folder.
    size_t at = 0;
    run.cue = CameraArgument(args, at++, " Enter the cue camera's number: ", "cue camera's");
    if (run.v.fragments) {
        run.others.push_back(CameraArgument(args, at++, " Enter the frag camera#1 number: ", "frag camera#1"));
        run.others.push_back(CameraArgument(args, at++, " Enter the frag camera#2 number: ", "frag camera#2"));
    }
    if (args.size() > at) {
        run.detectionFile = args[at];
    } else {
        common::console::SelectFTPdetectinfoFile(run.detectionFile);
        // The chooser returns "CANCEL" when nothing is picked.
        if (run.detectionFile == "CANCEL") os::FatalExit(" No FTPdetectinfo file chosen: nothing done", 1, 0.0);
    }
    // Advanced whether or not the argument was given, so the folder is always looked for at the
    // next position.
    ++at;
    if (args.size() > at) {
        run.otherFolder = args[at];
    } else {
        common::console::BrowseForFFfolder(run.otherFolder);
        if (run.otherFolder == "CANCEL") os::FatalExit(" No FF folder chosen: nothing done", 1, 0.0);
    }
    AppendBackslash(run.otherFolder);

    run.outputFolder = OutputFolder(run.detectionFile, run.v.folderName);
    std::string error;
    if (!os::MakeFolders(run.outputFolder, &error)) {
        os::FatalExit(Format(" Cannot make the output folder %s: %s \n", run.outputFolder.c_str(), error.c_str()), 1,
                      kFailurePause);
    }
    os::ConsoleWrite(Format(run.v.fragments ? " out FRAG folder: %s\n" : " out FB folder: %s\n", run.outputFolder.c_str()));

    // Fragments keep only their two cameras in the table; the filter bank keeps all.
    run.table = ReadTable(run.v, run.otherFolder, run.v.fragments ? run.others : std::vector<int32_t>{});
    const std::string summaryPath = run.outputFolder + run.v.summaryName;
    if (!run.summary.Create(summaryPath)) {
        os::FatalExit(Format(" Cannot open file %s for writing \n", summaryPath.c_str()), 2,
                      run.v.fragments ? kFailurePause : 0.0);
    }
    run.summary.Line(run.outputFolder);
    run.summary.Line(std::string(90, '-'));

    if (!run.v.fragments) {
        for (const BlockEntry& e : run.table) {
            // Every camera of the table other than the cue camera is added once, then sorted,
            // which sets its cell by rank.
            if (e.camera != run.cue && std::find(run.others.begin(), run.others.end(), e.camera) == run.others.end()) {
                run.others.push_back(e.camera);
            }
        }
        std::sort(run.others.begin(), run.others.end());
        if (!run.table.empty()) {
            // The shower calendar follows the first table entry's date, whichever camera it
            // belongs to.
            run.showerCount = ReadIMOcalendar(run.table.front().julianDate, run.showers);
            run.calendarRead = true;
        }
    }

    // Checked only after the output folder and summary already exist.
    if (!os::FileExists(run.detectionFile)) {
        os::FatalExit(Format(" Cannot open %s for reading\n\n", run.detectionFile.c_str()), 1, kFailurePause);
    }
    FTPMeteorFileInfo info;
    ReadFTPMeteorHeader(run.detectionFile, info);
    // Each folder from the header is trimmed, made portable and given a trailing separator, then
    // joined to track file names.
    run.ffFolder = common::text::PortablePath(common::text::TrimLeft(info.ffFolder));
    run.calFolder = common::text::PortablePath(common::text::TrimLeft(info.calFolder));
    AppendBackslash(run.ffFolder);
    AppendBackslash(run.calFolder);
    os::ConsoleWrite(Format(" Reading %li tracks from the FTPdetectinfo file\n\n\n", static_cast<long>(info.meteorCount)));

    common::ff::FFWorkRecord cue;
    // Each call fills info.record. A copy is taken so that trimming and photometry change only
    // this track.
    while (ReadFTPMeteorTrack(info)) {
        FTPMeteorRecord track = info.record;
        // Only tracks of the cue camera with at least one segment make products.
        if (track.camera != run.cue || track.segments < 1) continue;
        // Trimmed so that parsing the name and building paths see the bare names.
        track.ffName = common::text::TrimRight(common::text::TrimLeft(track.ffName));
        track.calName = common::text::TrimRight(common::text::TrimLeft(track.calName));
        ProcessTrack(run, track, cue);
    }
    info.reader.Close();

    if (!run.summary.Close()) {
        os::ConsoleWrite(Format("\n ERROR ===> Summary file %s not written completely \n", summaryPath.c_str()));
        ++run.productsNotWritten;
    }
    os::ConsoleWrite("\n Done with processing \n");
    os::SleepMs(run.v.endPause * 1000.0);
    // The exit code is non-zero only when some product was not written, since input failures have
    // already left through FatalExit.
    return run.productsNotWritten > 0 ? kProductNotWrittenExit : 0;
}

}  // namespace extract
