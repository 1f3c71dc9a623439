#pragma once
// One of showermatch's two lists: the four header lines, one row per track and the trailer of
// counts per shower. Lines end with CR LF, as every text file of the station does.
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/showers/showers.h"

namespace showermatch {

class AssociationList {
public:
    AssociationList() = default;
    ~AssociationList();
    AssociationList(const AssociationList&) = delete;
    AssociationList& operator=(const AssociationList&) = delete;

    // Creates the file with its header lines (the FF folder first). False when it cannot.
    bool Create(const std::string& path, const std::string& ffFolder);
    // Appends a line; the line end is added here.
    void Row(const std::string& text);
    // Writes the trailer: each shower's count, then "Unknown" with the rest of meteorCount.
    void Trailer(const common::showers::IMOshowerRecord* showers, int32_t showerCount, int32_t meteorCount);
    // Closes the file; false when any write or the close failed.
    bool Close();

    const std::string& Path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
};

}  // namespace showermatch
