/*
 * Writes one radiant association list as a CR LF text file. Create opens the file and writes the
 * FF folder line and the column header between two rules. Row appends lines, and Trailer ends the
 * body with the count table. Any short write sets failed_, which Create and Close report, so
 * callers need not check each Row.
 */
#include "tools/showermatch/association_list.h"

#include "common/text/text_lines.h"

using common::showers::IMOshowerRecord;

namespace showermatch {

namespace {
const std::string kRule(90, '-');
}

AssociationList::~AssociationList() {
    // A list that was never closed is closed here silently, and its write errors go unreported.
    if (file_ != nullptr) std::fclose(file_);
}

bool AssociationList::Create(const std::string& path, const std::string& ffFolder) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    Row(ffFolder);
    Row(kRule);
    Row("MM/DD/YYYY  HH:MM:SS.MSC  IMO  +mag     CAM  Elrad");
    Row(kRule);
    return !failed_;
}

void AssociationList::Row(const std::string& text) {
    // Row on a list that was never created, or is already closed, writes nothing and leaves
    // failed_ unchanged.
    if (file_ == nullptr) return;
    const std::string line = text + "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) failed_ = true;
}

void AssociationList::Trailer(const IMOshowerRecord* showers, int32_t showerCount, int32_t meteorCount) {
    Row(kRule);
    Row("Shower   Count");
    Row("-------  -----");
    int32_t associated = 0;
    for (int32_t k = 0; k < showerCount; ++k) {
        Row(common::text::Format("    %s  %5d", showers[k].code, showers[k].count));
        associated += showers[k].count;
    }
    // Unknown is whatever is not counted under a shower: 7 tracks with ZEN 2 and LOW 0 give
    // Unknown 5, skipped tracks included.
    Row(common::text::Format("Unknown  %5d", meteorCount - associated));
}

bool AssociationList::Close() {
    if (file_ == nullptr) return false;
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    // The handle is cleared even when the close fails, so the destructor does not close it a
    // second time.
    file_ = nullptr;
    return flushed && closed && !failed_;
}

}  // namespace showermatch
