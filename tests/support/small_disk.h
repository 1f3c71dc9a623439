#pragma once
// Small file systems that fill up, for the tests of what a full disk does: a tmpfs of a few
// kilobytes mounted over a test's folder, inside a mount namespace of the test program's own
// (with a user namespace where the program is not privileged), so that nothing outside the
// program sees it.
//
// A test program that uses them has its own main:
//   int main(int argc, char** argv) { return test_support::RunTestsWithSmallDisks(argc, argv); }
// which runs the tests in the private namespace, or exits with 77 (CTest's skip code, set as the
// test's SKIP_RETURN_CODE) and the reason when this machine allows no mount.
#include <cstdint>
#include <filesystem>
#include <string>

namespace test_support {

// Enters a private mount namespace; must be called while the program has a single thread.
// False, with the reason in *why, when the machine allows none.
bool EnterPrivateMounts(std::string* why);

// InitGoogleTest and RUN_ALL_TESTS inside a private mount namespace; 77 when none can be made.
int RunTestsWithSmallDisks(int argc, char** argv);

// A tmpfs of about `bytes` (whole pages) mounted over a folder (made when missing) for the
// object's life.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, int64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& Path() const { return folder_; }
    // Bytes a program may still write there.
    int64_t FreeBytes() const;
    // Writes a filler file so that only about `leave` bytes stay free; false when it cannot.
    bool FillLeaving(int64_t leave) const;
    // Appends to the filler file until the disk takes not one byte more (also while others
    // write there); false when the filler cannot be opened.
    bool FillToTheLastByte() const;

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

}  // namespace test_support
