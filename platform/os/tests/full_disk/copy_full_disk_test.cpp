// File copies and moves onto a file system that fills up: a small tmpfs in the test program's
// own mount namespace (skipped, exit code 77, where none can be mounted).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/files.h"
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

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A copy or a move across file systems that runs out of room leaves the target as it was (absent,
// or its earlier bytes), no partial file under any name, the source in place, and an error that
// names the target. One that fits arrives whole.
TEST(CopyOntoAFullDisk, NeverLeavesAPartialFileAndNamesTheTarget) {
    test_support::TempFolder temp;
    test_support::SmallDisk disk(temp.Path() / "small", 256 * 1024);
    ASSERT_TRUE(disk.Mounted());
    const std::string big = Noise(600 * 1024), small = Noise(20 * 1024);
    struct Case {
        const char* name;
        bool move;
        const std::string* bytes;
        bool targetExists;
        bool fits;
    } cases[] = {
        {"copy_too_big_new", false, &big, false, false},
        {"copy_too_big_over_an_older_file", false, &big, true, false},
        {"move_too_big", true, &big, false, false},
        {"copy_that_fits", false, &small, true, true},
        {"move_that_fits", true, &small, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from = temp.File(std::string(c.name) + ".src");
        test_support::WriteAll(from, *c.bytes);
        const std::string to = (disk.Path() / (std::string(c.name) + ".bin")).string();
        if (c.targetExists) test_support::WriteAll(to, "older bytes");
        const std::vector<std::string> before = Entries(disk.Path());
        std::string error;
        const bool done = c.move ? os::MoveFile(from, to, &error) : os::CopyFile(from, to, &error);
        EXPECT_EQ(done, c.fits) << error;
        if (c.fits) {
            EXPECT_EQ(ReadAll(to), *c.bytes);
            EXPECT_EQ(fs::exists(from), !c.move);
        } else {
            EXPECT_NE(error.find(to), std::string::npos) << error;
            EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
            EXPECT_EQ(Entries(disk.Path()), before) << "no partial copy under any name";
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
