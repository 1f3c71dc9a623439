/*
 * Writes an uncompressed AVI in one pass. Open writes the headers with zero placeholders and
 * reserved JUNK room, WriteFrame appends "00db" chunks and records each chunk's offset in the
 * current Segment, and Close writes the indexes and seeks back to patch sizes and counts.
 * position_ mirrors the file offset, so Tell needs no system call, and PatchU32 returns to it
 * after each patch. Put and PatchU32 check the shared failed_ flag first, so after one failure
 * later writes are skipped and the first message is kept. A segment about to pass segmentBytes_ is
 * closed with its indexes and an "AVIX" RIFF begins; Close then fills the reserved room with the
 * OpenDML super index and total frame count.
 */
#include "platform/avi/avi_writer.h"

#include <cerrno>
#include <cstring>

namespace avi {
namespace {

constexpr uint32_t AvifHasIndex = 0x10;
constexpr uint32_t AviifKeyframe = 0x10;
// StartSegment refuses a 257th segment, because the super index reserved in the headers has room
// for only 256 entries.
constexpr uint32_t SuperIndexEntries = 256;
// The "indx" fields take 24 bytes, plus 16 for each entry: 24 + 256 * 16 = 4120 bytes after the
// chunk header.
constexpr uint32_t SuperIndexBytes = 24 + SuperIndexEntries * 16;  // "indx" data
// 4 bytes for "odml", 8 for the "dmlh" chunk header and 248 for its data: 260 bytes in total.
constexpr uint32_t OdmlBytes = 4 + 8 + 248;                        // "odml" + "dmlh" chunk
constexpr uint8_t IndexOfIndexes = 0x00;
constexpr uint8_t IndexOfChunks = 0x01;

}  // namespace

AviWriter::~AviWriter() {
    if (file_) std::fclose(file_);
}

// Keeps only the first message, with the path appended, and always returns false, so callers can
// write "return Fail(...)".
bool AviWriter::Fail(const std::string& what) {
    if (!failed_) {
        failed_ = true;
        error_ = what + " (" + path_ + ")";
    }
    return false;
}

bool AviWriter::Put(const void* data, size_t bytes) {
    if (failed_) return false;
    if (std::fwrite(data, 1, bytes, file_) != bytes) {
        return Fail(std::string("cannot write the movie: ") + std::strerror(errno));
    }
    // Advanced only after a full write, so Tell() keeps matching the stream position.
    position_ += bytes;
    return true;
}

bool AviWriter::PutU32(uint32_t v) {
    // Little-endian byte order whatever the host's order, as RIFF requires.
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return Put(b, 4);
}

bool AviWriter::PutU16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    return Put(b, 2);
}

bool AviWriter::PutFourcc(const char* fourcc) {
    return Put(fourcc, 4);
}

bool AviWriter::PatchU32(uint64_t at, uint32_t v) {
    if (failed_) return false;
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    // Writes earlier in the file, then seeks back to position_ so the next Put appends at the end
    // again.
    if (fseeko(file_, off_t(at), SEEK_SET) != 0 || std::fwrite(b, 1, 4, file_) != 4 ||
        fseeko(file_, off_t(position_), SEEK_SET) != 0) {
        return Fail(std::string("cannot complete the movie's headers: ") + std::strerror(errno));
    }
    return true;
}

bool AviWriter::Open(const std::string& path, const AviFormat& format, uint64_t segmentBytes) {
    path_ = path;
    format_ = format;
    segmentBytes_ = segmentBytes;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return Fail(std::string("cannot create the movie: ") + std::strerror(errno));
    // StartSegment(true) reuses the Segment that WriteHeaders pushed, whose riffStart of 0 is the
    // first "RIFF".
    return WriteHeaders() && StartSegment(true);
}

