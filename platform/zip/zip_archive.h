#pragma once
// Zip archives of the station's submissions and archives, on libzip.
//
// An archive is made (never over an existing file) or opened to be added to, files are added by
// mask, and Save writes it: libzip writes a temporary file beside the archive and renames it
// into place only when everything was written, so a failed save leaves no partial archive (a
// new one does not appear, an opened one stays as it was) and reports what went wrong. Entries
// past 65,535 or 4 GiB are written in the Zip64 form. TestZip reads every entry to its end,
// which checks each entry's CRC.
#include <cstdint>
#include <functional>
#include <string>

struct zip;  // libzip's archive

namespace zipfile {

// Progress of a save or a test, as a fraction from 0 to 1.
using Progress = std::function<void(double fraction)>;

// The deflate level of the station's archives. On FF files level 3 comes within 4% of level
// 6's size at about three times its speed (bench/archive_bench), which a night of 20 GB needs.
constexpr int kDefaultLevel = 3;

class ZipWriter {
public:
    ZipWriter() = default;
    ~ZipWriter();  // an archive not saved is discarded
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A new archive; refused when a file of that name exists.
    bool Create(const std::string& path, std::string* error);
    // An existing archive to add to, or a new one when there is none.
    bool OpenOrCreate(const std::string& path, std::string* error);

    // 0 stores files as they are, 1 (fastest) to 9 (smallest) deflate them.
    void SetCompressionLevel(int level) { level_ = level; }
    void SetProgress(Progress progress) { progress_ = std::move(progress); }

    // Adds the regular files of the folder that match the mask, under their bare names:
    // subfolders and their files are left out.
    bool AddFiles(const std::string& folder, const std::string& mask, std::string* error);
    // Adds the files that match the mask in the folder and every folder below it, named by
    // their path relative to the base folder ("D/FTP/x.txt"); the folder must lie in the base.
    bool AddFilesRecursive(const std::string& base, const std::string& folder, const std::string& mask,
                           std::string* error);
    // Adds one file under the entry name (an entry of that name is replaced).
    bool AddFile(const std::string& path, const std::string& entryName, std::string* error);

    int64_t EntryCount() const;

    // Writes the archive and closes it; false with every reason in *error.
    bool Save(std::string* error);

    const std::string& Path() const { return path_; }

private:
    bool Open(const std::string& path, int flags, std::string* error);

    ::zip* archive_ = nullptr;
    std::string path_;
    int level_ = kDefaultLevel;
    Progress progress_;
};

// Reads every entry of the archive to its end (CRC checked); false with the archive's name,
// the entry and the reason in *error.
bool TestZip(const std::string& path, std::string* error, const Progress& progress = {});

}  // namespace zipfile
