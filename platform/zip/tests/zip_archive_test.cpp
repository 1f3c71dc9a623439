/*
 * Tests the zip writer against libzip: which files go in and under what names, that Create and
 * OpenOrCreate never damage an existing file, that TestZip catches a corrupted byte, that failed
 * saves leave no file behind, and that empty and very large archives read back. The fixture builds
 * a small FTP folder with one subfolder, which each test draws on.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "platform/zip/zip_archive.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using test_support::ReadAll;
using test_support::WriteAll;

namespace {

// Every entry of the archive with its content, read back with libzip itself.
std::map<std::string, std::string> ReadBack(const std::string& path) {
    std::map<std::string, std::string> entries;
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open, so a malformed archive
    // gives an empty map.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        // The buffer takes the entry's uncompressed size; if the entry cannot be opened, its
        // content stays that many zero bytes.
        std::string content(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file != nullptr) {
            zip_fread(file, content.data(), content.size());
            zip_fclose(file);
        }
        // Entries are keyed by name, so a duplicate name keeps only the last content and the map's
        // size would count it once.
        entries[stat.name] = content;
    }
    // zip_discard closes the read-only archive without writing anything back.
    zip_discard(archive);
    return entries;
}

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        ftp = dir.Folder() + "SubmissionFiles/D/FTP/";
        fs::create_directories(ftp + "sub");
        // 20,000 identical bytes: enough for a later test to find a run of them in stored data and
        // flip a byte 5,000 into it.
        WriteAll(ftp + "FTPdetectinfo_000123.txt", std::string(20000, 'd'));
        WriteAll(ftp + "CAL_000123.txt", "cal");
        // The CRLF line end must come back byte for byte.
        WriteAll(ftp + "User_Notables_000123.txt", "notes\r\n");
        WriteAll(ftp + "sub/inner.txt", "inner");
    }
    test_support::TempFolder dir{"zip"};
    std::string ftp;
};

// With mask "*" the three files of FTP go in under bare names; neither the "sub" folder nor its
// file is added.
TEST_F(ZipTest, BareNamesOfTheFolderFilesOnly) {
    const std::string path = dir.Folder() + "s_01.zip";
    zipfile::ZipWriter zip;
    std::string error;
    ASSERT_TRUE(zip.Create(path, &error)) << error;
    ASSERT_TRUE(zip.AddFiles(ftp, "*", &error)) << error;
    ASSERT_TRUE(zip.Save(&error)) << error;

    const auto entries = ReadBack(path);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("FTPdetectinfo_000123.txt"), std::string(20000, 'd'));
    EXPECT_EQ(entries.at("CAL_000123.txt"), "cal");
    EXPECT_EQ(entries.at("User_Notables_000123.txt"), "notes\r\n");
    EXPECT_TRUE(zipfile::TestZip(path, &error)) << error;
}

TEST_F(ZipTest, CreateNeverWritesOverAnExistingFile) {
    const std::string path = dir.Folder() + "s_01.zip";
    WriteAll(path, "precious");
    zipfile::ZipWriter zip;
    std::string error;
    EXPECT_FALSE(zip.Create(path, &error));
    EXPECT_NE(error.find("s_01.zip"), std::string::npos);
    EXPECT_EQ(ReadAll(path), "precious");
}

TEST_F(ZipTest, RecursiveNamesAreRelativeToTheBaseAndAddingKeepsOldEntries) {
    const std::string path = dir.Folder() + "D.zip";
    {
        zipfile::ZipWriter zip;
        std::string error;
        ASSERT_TRUE(zip.OpenOrCreate(path, &error)) << error;
        ASSERT_TRUE(zip.AddFile(ftp + "CAL_000123.txt", "earlier/CAL_000123.txt", &error)) << error;
        ASSERT_TRUE(zip.Save(&error)) << error;
    }
    zipfile::ZipWriter zip;
    std::string error;
    double lastProgress = 0;
    zip.SetProgress([&](double f) { lastProgress = f; });
    ASSERT_TRUE(zip.OpenOrCreate(path, &error)) << error;
    // The base "SubmissionFiles/" is cut from each path, so names start with "D/"; four files
    // under D plus the one earlier entry make five.
    ASSERT_TRUE(zip.AddFilesRecursive(dir.Folder() + "SubmissionFiles/", dir.Folder() + "SubmissionFiles/D", "*", &error))
        << error;
    ASSERT_TRUE(zip.Save(&error)) << error;
    // The last progress value reported is exactly 1.0.
    EXPECT_DOUBLE_EQ(lastProgress, 1.0);

    const auto entries = ReadBack(path);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.at("earlier/CAL_000123.txt"), "cal");
    EXPECT_EQ(entries.at("D/FTP/CAL_000123.txt"), "cal");
    EXPECT_EQ(entries.at("D/FTP/sub/inner.txt"), "inner");
    EXPECT_TRUE(entries.count("D/FTP/FTPdetectinfo_000123.txt"));
    EXPECT_TRUE(entries.count("D/FTP/User_Notables_000123.txt"));
}

TEST_F(ZipTest, OpeningAFileThatIsNoZipToAddToItIsRefused) {
    const std::string path = dir.Folder() + "notes.zip";
    WriteAll(path, "this is no zip archive, but it is somebody's data");
    zipfile::ZipWriter zip;
    std::string error;
    // A file that is not a zip archive is refused rather than replaced, and its bytes stay as they
    // were.
    EXPECT_FALSE(zip.OpenOrCreate(path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(path), "this is no zip archive, but it is somebody's data");
}

TEST_F(ZipTest, TestFailsOnOneFlippedDataByte) {
    const std::string path = dir.Folder() + "s_01.zip";
    zipfile::ZipWriter zip;
    std::string error;
    zip.SetCompressionLevel(0);  // stored data: the flipped byte is one byte of the file itself
    ASSERT_TRUE(zip.Create(path, &error)) << error;
    ASSERT_TRUE(zip.AddFile(ftp + "FTPdetectinfo_000123.txt", "FTPdetectinfo_000123.txt", &error)) << error;
    ASSERT_TRUE(zip.Save(&error)) << error;
    ASSERT_TRUE(zipfile::TestZip(path, &error)) << error;

    std::string bytes = ReadAll(path);
    // The first run of 100 'd' bytes marks where the entry's stored data starts in the archive.
    const size_t data = bytes.find(std::string(100, 'd'));
    ASSERT_NE(data, std::string::npos);
    // Flipping one bit 5,000 bytes in stays inside the 20,000 data bytes, so only the entry's
    // checksum can catch it; the error must name the entry.
    bytes[data + 5000] ^= 0x04;
    WriteAll(path, bytes);
    EXPECT_FALSE(zipfile::TestZip(path, &error));
    EXPECT_NE(error.find("FTPdetectinfo_000123.txt"), std::string::npos) << error;
}

TEST_F(ZipTest, SaveThatCannotWriteFailsAndLeavesNoFile) {
    // A folder nobody may write into; as the superuser, whom permissions do not stop, a folder
    // of the process file system, which nobody can create files in.
    std::string folder = dir.Folder() + "readonly/";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0555);
    if (::access(folder.c_str(), W_OK) == 0) folder = "/proc/self/";
    const std::string path = folder + "s_01.zip";

    zipfile::ZipWriter zip;
    std::string error;
    // Either Create already fails or the save does; in both cases an error must be set and no
    // archive may exist.
    if (zip.Create(path, &error)) {
        ASSERT_TRUE(zip.AddFiles(ftp, "*", &error)) << error;
        EXPECT_FALSE(zip.Save(&error));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(path));
    if (folder != "/proc/self/") {
        // The check for a leftover temporary file applies only to the scratch folder.
        EXPECT_TRUE(fs::is_empty(folder)) << "a temporary file was left";
    }
}

TEST_F(ZipTest, FileGoneBeforeTheSaveFailsAndLeavesNoFile) {
    const std::string path = dir.Folder() + "s_01.zip";
    zipfile::ZipWriter zip;
    std::string error;
    ASSERT_TRUE(zip.Create(path, &error)) << error;
    ASSERT_TRUE(zip.AddFiles(ftp, "*", &error)) << error;
    // Removing a file after it was added must make Save fail, so the test expects the file's bytes
    // to be read during Save.
    fs::remove(ftp + "CAL_000123.txt");
    EXPECT_FALSE(zip.Save(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(path));
    for (const auto& e : fs::directory_iterator(dir.Folder()))
        EXPECT_EQ(e.path().filename().string().rfind("s_01.zip", 0), std::string::npos) << e.path();
}

TEST_F(ZipTest, EmptyFolderGivesAnEmptyArchive) {
    fs::create_directories(dir.Folder() + "empty");
    const std::string path = dir.Folder() + "e_01.zip";
    zipfile::ZipWriter zip;
    std::string error;
    ASSERT_TRUE(zip.Create(path, &error)) << error;
    ASSERT_TRUE(zip.AddFiles(dir.Folder() + "empty", "*", &error)) << error;
    ASSERT_TRUE(zip.Save(&error)) << error;
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(zipfile::TestZip(path, &error)) << error;
    EXPECT_TRUE(ReadBack(path).empty());
}

TEST_F(ZipTest, MoreThan65535EntriesAreWrittenAndReadBack) {
    // One small file added under 65,600 names: more entries than the classic zip form holds.
    constexpr int kCount = 65600;
    const std::string path = dir.Folder() + "many.zip";
    zipfile::ZipWriter zip;
    std::string error;
    zip.SetCompressionLevel(0);
    ASSERT_TRUE(zip.Create(path, &error)) << error;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(zip.AddFile(ftp + "CAL_000123.txt", "f" + std::to_string(i), &error)) << error;
    ASSERT_TRUE(zip.Save(&error)) << error;
    ASSERT_TRUE(zipfile::TestZip(path, &error)) << error;

    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zip_get_num_entries(archive, 0), kCount);
    // The last of the 65,600 names sits at index 65,599, past what a 16-bit entry count can hold.
    EXPECT_EQ(zip_name_locate(archive, "f65599", 0), kCount - 1);
    zip_discard(archive);
}

}  // namespace
