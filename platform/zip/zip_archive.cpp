/*
 * Wraps libzip to build an archive and to read one back. ZipWriter holds one open zip_t from Open
 * until Save or destruction. Create and OpenOrCreate differ only in their open flags. The Add
 * methods queue file sources under entry names, and Save closes the archive, which is when libzip
 * writes the data and reports progress through the callback registered at open. TestZip opens an
 * archive read-only, reads each entry to its end and compares the byte count with the recorded
 * size.
 */
#include "platform/zip/zip_archive.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/listing.h"

namespace fs = std::filesystem;

namespace zipfile {

namespace {

// The text is copied into the returned string before the archive or file can change its recorded
// error.
std::string ErrorText(zip_error_t* error) { return zip_error_strerror(error); }

// Turns the integer code zip_open leaves on failure into text; the stack zip_error_t must be
// finalized, so the string is copied first.
std::string OpenErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Adapts libzip's progress callback to a Progress passed as the state pointer; an empty
// std::function is skipped, so a writer without SetProgress reports nothing.
void ReportProgress(zip_t*, double fraction, void* data) {
    auto* progress = static_cast<Progress*>(data);
    if (progress != nullptr && *progress) (*progress)(fraction);
}

// The end record of a zip without entries: libzip writes no file for an empty archive.
bool WriteEmptyArchive(const std::string& path, std::string* error) {
    static const char kEnd[22] = {'P', 'K', 5, 6};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(kEnd, sizeof kEnd);
    // Closing before the stream test also catches a failure while flushing the buffered bytes; a
    // partial file is then removed, and any error from that removal is ignored.
    out.close();
    if (!out) {
        if (error != nullptr) *error = "cannot write " + path;
        std::error_code ec;
        fs::remove(path, ec);
        return false;
    }
    return true;
}

}  // namespace

ZipWriter::~ZipWriter() {
    // zip_discard writes nothing, so an archive that was opened but not saved stays on disk as it
    // was.
    if (archive_ != nullptr) zip_discard(archive_);
}

bool ZipWriter::Open(const std::string& path, int flags, std::string* error) {
    // Reopening discards any archive still open, so its pending additions are dropped rather than
    // saved.
    if (archive_ != nullptr) {
        zip_discard(archive_);
        archive_ = nullptr;
    }
    int code = 0;
    archive_ = zip_open(path.c_str(), flags, &code);
    if (archive_ == nullptr) {
        if (error != nullptr) *error = path + ": " + OpenErrorText(code);
        return false;
    }
    // path_ changes only on success, so after a failed Open it still names the previous archive.
    path_ = path;
    // libzip calls back at steps of 0.01 while closing; the state is the address of progress_, so
    // a later SetProgress still takes effect, because each call reads the member.
    zip_register_progress_callback_with_state(archive_, 0.01, &ReportProgress, nullptr, &progress_);
    return true;
}

bool ZipWriter::Create(const std::string& path, std::string* error) {
    // ZIP_EXCL makes zip_open fail when the path already exists.
    return Open(path, ZIP_CREATE | ZIP_EXCL, error);
}

bool ZipWriter::OpenOrCreate(const std::string& path, std::string* error) {
    // ZIP_CHECKCONS makes libzip check an existing archive's consistency on open, so a damaged
    // archive is refused rather than added to.
    return Open(path, ZIP_CREATE | ZIP_CHECKCONS, error);
}

bool ZipWriter::AddFile(const std::string& path, const std::string& entryName, std::string* error) {
    if (archive_ == nullptr) {
        if (error != nullptr) *error = "no archive is open";
        return false;
    }
    // Length -1 takes the file to its end; libzip reads the file when the archive is written, not
    // here.
    zip_source_t* source = zip_source_file(archive_, path.c_str(), 0, -1);
    if (source == nullptr) {
        if (error != nullptr) *error = path + ": " + ErrorText(zip_get_error(archive_));
        return false;
    }
    // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing, which lets a folder
    // be added again to an existing zip.
    const zip_int64_t index = zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that zip_file_add refused still belongs to the caller; once added, the archive
        // owns it.
        zip_source_free(source);
        if (error != nullptr) *error = path + ": " + ErrorText(zip_get_error(archive_));
        return false;
    }
    // Level 0 stores the file as it is; 1 to 9 deflate it.
    zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), level_ <= 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(level_ <= 0 ? 0 : level_));
    return true;
}

// Stops at the first file that fails and leaves the earlier files added.
bool ZipWriter::AddFiles(const std::string& folder, const std::string& mask, std::string* error) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    for (const os::FolderEntry& entry : os::ListFolder(dir, mask, os::ListWhat::Files))
        if (!AddFile(dir + entry.name, entry.name, error)) return false;
    return true;
}

