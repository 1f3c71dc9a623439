// A calibration program's log (NudgeCalUpdate.log, AutoCalUpdate.log) as a dying program, a full
// disk or another editor may have left it: its lines read, its summary lines hold "Camera", and
// the summary found for a camera names that camera, has a flag and is one of the lines read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/station/calibration_summary.h"
#include "lib/station/ini_keys.h"
#include "lib/station/text_keys.h"
#include "fuzz_file.h"

namespace {

std::optional<int64_t> Number(const std::string& text) {
    int64_t value = 0;
    if (!station::ParseWholeNumber(text, value)) return std::nullopt;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines =
        station::ReadTextLines(fuzz::Inputs().Write("NudgeCalUpdate.log", data, size));
    const std::vector<std::string> summaries = station::SummaryLines(lines);
    for (const std::string& line : summaries) {
        if (line.find("Camera") == std::string::npos) std::abort();
    }

    // The cameras the summary lines name, and one that a station may have.
    std::vector<std::string> cameras{"000101"};
    for (size_t k = 0; k < summaries.size() && k < 4; ++k) {
        std::istringstream words(summaries[k]);
        std::string first, second;
        if (words >> first >> second) cameras.push_back(second);
    }
    for (const std::string& camera : cameras) {
        for (size_t from : {size_t{0}, lines.size() / 2, lines.size() + 1}) {
            const auto found = station::LastNudgeSummary(lines, from, camera);
            if (!found) continue;
            if (from >= lines.size() ||
                std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), found->line) == lines.end())
                std::abort();
            if (found->flag.empty() || !Number(camera) || Number(found->camera) != Number(camera) ||
                found->collapsed.find("  ") != std::string::npos)
                std::abort();
        }
    }
    return 0;
}
