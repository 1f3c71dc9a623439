#pragma once
// The layer order of the source tree, and which folder ("unit") a file or library belongs to.
//
// Layers are given lowest first, one string each; the folders of one layer sit side by side
// and use none of each other. A unit may include the headers and link the libraries of its own
// folder and of units in lower layers. A layer folder's sub-folders belong to it. Programs'
// folders (leaf folders holding a main.cpp, found in the tree) come after the last layer and use
// no other program's code. Test code (any file in a tests/ folder) and bench/ may use everything.
#include <optional>
#include <string>
#include <vector>

namespace layering {

struct Unit {
    std::string folder;  // the unit's folder, "" for code that may use everything
    int rank = 0;        // its layer; programs are one above the last layer; -1: no layer nor program
    bool everything = false;
};

struct Library {
    std::string name;
    std::string folder;               // by path from the source root
    std::vector<std::string> linked;  // the suite libraries it links
};

class LayerMap {
public:
    // layers: "base|common|platform/kit|platform/forms platform/net|..." (lowest first);
    // programs: the programs' folders ("capture/grab2255", "controller", ...).
    LayerMap(const std::string& layers, std::vector<std::string> programs);

    // The unit of a file given by its path from the source root ("lib/capture/ff_list.h").
    Unit UnitOf(const std::string& path) const;
    // The unit of the code of a folder ("platform/grabbers/sky").
    Unit UnitOfFolder(const std::string& folder) const;
    // The rank of a folder of the build's folder list ("tests" and "bench": above programs).
    int RankOfFolder(const std::string& folder) const;
    // Why `from` may not include `to`, or nothing when it may.
    std::optional<std::string> Refusal(const std::string& from, const std::string& to) const;
    // Why each link of the libraries that goes against the order may not be (a link to a library
    // not in the list is left alone).
    std::vector<std::string> LinkRefusals(const std::vector<Library>& libraries) const;
    // Why a program's folder is out of place (inside a layer folder), or nothing.
    std::optional<std::string> ProgramRefusal(const std::string& program) const;
    int ProgramRank() const { return static_cast<int>(layers_.size()); }

private:
    // Why unit `b` (of `to`) is out of reach of unit `a` (of `from`); `uses` names the use.
    std::optional<std::string> Reach(const Unit& a, const std::string& from, const std::string& uses, const Unit& b,
                                     const std::string& to) const;

    std::vector<std::vector<std::string>> layers_;
    std::vector<std::string> programs_;
};

}  // namespace layering
