#pragma once
// Uncompressed AVI movies: one video stream of key frames ("vids", handler "DIB "), frames of
// 24-bit bottom-up DIB rows, written frame by frame and closed with the sizes and counts
// patched in.
//
// File layout (sizes in bytes, fourccs in quotes):
//   "RIFF" <size> "AVI "
//     "LIST" <size> "hdrl"
//       "avih" 56            main header: period, frames of this RIFF, streams, size
//       "LIST" <size> "strl"
//         "strh" 56          "vids" "DIB ", scale/rate, total frames
//         "strf" 40          BITMAPINFOHEADER
//         "JUNK"             room for the OpenDML super index ("indx")
//       "JUNK"               room for "LIST" "odml" "dmlh" (total frames)
//     "LIST" <size> "movi"
//       "00db" <frame> ...
//       ["ix00"]             OpenDML standard index of this segment
//     "idx1"                 the AVI 1.0 index of the first segment
//   ["RIFF" <size> "AVIX" "LIST" <size> "movi" "00db"... "ix00"]...   further segments
//
// A movie that stays within one segment is a plain AVI 1.0 file (the reserved room stays
// "JUNK"). Once a segment reaches its size limit (1 GiB, a parameter so that tests can use a
// small one) the movie goes on in "AVIX" segments with OpenDML indexes, which players need
// past the 32-bit offsets of AVI 1.0.
//
// The first failed write sets the error flag: later frames are not written, Close reports it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace avi {

struct AviFormat {
    int32_t width = 720;
    int32_t height = 480;
    uint32_t scale = 100;   // a frame lasts scale / rate seconds
    uint32_t rate = 1000;
    int32_t pixelsPerMetre = 10000;
};

constexpr uint64_t DefaultSegmentBytes = uint64_t(1) << 30;

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates the movie (replacing a file of that name). False, with Error(), when it cannot.
    bool Open(const std::string& path, const AviFormat& format = {},
              uint64_t segmentBytes = DefaultSegmentBytes);

    // Appends one key frame: FrameBytes() of bottom-up blue, green, red rows. False once the
    // error flag is set.
    bool WriteFrame(const uint8_t* dib, size_t bytes);

    // Writes the indexes and patches every size and count. False when any write failed; the
    // file is then incomplete.
    bool Close();

    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }
    uint32_t FramesWritten() const { return totalFrames_; }
    size_t FrameBytes() const { return size_t(format_.width) * size_t(format_.height) * 3; }

private:
    struct IndexEntry {
        uint64_t offset;  // of the chunk's data in the file
        uint32_t size;
    };
    struct Segment {
        uint64_t riffStart = 0;
        uint64_t moviStart = 0;  // of the "LIST" header
        std::vector<IndexEntry> frames;
        uint64_t standardIndexOffset = 0;
        uint32_t standardIndexSize = 0;
    };

    bool Fail(const std::string& what);
    bool Put(const void* data, size_t bytes);
    bool PutU32(uint32_t v);
    bool PutU16(uint16_t v);
    bool PutFourcc(const char* fourcc);
    bool PatchU32(uint64_t at, uint32_t v);
    uint64_t Tell() const { return position_; }

    bool WriteHeaders();
    bool StartSegment(bool first);
    bool EndSegment(bool last);
    bool WriteStandardIndex(Segment& segment);
    bool WriteLegacyIndex(const Segment& segment);
    bool WriteOpenDmlHeaders();

    std::FILE* file_ = nullptr;
    std::string path_;
    AviFormat format_;
    uint64_t segmentBytes_ = DefaultSegmentBytes;
    uint64_t position_ = 0;
    bool failed_ = false;
    std::string error_;

    uint64_t avihFramesAt_ = 0;
    uint64_t strhLengthAt_ = 0;
    uint64_t superIndexAt_ = 0;  // the reserved "JUNK" in "strl"
    uint64_t odmlAt_ = 0;        // the reserved "JUNK" in "hdrl"
    std::vector<Segment> segments_;
    uint32_t totalFrames_ = 0;
};

// An 8-bit grey image (top-down rows of `width` bytes) as a DIB frame: grey copied to blue,
// green and red, rows turned bottom-up.
void GreyToDib(const uint8_t* grey, int32_t width, int32_t height, std::vector<uint8_t>& dib);

}  // namespace avi
