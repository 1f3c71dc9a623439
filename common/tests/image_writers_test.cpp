// The BMP and TIFF writers, checked byte by byte and read back by real readers (Python's PIL
// and libtiff's tiffinfo) started as child processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include "common/image/bmp_writer.h"
#include "common/image/tiff_writer.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using common::image::BmpPalette;
using common::image::BmpFileWriteBytes;
using common::image::TiffFileWriteBytes;

namespace fs = std::filesystem;
using test_support::RunChild;

namespace {

const char* kPython = "/usr/bin/python3";  // Debian's, where python3-pil installs PIL

// Gives the file as bytes, so header fields can be read with Le32.
std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::string bytes = test_support::ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

// Reads a little-endian 32-bit value at offset at. The top byte is widened to uint32_t first
// because uint8_t promotes to int, and shifting a byte of 128 or more left by 24 would pass the
// int range.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Pixel i is (i * 37 + i / 7) mod 256: 0, 37 and 74 for i = 0 to 2, and 260 mod 256 = 4 for i = 7.
// Neighbouring bytes differ, so a misplaced row or column shows.
std::vector<uint8_t> Pattern(int rows, int cols) {
    std::vector<uint8_t> image(static_cast<size_t>(rows) * cols);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + i / 7);
    return image;
}

// PIL's view of an image: "width height mode" on the first line, then its pixels in hex.
std::string PilDump(const fs::path& file, const std::string& extra = "") {
    // The message becomes the output that fails to match, so the test fails with the reason shown.
    if (!fs::exists(kPython)) return "python3-pil (scripts/setup) is missing";
    const std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n"
        "print(im.size[0], im.size[1], im.mode)\n"
        "print(im.tobytes().hex())\n" + extra;
    // The script goes in through -c and the file becomes sys.argv[1]; extra runs after the dump to
    // print more facts.
    auto result = RunChild({kPython, "-c", script, file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

std::string Expected(int rows, int cols, const char* mode, const std::vector<uint8_t>& pixels,
                     bool inverted = false) {
    std::ostringstream out;
    // Width, which is cols, comes first, as in PIL's size.
    out << cols << ' ' << rows << ' ' << mode << '\n';
    // Lower-case digits match what Python's bytes.hex prints.
    static const char digits[] = "0123456789abcdef";
    for (uint8_t p : pixels) {
        // For WhiteIsZero files PIL shows 255 minus the stored byte.
        if (inverted) p = static_cast<uint8_t>(255 - p);
        out << digits[p >> 4] << digits[p & 15];
    }
    out << '\n';
    return out.str();
}

// Fatal messages go to stdout; death tests match what the child wrote to stderr.
void StdoutToStderr() { dup2(2, 1); }

// Room for what the process holds now and 256 MB more: a 2 GB buffer cannot be had.
void LimitAddressSpace() {
    long pages = 0;
    // The first field of statm is the total program size in pages.
    std::ifstream("/proc/self/statm") >> pages;
    // 256u << 20 is 268,435,456 bytes. Soft and hard limits are set alike, and only the death-test
    // child calls this, so the limit ends with that child.
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (256u << 20);
    rlimit space;
    space.rlim_cur = space.rlim_max = limit;
    setrlimit(RLIMIT_AS, &space);
}

}  // namespace

TEST(BmpFileWriteBytes, WidthMultipleOfFourIsUnpaddedWithTheLastRowFirst) {
    test_support::TempFolder folder;
    const fs::path dir = folder.Path();
    const int rows = 480, cols = 640;
    std::vector<uint8_t> image = Pattern(rows, cols);
    BmpFileWriteBytes(rows, cols, (dir / "a.bmp").string(), image.data());
    std::vector<uint8_t> file = ReadAll(dir / "a.bmp");
    // There are 1078 bytes before the pixels: a 14-byte file header, a 40-byte info header and 256
    // palette entries of 4 bytes each. 640 * 480 = 307200 pixel bytes follow, unpadded because 640
    // is a multiple of 4.
    ASSERT_EQ(file.size(), 1078u + 307200u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // Offsets 2, 10, 18, 22, 34 and 46 hold the file size, pixel offset, width, height, pixel byte
    // count and palette colour count.
    EXPECT_EQ(Le32(file, 2), 1078u + 307200u);
    EXPECT_EQ(Le32(file, 10), 1078u);
    EXPECT_EQ(Le32(file, 18), 640u);
    EXPECT_EQ(Le32(file, 22), 480u);
    EXPECT_EQ(Le32(file, 34), 307200u);
    EXPECT_EQ(Le32(file, 46), 256u);
    // The default palette is grey: entry 77 stores blue, green and red as 0x4D (77), then a zero
    // byte.
    EXPECT_EQ(Le32(file, 54 + 4 * 77), 0x004D4D4Du);
    // Rows are stored bottom up, so the first stored pixel starts the image's last row, and the
    // last byte ends its first row.
    EXPECT_EQ(file[1078], image[(rows - 1) * cols]);
    EXPECT_EQ(file.back(), image[cols - 1]);
}

TEST(BmpFileWriteBytes, OddWidthIsPaddedAndReadsBackInPil) {
    test_support::TempFolder folder;
    const fs::path dir = folder.Path();
    const int rows = 5, cols = 7;
    std::vector<uint8_t> image = Pattern(rows, cols);
    BmpFileWriteBytes(rows, cols, (dir / "odd.bmp").string(), image.data());
    std::vector<uint8_t> file = ReadAll(dir / "odd.bmp");
    // Each 7-pixel row is padded to 8 bytes, a multiple of 4, giving 5 * 8 = 40 pixel bytes.
    ASSERT_EQ(file.size(), 1078u + 5u * 8u);
    EXPECT_EQ(Le32(file, 2), file.size());
    EXPECT_EQ(Le32(file, 34), 40u);
    for (int r = 0; r < rows; ++r) EXPECT_EQ(file[1078 + r * 8 + 7], 0) << "padding of row " << r;
    // A grey palette reads as PIL's "L" mode.
    EXPECT_EQ(PilDump(dir / "odd.bmp"), Expected(rows, cols, "L", image));
}

TEST(BmpFileWriteBytes, ColourPaletteReadsBackInPil) {
    test_support::TempFolder folder;
    const fs::path dir = folder.Path();
    const int rows = 3, cols = 5;
    std::vector<uint8_t> image = Pattern(rows, cols);
    BmpPalette palette;
    for (int i = 0; i < 256; ++i) {
        palette.red[i] = static_cast<uint8_t>(i);
        palette.green[i] = static_cast<uint8_t>(255 - i);
        palette.blue[i] = static_cast<uint8_t>(i * 3);
    }
    BmpFileWriteBytes(rows, cols, (dir / "chart.bmp").string(), image.data(), palette);
    std::vector<uint8_t> file = ReadAll(dir / "chart.bmp");
    EXPECT_EQ(Le32(file, 54 + 4 * 2), 0x0002FD06u);  // blue, green, red, 0 of entry 2
    std::string dump = PilDump(dir / "chart.bmp", "print(im.getpalette()[3*200:3*200+3])\n");
    // Entry 200 holds red 200, green 255 - 200 = 55 and blue 600 mod 256 = 88. A palette that is
    // not grey reads as PIL's "P" mode.
    EXPECT_EQ(dump, Expected(rows, cols, "P", image) + "[200, 55, 88]\n");
}

TEST(BmpFileWriteBytes, UncreatableFileIsAnErrorExit) {
    test_support::TempFolder folder;
    const fs::path dir = folder.Path();
    const std::string path = (dir / "missing" / "a.bmp").string();
    uint8_t pixel = 0;
    // The folder named missing is never made, so the open fails, the program exits with code 1,
    // and no file is left.
    EXPECT_EXIT((StdoutToStderr(), BmpFileWriteBytes(1, 1, path, &pixel)), testing::ExitedWithCode(1),
                "Cannot open BMP file .*missing/a.bmp");
    EXPECT_FALSE(fs::exists(path));
}

TEST(BmpFileWriteBytes, NoMemoryForTheRowsIsAnErrorExitWithoutAFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators do not give memory limits back as bad_alloc";
#endif
    test_support::TempFolder folder;
    const fs::path dir = folder.Path();
    const std::string path = (dir / "huge.bmp").string();
    uint8_t pixel = 0;
    // One row of 2,000,000,000 pixels needs about 2 GB for the flipped copy, far beyond the 256 MB
    // of room left. The test expects exit code 1 and no file.
    EXPECT_EXIT((StdoutToStderr(), LimitAddressSpace(), BmpFileWriteBytes(1, 2000000000, path, &pixel)),
                testing::ExitedWithCode(1),
                "^ ====> ERROR: Memory for flipped image not allocated in BmpFileWriteBytes \n$");
    EXPECT_FALSE(fs::exists(path));
}

TEST(TiffFileWriteBytes, LayoutAndPixelsWithAStride) {
    test_support::TempFolder folder;
    const fs::path dir = folder.Path();
    // Buffer rows are 203 bytes apart, but only the first 200 bytes of each row are image.
    const int rows = 100, cols = 200, stride = 203;
    std::vector<uint8_t> buffer = Pattern(rows, stride);
    TiffFileWriteBytes((dir / "m.tif").string(), cols, buffer.data(), rows, stride);
    std::vector<uint8_t> file = ReadAll(dir / "m.tif");
    // Pixels start at 186 = 8-byte header + 16 bytes at 8..23 + 2-byte entry count + 13 entries of
    // 12 bytes + 4-byte next-directory offset. There are 200 * 100 = 20000 pixel bytes.
    ASSERT_EQ(file.size(), 186u + 20000u);
    // "II" and 42, little-endian, form the TIFF mark, and the directory starts at offset 24.
    EXPECT_EQ(Le32(file, 0), 0x002A4949u);
    EXPECT_EQ(Le32(file, 4), 24u);
    // Every entry as laid out since the first stations, but for the full strip byte count, the
    // resolutions, which point at the rational 1/1 in bytes 16 to 23, and the empty description,
    // held in its entry (eight or sixteen zero bytes make libtiff warn).
    const uint32_t entries[13][3] = {
        {256 | 3 << 16, 1, 200}, {257 | 3 << 16, 1, 100}, {258 | 3 << 16, 1, 8},
        {259 | 3 << 16, 1, 1},   {262 | 3 << 16, 1, 0},   {270 | 2 << 16, 1, 0},
        {273 | 4 << 16, 1, 186}, {277 | 3 << 16, 1, 1},   {278 | 3 << 16, 1, 100},
        {279 | 4 << 16, 1, 20000}, {282 | 5 << 16, 1, 16}, {283 | 5 << 16, 1, 16},
        {296 | 3 << 16, 1, 1}};
    EXPECT_EQ(file[24] | file[25] << 8, 13);
    for (int e = 0; e < 13; ++e) {
        for (int f = 0; f < 3; ++f) {
            // Each entry holds the tag with its type in the high 16 bits (2 ASCII, 3 SHORT, 4
            // LONG, 5 RATIONAL), then the count, then the value or the offset of the value.
            EXPECT_EQ(Le32(file, 26 + 12 * e + 4 * f), entries[e][f]) << "entry " << e << " field " << f;
        }
    }
    // Bytes 8 to 15 are zero, and bytes 16 to 23 hold the rational 1/1. The directory chain ends
    // with a zero next offset at 182.
    EXPECT_EQ(Le32(file, 8), 0u);
    EXPECT_EQ(Le32(file, 12), 0u);
    EXPECT_EQ(Le32(file, 16), 1u);
    EXPECT_EQ(Le32(file, 20), 1u);
    EXPECT_EQ(Le32(file, 182), 0u);
    std::vector<uint8_t> image;
    for (int r = 0; r < rows; ++r) {
        image.insert(image.end(), buffer.begin() + r * stride, buffer.begin() + r * stride + cols);
    }
    // The file keeps the 200 image columns of each row and drops the stride's 3 extra bytes.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + 186));
    // WhiteIsZero: PIL shows the stored grey inverted.
    EXPECT_EQ(PilDump(dir / "m.tif", "print(im.tag_v2[282], im.tag_v2[283], repr(im.tag_v2.get(270)))\n"),
              Expected(rows, cols, "L", image, true) + "1.0 1.0 ''\n");
}

TEST(TiffFileWriteBytes, FullStripByteCountAndCleanTiffinfo) {
    // tiffinfo -s lists each strip's offset and byte count; the test fails outright if the tool is
    // missing.
    ASSERT_TRUE(fs::exists("/usr/bin/tiffinfo")) << "libtiff-tools (scripts/setup) is missing";
    test_support::TempFolder folder;
    const fs::path dir = folder.Path();
    const int side = 4100;  // 16,810,000 bytes: more than three bytes can count
    std::vector<uint8_t> image(static_cast<size_t>(side) * side, 9);
    image.back() = 250;
    const fs::path path = dir / "Mosaic.TIF";
    TiffFileWriteBytes(path.string(), side, image.data(), side, side);
    EXPECT_EQ(fs::file_size(path), 186u + 16810000u);
    auto info = RunChild({"/usr/bin/tiffinfo", "-s", path.string()});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_NE(info.output.find("Image Width: 4100 Image Length: 4100"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Resolution: 1, 1 (unitless)"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Photometric Interpretation: min-is-white"), std::string::npos);
    // There is one strip at 186 holding all 16,810,000 bytes, more than 16,777,215, the largest
    // three-byte value.
    EXPECT_NE(info.output.find("0: [     186, 16810000]"), std::string::npos) << info.output;
    // "arning" matches both Warning and warning.
    EXPECT_EQ(info.output.find("arning"), std::string::npos) << info.output;
}

TEST(TiffFileWriteBytes, RefusesSidesAbove65535AndUncreatableFiles) {
    test_support::TempFolder folder;
    const fs::path dir = folder.Path();
    uint8_t pixel = 0;
    const std::string wide = (dir / "wide.tif").string();
    // Width 65536 does not fit the SHORT width entry, so the writer exits before making any file.
    EXPECT_EXIT((StdoutToStderr(), TiffFileWriteBytes(wide, 65536, &pixel, 1, 65536)),
                testing::ExitedWithCode(1),
                "Cannot write TIFF file .*wide.tif: 65536 x 1");
    EXPECT_FALSE(fs::exists(wide));
    // A missing folder makes the open itself fail, again with exit code 1.
    EXPECT_EXIT((StdoutToStderr(), TiffFileWriteBytes((dir / "no" / "a.tif").string(), 1, &pixel, 1, 1)),
                testing::ExitedWithCode(1), "Cannot open TIFF file .*no/a.tif for writing");
}
