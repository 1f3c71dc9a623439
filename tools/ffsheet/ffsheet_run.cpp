/*
 * Builds one BMP sheet of thumbnails for each camera from the FF files of a folder. RunFfsheet
 * gets the options, writes the FF*.bin listing to a file and reads it back. TakeInventory finds
 * the cameras and takes the frame size from the first readable undecimated file. BuildSheet then
 * passes over the whole listing once per camera, merging maxpixel planes into time-labelled
 * thumbnails and stamping the camera on the sheet. One FFRecord and one combined buffer are shared
 * by every pass, so each pass zeroes the buffer first.
 */
#include "tools/ffsheet/ffsheet_run.h"

#include <cstdio>
#include <fstream>
#include <new>

#include "common/image/bmp_writer.h"
#include "common/ff/ff_file.h"
#include "common/text/text_lines.h"
#include "common/image/text_stamp.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/listing.h"
#include "tools/ffsheet/sheet_layout.h"
#include "tools/ffsheet/sheet_options.h"
#include "tools/ffsheet/thumbnail.h"

using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_FileValidity;
using common::ff::MTPcompression_UChar_FilenameParse;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

using common::image::BmpFileWriteBytes;
using common::image::ImageTextLargeFont;

namespace ffsheet {
namespace {

using common::text::Format;

constexpr double kFailurePause = 15.0;
constexpr double kSheetMemoryPause = 5.0;
// Caps the inventory; a camera beyond the cap gets no count and no sheet, and only the first such
// camera is reported.
constexpr int kMaxCameras = 1000;

struct Camera {
    int number = 0;
    // Counts every listed name of the camera from the first good file on, readable or not; the
    // sheet is sized from this count, so the count can exceed the thumbnails placed.
    int files = 0;
};

// The FF file work record, released however the run ends normally.
struct FFRecord {
    FFcompressionState state;
    FFRecord() { MTPcompression_UChar_MemReset(&state); }
    ~FFRecord() { MTPcompression_UChar_MemCleanup(&state); }
};

struct NameFields {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int32_t camera = 0, firstFrame = 0;
};


// A name of another length ends the program in the parser (exit code 1), as it always has.
NameFields Parse(const std::string& name) {
    NameFields f;
    MTPcompression_UChar_FilenameParse(name.c_str(), &f.year, &f.month, &f.day, &f.hour, &f.minute,
                                       &f.second, &f.millisecond, &f.camera, &f.firstFrame);
    return f;
}

// Lists "FF*.bin" of the folder into the listing file of the working folder and reads it back.
std::vector<std::string> ListingLines(const std::string& folder) {
    os::ConsoleWrite(Format("\nObtaining list of FF files in folder: %s\n", folder.c_str()));
    const std::vector<std::string> names = os::FileNames(folder, "FF*.bin");
    {
        // The listing is truncated and written with CRLF ends. The block closes the stream before
        // it is read back. The check after close catches a failed write, removes the partial
        // listing and exits with code 3.
        std::ofstream listing(kListingFile, std::ios::binary | std::ios::trunc);
        for (const std::string& name : names) listing << name << "\r\n";
        listing.close();
        if (!listing) {
            std::remove(kListingFile);
            os::FatalExit(" FF file directory listing not found (not generated)", 3, kFailurePause);
        }
    }
    os::ConsoleWrite("\nIdentifying unique camera numbers in the FF file list\n");
    common::text::TextLineReader reader;
    if (!reader.Open(kListingFile)) {
        os::FatalExit(" FF file directory listing not found (not generated)", 3, kFailurePause);
    }
    std::vector<std::string> lines;
    for (std::string line; reader.ReadLine(line);) lines.push_back(line);
    return lines;
}

struct Inventory {
    int rows = 0, cols = 0;
    std::vector<Camera> cameras;
};

// The cameras in order of first appearance and their file counts; the first good undecimated
// file fixes the frame size.
Inventory TakeInventory(const std::string& folder, const std::vector<std::string>& lines, FFRecord& ff) {
    Inventory inventory;
    bool full = false;
    for (const std::string& line : lines) {
        const std::string name = common::ff::CutFFListingLine(line);
        // Until a camera is known, each file is read; an unreadable or decimated file is skipped
        // and not counted. So the first good file sets both the frame size and the first camera,
        // and no file is read here after that.
        if (inventory.cameras.empty()) {
            const std::string path = folder + name;
            if (MTPcompression_UChar_FileRead(path.c_str(), &ff.state) != 0 || ff.state.decimation > 1) continue;
            inventory.rows = ff.state.rows;
            inventory.cols = ff.state.cols;
        }
        const NameFields fields = Parse(name);
        Camera* known = nullptr;
        for (Camera& camera : inventory.cameras) {
            if (camera.number == fields.camera) known = &camera;
        }
        if (known != nullptr) {
            ++known->files;
        } else if (inventory.cameras.size() < static_cast<size_t>(kMaxCameras)) {
            inventory.cameras.push_back({fields.camera, 1});
            os::ConsoleWrite(Format("   Unique camera %6d\n", fields.camera));
        } else if (!full) {
            full = true;
            os::ConsoleWrite(Format(" More than %d cameras in the folder: camera %d and further ones get no sheet\n",
                         kMaxCameras, fields.camera));
        }
    }
    return inventory;
}

std::vector<uint8_t> Allocate(size_t bytes, const char* failure, double pause) {
    try {
        // Returns a zero-filled buffer; a failed allocation ends the run with exit code 5 after
        // the given pause.
        return std::vector<uint8_t>(bytes, 0);
    } catch (const std::bad_alloc&) {
        os::FatalExit(failure, 5, pause);
    }
}

// One camera's sheet, written into the folder.
void BuildSheet(const std::string& folder, const std::vector<std::string>& lines, const Inventory& inventory,
                const Camera& camera, const SheetOptions& options, std::vector<uint8_t>& combined, FFRecord& ff) {
    os::ConsoleWrite(std::string(74, '=') + "\n\n");
    os::ConsoleWrite(Format("Building Snapshots File for Cam Number %d\n\n", camera.number));
    const int rows = inventory.rows, cols = inventory.cols, step = options.step;
    const SheetLayout layout = MakeSheetLayout(rows, cols, options.decimation, camera.files, step);
    std::vector<uint8_t> sheet = Allocate(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height),
                                          " Memory not allocated for BMP file\n", kSheetMemoryPause);
    // The buffer may still hold planes merged for the previous camera that were never emitted.
    std::fill(combined.begin(), combined.end(), 0);

