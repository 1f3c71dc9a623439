// File copies and moves onto a file system that fills up: a small tmpfs in the test program's
// own mount namespace (skipped, exit code 77, where none can be mounted).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "tests/support/files.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using test_support::ReadAll;

namespace {

// Bytes that no file system compresses, so that their size is what they take.
std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 4711;
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    return bytes;
}

}  // namespace

// A copy, a move across file systems or a whole-file write that runs out of room leaves the target as it was (absent,
// or its earlier bytes), no partial file under any name, the source in place, and an error that
// names the target. One that fits arrives whole.
TEST(CopyOntoAFullDisk, NeverLeavesAPartialFileAndNamesTheTarget) {
    test_support::TempFolder temp;
    test_support::SmallDisk disk(temp.Path() / "small", 256 * 1024);
    ASSERT_TRUE(disk.Mounted());
    const std::string big = Noise(600 * 1024), small = Noise(20 * 1024);
    enum Kind { Copy, Move, Write };
    struct Case {
        const char* name;
        Kind kind;
        const std::string* bytes;
        bool targetExists;
        bool fits;
    } cases[] = {
        {"copy_too_big_new", Copy, &big, false, false},
        {"copy_too_big_over_an_older_file", Copy, &big, true, false},
        {"move_too_big", Move, &big, false, false},
        {"write_too_big_over_an_older_file", Write, &big, true, false},
        {"copy_that_fits", Copy, &small, true, true},
        {"move_that_fits", Move, &small, false, true},
        {"write_that_fits", Write, &small, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from = temp.File(std::string(c.name) + ".src");
        test_support::WriteAll(from, *c.bytes);
        const std::string to = (disk.Path() / (std::string(c.name) + ".bin")).string();
        if (c.targetExists) test_support::WriteAll(to, "older bytes");
        const std::vector<std::string> before = test_support::EntryNames(disk.Path());
        std::string error;
        const bool done = c.kind == Move   ? os::MoveFile(from, to, &error)
                          : c.kind == Copy ? os::CopyFile(from, to, &error)
                                           : os::WriteWholeFile(to, *c.bytes, &error);
        EXPECT_EQ(done, c.fits) << error;
        if (c.fits) {
            EXPECT_EQ(ReadAll(to), *c.bytes);
            EXPECT_EQ(fs::exists(from), c.kind != Move);
        } else {
            EXPECT_NE(error.find(to), std::string::npos) << error;
            EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
            EXPECT_EQ(test_support::EntryNames(disk.Path()), before) << "no partial copy under any name";
            if (c.targetExists) {
                EXPECT_EQ(ReadAll(to), "older bytes");
            }
            EXPECT_EQ(ReadAll(from), *c.bytes) << "the source stays";
        }
        std::error_code ignored;
        fs::remove(to, ignored);
    }
}

int main(int argc, char** argv) { return test_support::RunTestsWithSmallDisks(argc, argv); }
