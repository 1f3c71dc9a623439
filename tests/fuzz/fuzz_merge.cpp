// Two detectors' subset files as a dying detector or a full disk may have left them: the merge
// skips what does not follow the format, and every name it lists for the archive is a bare FF
// name (the archive builds paths from them).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/capture/capture_log.h"
#include "common/detections/subset_merge.h"
#include "common/ff/ff_file.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [firstText, secondText] = fuzz::SplitAtNul(data, size);
    const fuzz::InputFolder& inputs = fuzz::Inputs();
    const std::string first = inputs.Write("FTPdetectinfo_subset_0.txt", firstText);
    const std::string second = inputs.Write("FTPdetectinfo_subset_1.txt", secondText);
    const std::string merged = inputs.Write("FTPdetectinfo_merged.txt", "");

    capture::CaptureLog log;
    const common::detections::MergeResult result =
        common::detections::MergeSubsetFiles({first, second}, merged, "/ff/", "/cal/", log);
    if (result.tracks < 0 || result.skippedRecords < 0) std::abort();
    for (const std::string& name : result.archiveList) {
        if (!common::ff::ParseFFName(name)) std::abort();
    }
    return 0;
}