bool AviWriter::WriteHeaders() {
    const uint32_t frameBytes = uint32_t(FrameBytes());
    // Period of one frame: with scale 100 and rate 1000, 100 * 1000000 / 1000 = 100000
    // microseconds.
    const uint32_t microseconds = uint32_t(uint64_t(format_.scale) * 1000000 / format_.rate);

    segments_.push_back({});
    PutFourcc("RIFF");
    PutU32(0);  // patched when the segment ends
    PutFourcc("AVI ");

    const uint64_t hdrl = Tell();
    PutFourcc("LIST");
    PutU32(0);
    PutFourcc("hdrl");

    PutFourcc("avih");
    PutU32(56);
    PutU32(microseconds);
    // Maximum bytes a second, counting each frame's 8-byte chunk header: (1036800 + 8) * 1000 /
    // 100 = 10368080 for 720x480.
    PutU32(uint32_t(uint64_t(frameBytes + 8) * format_.rate / format_.scale));
    PutU32(0);  // padding granularity
    PutU32(AvifHasIndex);
    // EndSegment patches this with the first segment's frame count. The whole movie's count goes
    // at strhLengthAt_, written by Close.
    avihFramesAt_ = Tell();
    PutU32(0);  // frames of the first segment
    PutU32(0);  // initial frames
    PutU32(1);  // streams
    PutU32(frameBytes + 8);
    PutU32(uint32_t(format_.width));
    PutU32(uint32_t(format_.height));
    for (int i = 0; i < 4; ++i) PutU32(0);

    const uint64_t strl = Tell();
    PutFourcc("LIST");
    PutU32(0);
    PutFourcc("strl");

    PutFourcc("strh");
    PutU32(56);
    PutFourcc("vids");
    PutFourcc("DIB ");
    PutU32(0);  // flags
    PutU16(0);  // priority
    PutU16(0);  // language
    PutU32(0);  // initial frames
    PutU32(format_.scale);
    PutU32(format_.rate);
    PutU32(0);  // start
    strhLengthAt_ = Tell();
    PutU32(0);  // frames of the whole movie
    PutU32(frameBytes);
    PutU32(0xFFFFFFFFu);  // quality: default
    PutU32(0);            // sample size: one frame per chunk
    PutU16(0);
    PutU16(0);
    PutU16(uint16_t(format_.width));
    PutU16(uint16_t(format_.height));

    PutFourcc("strf");
    PutU32(40);
    PutU32(40);
    PutU32(uint32_t(format_.width));
    PutU32(uint32_t(format_.height));  // positive: bottom-up rows
    PutU16(1);                         // planes
    PutU16(24);                        // bits per pixel
    PutU32(0);                         // uncompressed
    PutU32(frameBytes);
    PutU32(uint32_t(format_.pixelsPerMetre));
    PutU32(uint32_t(format_.pixelsPerMetre));
    PutU32(0);
    PutU32(0);

    // The room is a JUNK chunk exactly the size of the later "indx". Players of a one-segment file
    // skip it, and WriteOpenDmlHeaders can overwrite it in place without moving any data.
    superIndexAt_ = Tell();
    PutFourcc("JUNK");
    PutU32(SuperIndexBytes);
    std::vector<uint8_t> zeros(SuperIndexBytes, 0);
    Put(zeros.data(), zeros.size());
    // The "strl" list is complete here. Its size excludes the 8-byte "LIST" header, but it
    // includes the "strl" fourcc.
    PatchU32(strl + 4, uint32_t(Tell() - strl - 8));

    // This JUNK directly follows the super index room. WriteOpenDmlHeaders depends on that,
    // writing "LIST" "odml" straight after "indx" without seeking.
    odmlAt_ = Tell();
    PutFourcc("JUNK");
    PutU32(OdmlBytes);
    Put(zeros.data(), OdmlBytes);
    PatchU32(hdrl + 4, uint32_t(Tell() - hdrl - 8));
    return !failed_;
}

bool AviWriter::StartSegment(bool first) {
    if (!first) {
        if (segments_.size() >= SuperIndexEntries) {
            return Fail("the movie is longer than its index can hold");
        }
        segments_.push_back({});
        // Each "AVIX" RIFF's start is needed for its size patch and for the size check in
        // WriteFrame.
        segments_.back().riffStart = Tell();
        PutFourcc("RIFF");
        PutU32(0);
        PutFourcc("AVIX");
    }
    // The offset of the "LIST" header: its size is patched at +4, and the "movi" fourcc at +8 is
    // the origin of the idx1 offsets.
    segments_.back().moviStart = Tell();
    PutFourcc("LIST");
    PutU32(0);
    PutFourcc("movi");
    return !failed_;
}

