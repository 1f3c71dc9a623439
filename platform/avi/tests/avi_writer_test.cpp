// Movies walked chunk by chunk by the test's own RIFF reader, then played by ffmpeg.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/avi/avi_writer.h"
#include "base/program_lookup.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::ReadAll;

// The uint8_t casts keep a signed char from sign-extending before the little-endian shifts.
uint32_t U32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// One chunk of the file: its fourcc (for RIFF and LIST, "RIFF:AVIX" and the like), where its
// data starts and how long it is, and its children.
struct Chunk {
    // For "RIFF" and "LIST" this is the fourcc, ":" and the form or list type, e.g. "LIST:movi" or
    // "RIFF:AVIX".
    std::string id;
    // Offset just past the 8-byte header. For RIFF and LIST the data begins with the 4-byte type,
    // so their children start at data + 4.
    size_t data = 0;
    uint32_t size = 0;
    std::vector<Chunk> children;
    // Searches direct children only and returns the first match, or null.
    const Chunk* Find(const std::string& name) const {
        for (const Chunk& c : children) {
            if (c.id == name) return &c;
        }
        return nullptr;
    }
    // Direct children with that id, in file order.
    std::vector<const Chunk*> All(const std::string& name) const {
        std::vector<const Chunk*> found;
        for (const Chunk& c : children) {
            if (c.id == name) found.push_back(&c);
        }
        return found;
    }
};

// Reads the chunks between begin and end; every size must fit its parent.
std::vector<Chunk> Walk(const std::string& b, size_t begin, size_t end) {
    std::vector<Chunk> chunks;
    size_t at = begin;
    while (at < end) {
        EXPECT_LE(at + 8, end) << "a chunk header past its parent's end at " << at;
        // Stops after a failed expectation, so a bad size ends the walk instead of reading past
        // the string.
        if (at + 8 > end) break;
        Chunk c;
        c.id = b.substr(at, 4);
        c.size = U32(b, at + 4);
        c.data = at + 8;
        EXPECT_LE(c.data + c.size, end) << c.id << " at " << at << " overruns its parent";
        // Same reason: a chunk overrunning its parent ends the walk.
        if (c.data + c.size > end) break;
        if (c.id == "RIFF" || c.id == "LIST") {
            c.id += ":" + b.substr(c.data, 4);
            c.children = Walk(b, c.data + 4, c.data + c.size);
        }
        chunks.push_back(c);
        // Odd sizes are followed by a pad byte that the size does not count.
        at = c.data + c.size + (c.size % 2);
    }
    // The last chunk must end exactly at the parent's end, with no stray bytes left.
    EXPECT_EQ(at, end);
    return chunks;
}

// A frame whose every pixel tells its frame, row and column apart.
std::vector<uint8_t> TestFrame(int k, int width = 720, int height = 480) {
    std::vector<uint8_t> grey(size_t(width) * height);
    for (int r = 0; r < height; ++r) {
        // The value wraps at 256. Frames differ by 37 at each pixel, neighbouring rows by 1 and
        // neighbouring columns by 3.
        for (int c = 0; c < width; ++c) grey[size_t(r) * width + c] = uint8_t(k * 37 + r + 3 * c);
    }
    std::vector<uint8_t> dib;
    // Uses the writer's own conversion, so expected data is in the bottom-up BGR layout the movie
    // stores.
    avi::GreyToDib(grey.data(), width, height, dib);
    return dib;
}

class AviMovie : public ::testing::Test {
protected:
    std::string WriteMovie(int frames, uint64_t segmentBytes = avi::DefaultSegmentBytes) {
        std::string path = folder_ / "movie.avi";
        avi::AviWriter writer;
        // EXPECT rather than ASSERT, so a failure still returns the path and later checks report
        // what went wrong.
        EXPECT_TRUE(writer.Open(path, {}, segmentBytes)) << writer.Error();
        for (int k = 0; k < frames; ++k) {
            std::vector<uint8_t> frame = TestFrame(k);
            EXPECT_TRUE(writer.WriteFrame(frame.data(), frame.size())) << writer.Error();
        }
        EXPECT_TRUE(writer.Close()) << writer.Error();
        // Confirms that no frame was dropped by a failed write.
        EXPECT_EQ(writer.FramesWritten(), uint32_t(frames));
        return path;
    }

