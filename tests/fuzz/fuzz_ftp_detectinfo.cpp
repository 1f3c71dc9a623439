// A detection file as a detector, another station or a person may have written it: read whole
// and track by track, it never reads past a record, and the tracks read never exceed the count
// line nor the tracks present.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/detections/ftp_detectinfo.h"
#include "fuzz_file.h"

using common::detections::FTPMeteorFileInfo;
using common::detections::ReadFTPMeteorFile;
using common::detections::ReadFTPMeteorHeader;
using common::detections::ReadFTPMeteorTrack;
using common::detections::UniqueCameraList;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Inputs().Write("FTPdetectinfo_fuzz.txt", data, size);

    FTPMeteorFileInfo whole;
    UniqueCameraList cameras;
    const int32_t read = ReadFTPMeteorFile(path, whole, cameras);
    if (read < 0 || (whole.meteorCount >= 0 && read > whole.meteorCount)) std::abort();
    if (read > 0 && whole.index.size() > static_cast<size_t>(read)) std::abort();

    FTPMeteorFileInfo byTrack;
    if (ReadFTPMeteorHeader(path, byTrack)) {
        int32_t tracks = 0;
        while (tracks <= whole.meteorCount && ReadFTPMeteorTrack(byTrack)) {
            if (byTrack.record.segments < 0) std::abort();
            ++tracks;
        }
    }
    return 0;
}
