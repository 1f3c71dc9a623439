// Finding a program by its bare name, and a child reading a pipe we write.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/events.h"
#include "base/files.h"
#include "base/process.h"
#include "base/program_lookup.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// owner_all replaces the file's permissions with read, write and execute for the owner, so
// FindProgram sees an executable.
void Script(const fs::path& path, const std::string& text) {
    std::ofstream(path) << "#!/bin/sh\n" << text << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace

// The script goes first only on PATH, then into the station folder, which must then win over PATH.
TEST(FindProgram, StationFolderThenBesideTheProgramThenPath) {
    test_support::TempFolder stationFolder("lookup_station"), pathFolder("lookup_path");
    const fs::path station = stationFolder.Path(), onPath = pathFolder.Path();
    Script(onPath / "orvitool", "exit 0");
    // getenv gives null when PATH is unset; an empty string stands in so it can be restored.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (onPath.string() + ":" + oldPath).c_str(), 1);
    EXPECT_EQ(os::FindProgram("orvitool", station.string()), (onPath / "orvitool").string());
    // A name ending in ".EXE" must still find the script without that suffix.
    EXPECT_EQ(os::FindProgram("orvitool.EXE", station.string()), (onPath / "orvitool").string());
    Script(station / "orvitool", "exit 0");
    EXPECT_EQ(os::FindProgram("orvitool", station.string()), (station / "orvitool").string());
    // A name with a folder, or nothing executable, is not found.
    EXPECT_FALSE(os::FindProgram((station / "orvitool").string(), station.string()));
    EXPECT_FALSE(os::FindProgram("../orvitool", station.string()));
    EXPECT_FALSE(os::FindProgram("", station.string()));
    std::ofstream(station / "plainfile") << "x";
    // A file without the execute bit is not found, even in the station folder.
    EXPECT_FALSE(os::FindProgram("plainfile", station.string()));
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(Process, ChildReadsThePipeGivenAsItsInput) {
    test_support::TempFolder folder;
    const fs::path dir = folder.Path();
    int ends[2];
    // O_CLOEXEC keeps the child from inheriting the write end; otherwise cat would hold a writer
    // open and never see end of file.
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    os::ProcessOptions options;
    options.stdinFd = ends[0];
    options.stdoutPath = (dir / "out.txt").string();
    os::Process child;
    ASSERT_TRUE(child.Start("/bin/cat", {}, options));
    close(ends[0]);
    const std::string text = "frames for the encoder\n";
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Closing the only write end gives cat end of file, so it exits and Wait can return 0.
    close(ends[1]);
    EXPECT_EQ(child.Wait(os::kInfinite), 0);
    std::stringstream got;
    got << std::ifstream(dir / "out.txt").rdbuf();
    EXPECT_EQ(got.str(), text);
}
