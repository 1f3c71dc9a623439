/*
 * Builds the CAL files of the tests and damaged copies of them. WriteCalFile writes a good file
 * through the library's writer. WriteDamagedCalCopies copies it once per damage, and SpoilCalFile
 * swaps one line of each copy. DamagedCalFilesNotSaid then checks a program's output for the
 * reason given for each copy. The copies' names and the damages are paired by index, so both calls
 * must get the same damages in the same order.
 */
#include "tests/support/station/cal_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace station_maker {

namespace fs = std::filesystem;

std::string WriteCalFile(const std::string& calFolder, const common::cal::CALrecord& cal,
                         const common::cal::CALcameraParameters& camera, std::string* error,
                         const common::cal::CALphotometricLimits& limits, const std::string& name) {
    // With no name given, the library's own CALfileName of the record is used, so the file bears
    // the name a calibration would give it.
    const std::string path =
        (std::filesystem::path(calFolder) / (name.empty() ? common::cal::CALfileName(cal) : name)).string();
    // The writer fills *error on failure; the caller then gets "" in place of the path.
    return common::cal::WriteCALtext(path, cal, camera, limits, error) ? path : "";
}

const std::vector<CalDamage>& OutOfRangeCalDamages() {
    // The three coefficient-row damages share the prefix " x    ", so each one hits the same row.
    // The empty line of "no x coefficient row" deletes that row, which moves every line below it
    // up by one.
    static const std::vector<CalDamage> damages = {
        {"a date of 13/45", " Calibration date", " Calibration date         = 13/45/2026",
         "line 2: the calibration date \"13/45/2026\" is no day of the calendar"},
        {"a time of 25:61", " Calibration time", " Calibration time (UT)    = 25:61:00.000",
         "line 3: the calibration time \"25:61:00.000\" is no time of day"},
        {"a longitude of -1e300", " Longitude", " Longitude +west (deg)    = -1e300",
         "line 4: the longitude value \"-1e300\" lies outside -360 to 360"},
        {"a latitude of 1e300", " Latitude", " Latitude +north (deg)    = 1e300",
         "line 5: the latitude value \"1e300\" lies outside -90 to 90"},
        {"a plate scale of 0", " Plate scale", " Plate scale (arcmin/pix) =    0.000",
         "line 8: the plate scale value \"0.000\" lies outside 0.001 to 600"},
        {"a frame rate of 0", " Frame rate", " Frame rate (Hz)          =    0.000",
         "line 11: the frame rate value \"0.000\" lies outside 0.1 to 10000"},
        {"a frame rate of 1e300", " Frame rate", " Frame rate (Hz)          = 1e300",
         "line 11: the frame rate value \"1e300\" lies outside 0.1 to 10000"},
        {"a centre RA of -1e300", " Cal center RA", " Cal center RA (deg)      = -1e300",
         "line 12: the centre RA value \"-1e300\" lies outside -360 to 720"},
        {"a centre Dec of 95", " Cal center Dec", " Cal center Dec (deg)     =   95.000",
         "line 13: the centre Dec value \"95.000\" lies outside -90 to 90"},
        {"a colcen of -1e300", " Cal center col", " Cal center col (colcen)  = -1e300",
         "line 16: the colcen value \"-1e300\" lies outside 0.5 to 16384"},
        {"no x coefficient row", " x    ", "", "line 40: the coefficient row \"x\" is missing"},
        {"an x coefficient row of 0", " x    ", " x       0.000000e+00     0.000000e+00 ",
         "line 40: the x and y coefficient rows give a plate of 0 arcmin per pixel"},
        {"an x coefficient of 1e300", " x    ", " x       1.000000e+300    0.000000e+00 ",
         "line 40: the coefficient row \"x       1.000000e+300    0.000000e+00\" carries the image's corner"},
    };
    return damages;
}

bool SpoilCalFile(const std::string& path, const CalDamage& damage) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    // Searching for a newline before the prefix matches only at the start of a line, and never on
    // the file's first line; at is the index of that newline.
    const size_t at = text.find("\n" + std::string(damage.prefix));
    // An unopened file leaves in false, so a missing file is refused before anything is written.
    if (!in || at == std::string::npos) return false;
    const size_t start = at + 1, end = text.find('\n', start);
    // A matched last line without a newline is refused as well.
    if (end == std::string::npos) return false;
    // The replacement keeps the line's own ending, CR LF or LF; end > start guards against reading
    // before an empty line.
    const bool crlf = end > start && text[end - 1] == '\r';
    // An empty damage line yields an empty replacement, so the whole line and its newline go.
    const std::string line = *damage.line ? std::string(damage.line) + (crlf ? "\r\n" : "\n") : std::string();
    text.replace(start, end + 1 - start, line);
    // The file is truncated and rewritten only after both checks passed, which is why a refused
    // damage leaves it as it was.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::vector<std::string> WriteDamagedCalCopies(const std::string& path, const std::vector<CalDamage>& damages) {
    const fs::path original(path);
    const std::string name = original.filename().string();
    // The name less its three digits of milliseconds and ".txt".
    const std::string stem = name.size() > 7 ? name.substr(0, name.size() - 7) : name + "_";
    std::vector<std::string> names;
    for (size_t k = 0; k < damages.size(); ++k) {
        char digits[32];
        // The copy's number k + 1 is padded to three digits; past 999 damages it takes four.
        std::snprintf(digits, sizeof digits, "%03zu.txt", k + 1);
        const fs::path copy = original.parent_path() / (stem + digits);
        std::error_code error;
        // Any failed copy or damage returns no names at all, although the copies written before it
        // stay on disk.
        if (!fs::copy_file(original, copy, fs::copy_options::overwrite_existing, error) ||
            !SpoilCalFile(copy.string(), damages[k]))
            return {};
        names.push_back(copy.filename().string());
    }
    return names;
}

std::vector<std::string> DamagedCalFilesNotSaid(const std::string& output, const std::string& calFolder,
                                                const std::vector<std::string>& names,
                                                const std::vector<CalDamage>& damages) {
    std::vector<std::string> notSaid;
    for (size_t k = 0; k < damages.size(); ++k) {
        // The expected text joins calFolder and the name with nothing between them, so calFolder
        // must end with the separator the program prints. A damage with no name at its index
        // counts as not said.
        const std::string said = k < names.size() ? " Damaged CAL file: Calibration file " + calFolder + names[k] +
                                                        " is damaged: " + damages[k].said
                                                  : std::string();
        // A plain substring search, so the sentence may appear anywhere in the output.
        if (said.empty() || output.find(said) == std::string::npos) notSaid.push_back(damages[k].what);
    }
    return notSaid;
}

}  // namespace station_maker