bool ZipWriter::AddFilesRecursive(const std::string& base, const std::string& folder, const std::string& mask,
                                  std::string* error) {
    std::error_code ec;
    // Both paths are resolved so that ".." and links compare as real locations; a folder equal to
    // the base gives ".", which passes.
    const fs::path basePath = fs::weakly_canonical(base, ec);
    const fs::path start = fs::weakly_canonical(folder, ec);
    const fs::path inside = start.lexically_relative(basePath);
    // With base /s/Sub, the folder /s/Sub/D gives "D" and is taken, while /s/Other gives
    // "../Other" and is refused.
    if (ec || inside.empty() || *inside.begin() == "..") {
        if (error != nullptr) *error = folder + " does not lie in " + base;
        return false;
    }
    // Files of this folder first, then each subfolder in listing order, depth first.
    std::vector<fs::path> pending{start};
    // The folder stack pops the last pushed; pushing subfolders in reverse pops the first listed
    // next.
    while (!pending.empty()) {
        const fs::path current = pending.back();
        pending.pop_back();
        const std::string dir = current.string() + "/";
        for (const os::FolderEntry& file : os::ListFolder(dir, mask, os::ListWhat::Files)) {
            // Entry names are relative to the base with forward slashes: base /s/Sub and file
            // /s/Sub/D/FTP/x.txt give D/FTP/x.txt.
            const std::string entry = (current / file.name).lexically_relative(basePath).generic_string();
            if (!AddFile(dir + file.name, entry, error)) return false;
        }
        // Subfolders are listed with "*", so the mask filters only files and never prunes the
        // descent.
        const std::vector<os::FolderEntry> subfolders = os::ListFolder(dir, "*", os::ListWhat::Folders);
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) pending.push_back(current / it->name);
    }
    return true;
}

int64_t ZipWriter::EntryCount() const {
    // Flag 0 counts entries as they stand now, including those added but not yet saved.
    return archive_ == nullptr ? 0 : zip_get_num_entries(archive_, 0);
}

bool ZipWriter::Save(std::string* error) {
    if (archive_ == nullptr) {
        if (error != nullptr) *error = "no archive is open";
        return false;
    }
    // Counted before zip_close, because archive_ is unusable afterwards.
    const bool empty = zip_get_num_entries(archive_, 0) == 0;
    if (zip_close(archive_) != 0) {
        if (error != nullptr) *error = path_ + ": " + ErrorText(zip_get_error(archive_));
        zip_discard(archive_);  // libzip removed its temporary file; the target is untouched
        archive_ = nullptr;
        return false;
    }
    archive_ = nullptr;
    std::error_code ec;
    // Only when libzip left nothing at the path is the end record written; a reopened existing
    // archive is still there.
    if (empty && !fs::exists(path_, ec)) return WriteEmptyArchive(path_, error);
    return true;
}

bool TestZip(const std::string& path, std::string* error, const Progress& progress) {
    int code = 0;
    // The archive is read-only and checked for consistency as it opens.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        if (error != nullptr) *error = path + ": " + OpenErrorText(code);
        return false;
    }
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    // One 64 KiB buffer is reused for every entry.
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (zip_int64_t i = 0; ok && i < entries; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        // An entry whose stat fails is handled like one that cannot be opened, and its name then
        // falls back to its index.
        zip_file_t* file = zip_stat_index(archive, index, 0, &stat) == 0 ? zip_fopen_index(archive, index, 0) : nullptr;
        const std::string name = stat.valid & ZIP_STAT_NAME ? stat.name : std::to_string(i);
        if (file == nullptr) {
            if (error != nullptr) *error = path + ": entry " + name + ": " + ErrorText(zip_get_error(archive));
            ok = false;
            break;
        }
        zip_uint64_t total = 0;
        zip_int64_t got = 0;
        while ((got = zip_fread(file, buffer.data(), buffer.size())) > 0) total += static_cast<zip_uint64_t>(got);
        // A read error, or a total that differs from the recorded size, fails the entry; libzip
        // reports a CRC mismatch as a read error when the data ends.
        if (got < 0 || ((stat.valid & ZIP_STAT_SIZE) && total != stat.size)) {
            if (error != nullptr)
                *error = path + ": entry " + name + ": " +
                         (got < 0 ? ErrorText(zip_file_get_error(file)) : std::string("entry is short"));
            ok = false;
        }
        zip_fclose(file);
        // Reported after each entry: with 3 entries, 1/3, 2/3 and then 1; a failing entry stops
        // the loop before its report.
        if (progress && entries > 0) progress(static_cast<double>(i + 1) / static_cast<double>(entries));
    }
    // Read-only, so discarding writes nothing.
    zip_discard(archive);
    return ok;
}

}  // namespace zipfile