    // Runs ffprobe or ffmpeg, found on PATH, to its end.
    test_support::ChildResult RunTool(const std::string& name,
                                      const std::vector<std::string>& args) {
        std::optional<std::string> program = os::FindProgram(name, "");
        // A missing tool fails the expectation; the run then still goes ahead with the bare name.
        EXPECT_TRUE(program) << name << " is not installed";
        std::vector<std::string> argv{program.value_or(name)};
        argv.insert(argv.end(), args.begin(), args.end());
        test_support::ChildResult result = test_support::RunChild(argv);
        EXPECT_FALSE(result.timedOut) << name;
        EXPECT_EQ(result.exitCode, 0) << name << ": " << result.output;
        return result;
    }

    // ffprobe's width, height, frame rate and counted frames; ffmpeg's decoded frames.
    void ExpectPlaysBack(const std::string& path, int frames) {
        // -count_frames makes ffprobe decode the stream to fill nb_read_frames. The output format
        // prints one key=value line each.
        std::string text = RunTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams",
                                               "v:0", "-show_entries",
                                               "stream=width,height,r_frame_rate,nb_read_frames",
                                               "-of", "default=noprint_wrappers=1", path})
                               .output;
        EXPECT_NE(text.find("width=720\n"), std::string::npos) << text;
        EXPECT_NE(text.find("height=480\n"), std::string::npos) << text;
        // Rate 1000 over scale 100 is 10 frames a second.
        EXPECT_NE(text.find("r_frame_rate=10/1\n"), std::string::npos) << text;
        EXPECT_NE(text.find("nb_read_frames=" + std::to_string(frames) + "\n"), std::string::npos)
            << text;

        std::string raw = folder_ / "frames.bgr";
        // bgr24 has the same byte order as the DIB's blue, green, red triples, so frames compare
        // byte for byte.
        RunTool("ffmpeg", {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgr24", "-y", raw});
        std::string decoded = ReadAll(raw);
        const size_t frameBytes = 720 * 480 * 3;
        // ASSERT, because a short file would let the comparisons below read past the string.
        ASSERT_EQ(decoded.size(), frameBytes * frames);
        for (int k = 0; k < frames; ++k) {
            std::vector<uint8_t> dib = TestFrame(k);
            // Decoded rows are top-down; the movie's are bottom-up.
            for (int row = 0; row < 480; ++row) {
                // 2160 = 720 * 3 bytes a row. Decoded row r must equal DIB row 479 - r.
                ASSERT_EQ(std::memcmp(decoded.data() + k * frameBytes + size_t(row) * 2160,
                                      dib.data() + size_t(479 - row) * 2160, 2160),
                          0)
                    << "frame " << k << " row " << row;
            }
        }
    }

    test_support::TempFolder folder_;
};