bool AviWriter::WriteFrame(const uint8_t* dib, size_t bytes) {
    if (failed_ || !file_) return false;
    if (bytes != FrameBytes()) return Fail("a frame of the wrong size");

    Segment* segment = &segments_.back();
    // Room for the frame and for this segment's indexes (8 bytes a frame in "ix00", 16 in
    // "idx1") within the segment's limit.
    const uint64_t indexes = 32 + 24 * (segment->frames.size() + 1) + 64;
    // A segment takes at least one frame whatever the limit. With a 4 MiB limit and 720x480 frames
    // (1036808 bytes with header), the first segment starts frames at offset 4620. After 4 frames
    // the check gives 4151852 + 8 + 1036800 + 216 > 4194304, so a new segment starts.
    if (!segment->frames.empty() &&
        Tell() - segment->riffStart + 8 + bytes + indexes > segmentBytes_) {
        if (!EndSegment(false) || !StartSegment(false)) return false;
        // Refreshed because push_back in StartSegment may reallocate segments_ and leave the old
        // pointer dangling.
        segment = &segments_.back();
    }

    PutFourcc("00db");
    PutU32(uint32_t(bytes));
    // The recorded offset is the frame data's, just past the 8-byte chunk header.
    segment->frames.push_back({Tell(), uint32_t(bytes)});
    Put(dib, bytes);
    // RIFF chunks are padded to an even length, and the pad byte is not counted in the chunk size.
    // A 720x480 frame is even, so it gets no pad.
    if (bytes % 2) Put("", 1);
    if (failed_) return false;
    // Counted only when every write of the frame succeeded.
    ++totalFrames_;
    return true;
}

bool AviWriter::WriteStandardIndex(Segment& segment) {
    segment.standardIndexOffset = Tell();
    const uint32_t count = uint32_t(segment.frames.size());
    // The size includes the 8-byte chunk header (32 + 8 per frame), as the super index entry
    // repeats it.
    segment.standardIndexSize = 8 + 24 + 8 * count;
    const uint64_t base = segment.moviStart;
    PutFourcc("ix00");
    PutU32(24 + 8 * count);
    PutU16(2);  // longs per entry
    uint8_t types[2] = {0, IndexOfChunks};
    Put(types, 2);
    PutU32(count);
    PutFourcc("00db");
    PutU32(uint32_t(base));
    PutU32(uint32_t(base >> 32));
    PutU32(0);
    for (const IndexEntry& frame : segment.frames) {
        // Each offset is relative to base and points at the frame's data, not at its header.
        PutU32(uint32_t(frame.offset - base));
        PutU32(frame.size);  // high bit clear: a key frame
    }
    return !failed_;
}

bool AviWriter::WriteLegacyIndex(const Segment& segment) {
    const uint64_t moviFourcc = segment.moviStart + 8;
    PutFourcc("idx1");
    PutU32(uint32_t(16 * segment.frames.size()));
    for (const IndexEntry& frame : segment.frames) {
        PutFourcc("00db");
        PutU32(AviifKeyframe);
        // idx1 offsets point at the chunk header and count from the "movi" fourcc. The first
        // frame's data at moviStart + 20 gives 20 - 8 - 8 = 4.
        PutU32(uint32_t(frame.offset - 8 - moviFourcc));
        PutU32(frame.size);
    }
    return !failed_;
}

