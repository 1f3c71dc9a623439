// The lock file that programs of one station take turns at: made when missing, held by one
// holder at a time, waited for no longer than asked, and free again once its holder ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/clock.h"
#include "base/file_locks.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(FileLock, OneHolderAtATimeAndTheWaitEndsWhenAsked) {
    test_support::TempFolder folder;
    const std::string path = folder / "Mail.lock";
    auto first = std::make_unique<os::FileLock>(path, 0.0);
    ASSERT_TRUE(first->Held()) << first->Error();
    EXPECT_TRUE(std::filesystem::is_regular_file(path));

    // Another holder (a descriptor of its own, as another process has) waits its time and
    // gives up, saying so.
    const double before = os::ClockSeconds();
    os::FileLock second(path, 300.0);
    EXPECT_FALSE(second.Held());
    EXPECT_GE(os::ClockSeconds() - before, 0.3);
    EXPECT_NE(second.Error().find("held by another holder"), std::string::npos) << second.Error();

    first.reset();
    os::FileLock third(path, 0.0);
    EXPECT_TRUE(third.Held()) << third.Error();
}

TEST(FileLock, AFileThatCannotBeMadeIsNamed) {
    test_support::TempFolder folder;
    os::FileLock lock(folder / "missing-folder/Mail.lock", 0.0);
    EXPECT_FALSE(lock.Held());
    EXPECT_NE(lock.Error().find("missing-folder/Mail.lock"), std::string::npos) << lock.Error();
}

}  // namespace