TEST_F(AviMovie, AShortMovieIsAPlainAviWithPatchedCountsAndIndex) {
    // Five frames stay far below the default 1 GiB segment, so the movie is one RIFF.
    std::string path = WriteMovie(5);
    std::string b = ReadAll(path);
    std::vector<Chunk> top = Walk(b, 0, b.size());
    ASSERT_EQ(top.size(), 1u);
    const Chunk& riff = top[0];
    ASSERT_EQ(riff.id, "RIFF:AVI ");

    const Chunk* hdrl = riff.Find("LIST:hdrl");
    ASSERT_NE(hdrl, nullptr);
    const Chunk* avih = hdrl->Find("avih");
    ASSERT_NE(avih, nullptr);
    EXPECT_EQ(avih->size, 56u);
    // 100 / 1000 s a frame is 100000 microseconds.
    EXPECT_EQ(U32(b, avih->data), 100000u) << "microseconds a frame";
    // Byte 12 of avih holds the flags, and 0x10 marks an index.
    EXPECT_EQ(U32(b, avih->data + 12) & 0x10, 0x10u) << "has an index";
    EXPECT_EQ(U32(b, avih->data + 16), 5u) << "frames";
    EXPECT_EQ(U32(b, avih->data + 24), 1u) << "streams";
    EXPECT_EQ(U32(b, avih->data + 32), 720u);
    EXPECT_EQ(U32(b, avih->data + 36), 480u);
    EXPECT_NE(hdrl->Find("JUNK"), nullptr) << "room kept for the OpenDML header";

    const Chunk* strl = hdrl->Find("LIST:strl");
    ASSERT_NE(strl, nullptr);
    const Chunk* strh = strl->Find("strh");
    ASSERT_NE(strh, nullptr);
    EXPECT_EQ(strh->size, 56u);
    // The stream type and handler are the first 8 bytes of strh.
    EXPECT_EQ(b.substr(strh->data, 8), "vidsDIB ");
    EXPECT_EQ(U32(b, strh->data + 20), 100u) << "scale";
    EXPECT_EQ(U32(b, strh->data + 24), 1000u) << "rate";
    // Byte 32 is the stream length, the frame count of the whole movie.
    EXPECT_EQ(U32(b, strh->data + 32), 5u) << "length";
    const Chunk* strf = strl->Find("strf");
    ASSERT_NE(strf, nullptr);
    ASSERT_EQ(strf->size, 40u);
    EXPECT_EQ(U32(b, strf->data), 40u);
    EXPECT_EQ(U32(b, strf->data + 4), 720u);
    EXPECT_EQ(U32(b, strf->data + 8), 480u);
    EXPECT_EQ(U16(b, strf->data + 12), 1u);
    EXPECT_EQ(U16(b, strf->data + 14), 24u);
    EXPECT_EQ(U32(b, strf->data + 16), 0u) << "uncompressed";
    // 720 * 480 * 3 = 1036800 bytes of image.
    EXPECT_EQ(U32(b, strf->data + 20), 1036800u);
    EXPECT_EQ(U32(b, strf->data + 24), 10000u);
    EXPECT_EQ(U32(b, strf->data + 28), 10000u);
    // strl holds a JUNK where "indx" would go, so Find sees no "indx" here.
    EXPECT_EQ(strl->Find("indx"), nullptr) << "no OpenDML index in a one-segment movie";

    const Chunk* movi = riff.Find("LIST:movi");
    ASSERT_NE(movi, nullptr);
    std::vector<const Chunk*> frames = movi->All("00db");
    ASSERT_EQ(frames.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(frames[k]->size, 1036800u);
        std::vector<uint8_t> expected = TestFrame(k);
        EXPECT_EQ(std::memcmp(b.data() + frames[k]->data, expected.data(), expected.size()), 0);
    }

    const Chunk* idx1 = riff.Find("idx1");
    ASSERT_NE(idx1, nullptr);
    ASSERT_EQ(idx1->size, 5u * 16);
    for (int k = 0; k < 5; ++k) {
        size_t entry = idx1->data + 16 * k;
        EXPECT_EQ(b.substr(entry, 4), "00db");
        EXPECT_EQ(U32(b, entry + 4), 0x10u) << "a key frame";
        // Offsets count from the "movi" fourcc to the chunk's header.
        EXPECT_EQ(movi->data + U32(b, entry + 8), frames[k]->data - 8);
        EXPECT_EQ(U32(b, entry + 12), 1036800u);
    }
    ExpectPlaysBack(path, 5);
}

