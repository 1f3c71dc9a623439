#pragma once
// The layer order of the source tree, and which folder ("unit") a file belongs to.
//
// Layers are given lowest first, one string each; the folders of one layer sit side by side
// and include none of each other. A unit may include its own headers and those of units in
// lower layers. Sub-folders of a folder under platform/ and of common/ belong to it; the
// sub-folders of the other layer folders (capture/grab2255, ...) are programs' folders. Programs'
// folders come after the last layer and include no other program's headers. Test code (any
// file in a tests/ folder) and bench/ may include everything.
#include <optional>
#include <string>
#include <vector>

namespace layering {

struct Unit {
    std::string folder;  // the unit's folder, "" for code that may use everything
    int rank = 0;        // its layer; programs are one above the last layer
    bool everything = false;
};

class LayerMap {
public:
    // layers: "platform/os|platform/kit|common|platform/forms platform/net|..." (lowest first).
    explicit LayerMap(const std::string& layers);

    // The unit of a file given by its path from the source root ("capture/ff_list.h").
    Unit UnitOf(const std::string& path) const;
    // The rank of a folder of the build's folder list ("tests" and "bench": above programs).
    int RankOfFolder(const std::string& folder) const;
    // Why `from` may not include `to`, or nothing when it may.
    std::optional<std::string> Refusal(const std::string& from, const std::string& to) const;
    int ProgramRank() const { return static_cast<int>(layers_.size()); }

private:
    std::vector<std::vector<std::string>> layers_;
};

}  // namespace layering