bool AviWriter::EndSegment(bool last) {
    Segment& segment = segments_.back();
    // A movie ending in its first segment gets no "ix00" and stays plain AVI 1.0. Every segment of
    // a longer movie gets one, including the first, which is ended with last false.
    const bool openDml = segments_.size() > 1 || !last;
    // Written before the "movi" size is patched, so the list's size covers the "ix00".
    if (openDml) WriteStandardIndex(segment);
    PatchU32(segment.moviStart + 4, uint32_t(Tell() - segment.moviStart - 8));
    // Only the first RIFF gets "idx1", placed after its "movi" list, and the avih frame count.
    if (segments_.size() == 1) {
        WriteLegacyIndex(segment);
        PatchU32(avihFramesAt_, uint32_t(segment.frames.size()));
    }
    // Patched last, so the RIFF size covers "idx1" too.
    PatchU32(segment.riffStart + 4, uint32_t(Tell() - segment.riffStart - 8));
    return !failed_;
}

bool AviWriter::WriteOpenDmlHeaders() {
    const uint64_t end = Tell();
    // The super index over the reserved room in "strl".
    position_ = superIndexAt_;
    if (fseeko(file_, off_t(superIndexAt_), SEEK_SET) != 0) {
        return Fail(std::string("cannot complete the movie's headers: ") + std::strerror(errno));
    }
    PutFourcc("indx");
    PutU32(SuperIndexBytes);
    PutU16(4);  // longs per entry
    uint8_t types[2] = {0, IndexOfIndexes};
    Put(types, 2);
    // Entries in use. The remaining entries up to 256 are written as zeros, filling the reserved
    // room exactly.
    PutU32(uint32_t(segments_.size()));
    PutFourcc("00db");
    // Three reserved dwords bring the header fields to 24 bytes.
    for (int i = 0; i < 3; ++i) PutU32(0);
    for (uint32_t i = 0; i < SuperIndexEntries; ++i) {
        const Segment* s = i < segments_.size() ? &segments_[i] : nullptr;
        uint64_t offset = s ? s->standardIndexOffset : 0;
        PutU32(uint32_t(offset));
        PutU32(uint32_t(offset >> 32));
        PutU32(s ? s->standardIndexSize : 0);
        PutU32(s ? uint32_t(s->frames.size()) : 0);
    }

    // The total frame count in "odml" "dmlh", over the reserved room in "hdrl".
    PutFourcc("LIST");
    PutU32(OdmlBytes);
    PutFourcc("odml");
    PutFourcc("dmlh");
    PutU32(248);
    PutU32(totalFrames_);
    std::vector<uint8_t> zeros(244, 0);
    Put(zeros.data(), zeros.size());

    // Restores the end of the file as the append position.
    position_ = end;
    if (fseeko(file_, off_t(end), SEEK_SET) != 0) {
        return Fail(std::string("cannot complete the movie's headers: ") + std::strerror(errno));
    }
    return !failed_;
}

bool AviWriter::Close() {
    if (!file_) return false;
    if (!failed_) {
        // Closes the last segment before any count is final. A movie already failed gets no more
        // header writes.
        EndSegment(true);
        PatchU32(strhLengthAt_, totalFrames_);
        // With a single segment the reserved room stays JUNK.
        if (segments_.size() > 1) WriteOpenDmlHeaders();
    }
    // Flushing runs even after a failure, so buffered data that cannot be written is still
    // reported; Fail keeps the earlier message.
    if (std::fflush(file_) != 0) Fail(std::string("cannot write the movie: ") + std::strerror(errno));
    if (std::fclose(file_) != 0 && !failed_) {
        Fail(std::string("cannot close the movie: ") + std::strerror(errno));
    }
    // Cleared, so the destructor does not close the file again and a second Close returns false.
    file_ = nullptr;
    return !failed_;
}

// Grey row r becomes DIB row height - 1 - r: with height 480, row 0 lands in row 479. Rows are
// packed at width * 3 bytes, the same count FrameBytes uses.
void GreyToDib(const uint8_t* grey, int32_t width, int32_t height, std::vector<uint8_t>& dib) {
    dib.resize(size_t(width) * size_t(height) * 3);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = grey + size_t(row) * size_t(width);
        uint8_t* out = dib.data() + size_t(height - 1 - row) * size_t(width) * 3;
        for (int32_t col = 0; col < width; ++col) {
            out[3 * col] = out[3 * col + 1] = out[3 * col + 2] = in[col];
        }
    }
}

}  // namespace avi