TEST_F(AviMovie, PastItsSegmentSizeAMovieGoesOnInOpenDmlSegments) {
    const uint64_t segment = 4 << 20;
    // With 4 MiB segments and 1036808-byte frame chunks, each segment holds 4 frames before the
    // size check starts a new one, so 10 frames give segments of 4, 4 and 2.
    std::string path = WriteMovie(10, segment);
    std::string b = ReadAll(path);
    std::vector<Chunk> top = Walk(b, 0, b.size());
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top[0].id, "RIFF:AVI ");
    uint32_t framesSeen = 0;
    std::vector<uint32_t> perSegment;
    std::vector<size_t> standardIndexes;
    for (size_t s = 0; s < top.size(); ++s) {
        if (s > 0) {
            EXPECT_EQ(top[s].id, "RIFF:AVIX");
        }
        // The RIFF's size plus its own 8-byte header must fit within the limit.
        EXPECT_LE(top[s].size + 8, segment) << "segment " << s << " within its limit";
        const Chunk* movi = top[s].Find("LIST:movi");
        ASSERT_NE(movi, nullptr);
        std::vector<const Chunk*> frames = movi->All("00db");
        const Chunk* ix00 = movi->Find("ix00");
        ASSERT_NE(ix00, nullptr) << "segment " << s;
        // The header offset, which the super index entry must name.
        standardIndexes.push_back(ix00->data - 8);
        EXPECT_EQ(U16(b, ix00->data), 2u);
        // Byte 2 is the subtype and byte 3 the index type; 1 means an index of chunks.
        EXPECT_EQ(uint8_t(b[ix00->data + 3]), 1u) << "an index of chunks";
        ASSERT_EQ(U32(b, ix00->data + 4), frames.size());
        EXPECT_EQ(b.substr(ix00->data + 8, 4), "00db");
        // The 64-bit base sits in two dwords at 12 and 16, and entries start at byte 24.
        uint64_t base = U32(b, ix00->data + 12) | uint64_t(U32(b, ix00->data + 16)) << 32;
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(base + U32(b, ix00->data + 24 + 8 * k), frames[k]->data);
            // The full size with its high bit clear marks a key frame.
            EXPECT_EQ(U32(b, ix00->data + 28 + 8 * k), 1036800u) << "a key frame";
            // Frame numbers continue across segments, so the pixel data also shows that no frame
            // was lost or repeated at a boundary.
            std::vector<uint8_t> expected = TestFrame(int(framesSeen + k));
            EXPECT_EQ(std::memcmp(b.data() + frames[k]->data, expected.data(), expected.size()), 0);
        }
        perSegment.push_back(uint32_t(frames.size()));
        framesSeen += uint32_t(frames.size());
        EXPECT_EQ(top[s].Find("idx1") != nullptr, s == 0) << "the AVI 1.0 index covers segment 0";
    }
    EXPECT_EQ(framesSeen, 10u);

    const Chunk* hdrl = top[0].Find("LIST:hdrl");
    ASSERT_NE(hdrl, nullptr);
    // avih counts only segment 0, while dmlh and the strh length count all 10 frames.
    EXPECT_EQ(U32(b, hdrl->Find("avih")->data + 16), perSegment[0]) << "frames of segment 0";
    const Chunk* odml = hdrl->Find("LIST:odml");
    ASSERT_NE(odml, nullptr);
    const Chunk* dmlh = odml->Find("dmlh");
    ASSERT_NE(dmlh, nullptr);
    EXPECT_EQ(U32(b, dmlh->data), 10u) << "frames of the whole movie";
    const Chunk* strl = hdrl->Find("LIST:strl");
    EXPECT_EQ(U32(b, strl->Find("strh")->data + 32), 10u);
    const Chunk* indx = strl->Find("indx");
    ASSERT_NE(indx, nullptr);
    EXPECT_EQ(U16(b, indx->data), 4u);
    EXPECT_EQ(uint8_t(b[indx->data + 3]), 0u) << "an index of indexes";
    // Entries in use must equal the number of RIFF segments found.
    ASSERT_EQ(U32(b, indx->data + 4), top.size());
    for (size_t s = 0; s < top.size(); ++s) {
        size_t entry = indx->data + 24 + 16 * s;
        uint64_t offset = U32(b, entry) | uint64_t(U32(b, entry + 4)) << 32;
        EXPECT_EQ(offset, standardIndexes[s]);
        // The index size includes its 8-byte header: 32 bytes plus 8 per frame.
        EXPECT_EQ(U32(b, entry + 8), 8 + 24 + 8 * perSegment[s]);
        EXPECT_EQ(U32(b, entry + 12), perSegment[s]);
    }
    ExpectPlaysBack(path, 10);
}

TEST_F(AviMovie, AFailedWriteSetsTheErrorFlagAndStopsTheMovie) {
    avi::AviWriter missing;
    // fopen fails on the missing folder, so Open sets the flag with the create message.
    EXPECT_FALSE(missing.Open(folder_ / "no such folder/movie.avi"));
    EXPECT_TRUE(missing.Failed());
    EXPECT_NE(missing.Error().find("cannot create the movie"), std::string::npos);
    std::vector<uint8_t> frame = TestFrame(0);
    // With no file the writer refuses frames.
    EXPECT_FALSE(missing.WriteFrame(frame.data(), frame.size()));

    avi::AviWriter full;
    // Writes to /dev/full fail with no space left. Open may fail already or succeed with the
    // headers still in the stdio buffer; either is accepted.
    ASSERT_TRUE(full.Open("/dev/full") || full.Failed());
    bool wrote = true;
    for (int k = 0; k < 3 && wrote; ++k) wrote = full.WriteFrame(frame.data(), frame.size());
    // The flush in Close at the latest reports the failed write.
    EXPECT_FALSE(full.Close());
    EXPECT_TRUE(full.Failed());
    EXPECT_NE(full.Error().find("cannot"), std::string::npos) << full.Error();

    avi::AviWriter wrongSize;
    ASSERT_TRUE(wrongSize.Open(folder_ / "small.avi"));
    // Three bytes short sets the flag with the wrong-size message.
    EXPECT_FALSE(wrongSize.WriteFrame(frame.data(), frame.size() - 3));
    EXPECT_FALSE(wrongSize.WriteFrame(frame.data(), frame.size())) << "nothing after the flag";
    // Close skips ending the segment because the flag is set, and it reports false.
    EXPECT_FALSE(wrongSize.Close());
}

}  // namespace
