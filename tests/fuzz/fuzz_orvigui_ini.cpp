// OrviGUI.ini as an operator's editor may have left it (any line ends, a byte-order mark, UTF-16),
// looked up as the controller and the scheduler look up their keys: a value is read or refused
// with the file named, a number read is one the programs can hold (32-bit whole numbers, finite
// reals), a line found holds its key, and the archive's rewrite of its folder changes only
// the lines of its key. The same text serves as DonglesConfig.txt and Cal/CameraSites.txt for
// the scheduler's station camera and site.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/station/ini_keys.h"
#include "lib/station/key_lines.h"
#include "lib/station/text_keys.h"
#include "fuzz_file.h"
#include "scheduler/key_lookup.h"
#include "scheduler/scheduler_keys.h"
#include "scheduler/station_lines.h"

namespace {

using station::IniKey;
using station::KeyValue;

const IniKey* const kKeys[] = {
    &station::ini::kArchiveFlag,        &station::ini::kDetectProcesses,     &station::ini::kCaptureProgram,
    &station::ini::kCameraList,         &station::ini::kFirstCamera,         &station::ini::kCameraListAtStart,
    &station::ini::kFirstCameraAtStart, &station::ini::kMinimumStarCount,    &station::ini::kOCArcmin,
    &station::ini::kTessanMinimum,      &station::ini::kConfirmationProgram, &station::ini::kIncludeExtraBinFiles,
    &station::ini::kArchivePathBase,    &station::ini::kFtpSite,             &station::ini::kFtpUser,
    &station::ini::kFtpPassword,        &station::ini::kFtpDir,              &station::ini::kRecipient4,
    &station::ini::kRecipient1,         &scheduler::keys::kNcameras,            &scheduler::keys::kDiskWarningDaysAtStart,
    &scheduler::keys::kDiskWarningDays,    &scheduler::keys::kNightSunAngle,       &scheduler::keys::kTestSession,
};

// Only the key's own lines are found, and a value is what the programs can hold.
void CheckKey(const station::SettingsFile& settings, const IniKey& key) {
    station::KeyResult result;
    try {
        result = settings.Find(key);
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).find(settings.Path()) == std::string::npos) std::abort();
        return;
    }
    if (result.found == result.lines.empty()) std::abort();
    for (const station::KeyLine& line : result.lines) {
        if (line.line.find(key.key) == std::string::npos) std::abort();
        if (key.lookup == station::KeyLookup::Begins && line.line.rfind(key.key, 0) != 0) std::abort();
    }
    if ((key.value == KeyValue::Integer || key.value == KeyValue::FirstWord) &&
        (result.integer < INT32_MIN || result.integer > INT32_MAX))
        std::abort();
    if (key.value == KeyValue::Real && !std::isfinite(result.real)) std::abort();
}

// The lookup of the scheduler and of the upload and mail routines: the line holds the key once
// its comment is cut.
void CheckLineLookup(const std::string& path, const std::string& key) {
    std::string line = "left over";
    station::FindLineInFile(path, key, line);
    if (!line.empty() && (line.find(key) == std::string::npos || line.find("//") != std::string::npos)) std::abort();
    if (station::IniLineLookup(path)(key) != line) std::abort();
    station::PositionalValue(line, 13, 32);
    station::TextAfterEquals(line);
}

// A whole number's text as std::to_string writes it: no "+", no leading zeros.
std::string TrimmedNumber(std::string text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
    return (negative && text != "0" ? "-" : "") + text;
}

// The archive's rewrite of its folder (every line whose key part holds "ArchivePath", any
// letter case): read back as the lookups read, those lines carry the new folder and every
// other line is as it was.
void CheckArchivePathRewrite(const std::string& path) {
    const std::vector<std::string> before = station::ReadTextLines(path);
    station::UpdateKeyInFile(path, "ArchivePath", "/srv/archive");
    const std::vector<std::string> after = station::ReadTextLines(path);
    if (after.size() != before.size()) std::abort();
    for (size_t i = 0; i < before.size(); ++i) {
        std::string keyPart = before[i].substr(0, before[i].find('='));
        keyPart = keyPart.substr(0, keyPart.find("//"));
        std::transform(keyPart.begin(), keyPart.end(), keyPart.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const bool rewritten = before[i].find('=') != std::string::npos && keyPart.find("archivepath") != std::string::npos;
        const std::string expected = rewritten ? before[i].substr(0, before[i].find('=')) + "=/srv/archive" : before[i];
        if (after[i] != expected) std::abort();
    }
}

void CheckStationCamera(const std::string& path) {
    for (const char* ordinal : {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"}) {
        std::string line, piece;
        station::FindLineInFile(path, std::string(ordinal) + " PC assigned device", line);
        int32_t camera = 0;
        try {
            camera = scheduler::DeviceLineCamera(path, ordinal, line, &piece);
        } catch (const std::runtime_error& e) {
            if (std::string(e.what()).find(path) == std::string::npos) std::abort();
            continue;
        }
        // The camera is the number the line gives, never another one (such as an unused slot).
        if (piece.find(' ') != std::string::npos || std::to_string(camera) != TrimmedNumber(piece)) std::abort();
    }
}

void CheckSites(const std::string& path) {
    for (const std::string& line : station::ReadTextLines(path)) {
        const std::vector<std::string> pieces = scheduler::SitePieces(line);
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (pieces[k].find_first_of(" \t") != std::string::npos) std::abort();
            if (k > 0 && k + 1 < pieces.size() && pieces[k].empty()) std::abort();
        }
        for (size_t k = 1; k < pieces.size() && k < 3; ++k) {
            try {
                if (!std::isfinite(scheduler::DecimalValue(pieces[k], "the latitude"))) std::abort();
            } catch (const std::runtime_error&) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InputFolder& inputs = fuzz::Inputs();
    const std::string ini = inputs.Write("OrviGUI.ini", data, size);
    const station::SettingsFile settings = station::SettingsFile::Load(ini);
    for (const IniKey* key : kKeys) CheckKey(settings, *key);
    for (const char* key : {"SunAngle=", "ftppassword=", "IdMessage1.Recipients.Address1=", "Confirmation=", "ftpupload",
                            "emailnotification", "MaxDaysToKeep="}) {
        CheckLineLookup(ini, key);
    }

    CheckArchivePathRewrite(ini);

    CheckStationCamera(inputs.Write("DonglesConfig.txt", data, size));
    CheckSites(inputs.Write("CameraSites.txt", data, size));
    return 0;
}