    // k numbers this camera's valid files from 0, and n numbers the thumbnails. emit places
    // thumbnail n only if it fits above the sheet's bottom, but it counts the thumbnail and clears
    // the buffer either way.
    int k = -1, n = 0;
    NameFields fields, labelTime;
    auto emit = [&]() {
        if (layout.ThumbRow(n) + layout.thumbRows > layout.height) {
            os::ConsoleWrite(Format(" No room on the sheet for thumbnail %d of camera %d\n", n + 1, camera.number));
        } else {
            PlaceThumbnail(combined, rows, cols, options.decimation, layout, n,
                           Format("%02d:%02d:%02d\n", labelTime.hour, labelTime.minute, labelTime.second), sheet);
        }
        ++n;
        std::fill(combined.begin(), combined.end(), 0);
    };
    for (const std::string& line : lines) {
        const std::string name = common::ff::CutFFListingLine(line);
        fields = Parse(name);
        if (fields.camera != camera.number) continue;
        const std::string path = folder + name;
        // An invalid file is passed over before k counts it; a file that later fails the read or
        // size check still takes a k slot.
        if (MTPcompression_UChar_FileValidity(path.c_str()) != 0) continue;
        ++k;
        const int r = k % step;
        // The label time comes from the file at each multiple of step, or from every file when
        // step is 1.
        if (r == 0 || step == 1) labelTime = fields;
        // Without combine, only the files at multiples of step are read; with step 3 these are k =
        // 0, 3, 6, and so on.
        if (!options.combine && r > 0) continue;
        if (MTPcompression_UChar_FileRead(path.c_str(), &ff.state) != 0 || ff.state.decimation > 1) continue;
        // This size check keeps the maxpixel indexing within combined, which holds the inventory's
        // rows x cols.
        if (ff.state.rows != rows || ff.state.cols != cols) {
            os::ConsoleWrite(Format(" Passing over %s: %d x %d pixels, not the %d x %d of the folder's first file\n",
                         name.c_str(), ff.state.cols, ff.state.rows, cols, rows));
            continue;
        }
        os::ConsoleWrite(Format(" Pulling thumbnail for file %s\n", name.c_str()));
        const uint8_t* maxpixel = ff.state.maxpixel;
        for (size_t p = 0; p < combined.size(); ++p) combined[p] = std::max(combined[p], maxpixel[p]);
        // With combine, a thumbnail is emitted at each k that is a multiple of step, after merging
        // every plane read since the previous emit.
        if (options.combine && k % step > 0) continue;  // the next files of the group first
        emit();
    }
    // Emits the planes merged after the last multiple of step.
    if (options.combine && k % step > 0) emit();

    ImageTextLargeFont(Format("%06d   %02d-%02d-%04d\n", camera.number, fields.month, fields.day, fields.year), 4, 20,
                       sheet.data(), layout.height, layout.width);
    const std::string sheetPath = SheetPath(folder, camera.number);
    os::ConsoleWrite(Format("\n Writing camera %d BMP file %s\n\n", camera.number, sheetPath.c_str()));
    BmpFileWriteBytes(layout.height, layout.width, sheetPath, sheet.data());
}

}  // namespace

int RunFfsheet(const std::vector<std::string>& args) {
    os::SetConsoleTitle("Console Window");
    os::SleepMs(40.0);
    os::ConsoleWrite("\n\n=========================================================\n");
    os::ConsoleWrite(Format("  Meteor Thumbnails File Build   %4.2f    \n", kVersion));
    os::ConsoleWrite("=========================================================\n\n");

    FFRecord ff;
    // With no arguments the operator is asked; otherwise the arguments give the options.
    const SheetOptions options = args.empty() ? OptionsFromOperator() : OptionsFromArguments(args);
    const std::vector<std::string> lines = ListingLines(options.folder);
    const Inventory inventory = TakeInventory(options.folder, lines, ff);
    // The list is empty only when no listed file was readable and undecimated, since the first
    // such file always adds a camera; the run then exits with code 4.
    if (inventory.cameras.empty()) {
        os::FatalExit(" There are no full resolution FF files to make thumbnails for", 4, kFailurePause);
    }
    // Sized once from the first good file and reused for every camera.
    std::vector<uint8_t> combined =
        Allocate(static_cast<size_t>(inventory.rows) * static_cast<size_t>(inventory.cols),
                 " Memory not allocated for combined maxpixel\n", kFailurePause);
    for (const Camera& camera : inventory.cameras) BuildSheet(options.folder, lines, inventory, camera, options, combined, ff);

    os::ConsoleWrite("\n Done with processing \n");
    os::SleepMs(2000.0);
    return 0;
}

}  // namespace ffsheet
