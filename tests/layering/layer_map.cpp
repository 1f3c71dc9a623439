/*
 * Decides which unit a folder belongs to and whether one unit may use another. The constructor
 * splits the layer string into folder lists ranked by their position. UnitOfFolder maps a folder
 * to test code, to an exact program folder, to the longest layer folder that holds it, or to rank
 * -1. Refusal and LinkRefusals build two such units and pass them to Reach, which returns the
 * first broken rule as a message. RankOfFolder and ProgramRefusal read the same layer lists
 * directly.
 */
#include "tests/layering/layer_map.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace layering {

namespace {

// Empty pieces are dropped, so "a||b" gives {a, b} and an empty layer takes no rank.
std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// The '/' after the prefix keeps "platform/grabbersX" out of "platform/grabbers".
bool Under(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool AtOrUnder(const std::string& path, const std::string& folder) { return path == folder || Under(path, folder); }

// A tests component counts at any depth, but bench counts only at the top level.
bool IsTestCode(const std::string& folder) {
    for (const std::string& part : Split(folder, '/'))
        if (part == "tests") return true;
    return AtOrUnder(folder, "bench");
}

// A file at the root gives "", which lies under no layer folder and so gets rank -1.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

LayerMap::LayerMap(const std::string& layers, std::vector<std::string> programs) : programs_(std::move(programs)) {
    for (const std::string& layer : Split(layers, '|')) layers_.push_back(Split(layer, ' '));
}

Unit LayerMap::UnitOf(const std::string& path) const { return UnitOfFolder(FolderOf(path)); }

Unit LayerMap::UnitOfFolder(const std::string& folder) const {
    // Checked before programs, so a program folder under tests/ is still test code.
    if (IsTestCode(folder)) return {"", ProgramRank() + 1, true};
    if (std::find(programs_.begin(), programs_.end(), folder) != programs_.end()) return {folder, ProgramRank(), false};
    // The longest layer folder that holds the code.
    Unit unit{folder, -1, false};
    std::string best;
    // Strictly longer wins, so "platform/grabbers/sky" goes to "platform/grabbers" even when a
    // layer "platform" also holds it.
    for (size_t rank = 0; rank < layers_.size(); ++rank)
        for (const std::string& layer : layers_[rank])
            if (AtOrUnder(folder, layer) && layer.size() > best.size()) {
                best = layer;
                unit = {layer, static_cast<int>(rank), false};
            }
    return unit;
}

int LayerMap::RankOfFolder(const std::string& folder) const {
    if (folder == "tests" || folder == "bench") return ProgramRank() + 1;
    // Walks from the lowest layer, so the lowest rank among the layer folders at or under `folder`
    // wins, and a folder holding none falls to ProgramRank, not -1.
    for (size_t rank = 0; rank < layers_.size(); ++rank)
        for (const std::string& layer : layers_[rank])
            if (AtOrUnder(layer, folder)) return static_cast<int>(rank);
    return ProgramRank();
}

std::optional<std::string> LayerMap::Reach(const Unit& a, const std::string& from, const std::string& uses,
                                           const Unit& b, const std::string& to) const {
    const std::string use = from + " " + uses + " " + to;
    // Rank -1 is refused before the test-code case, so even test code may not reach a file outside
    // every layer and program.
    if (a.rank < 0) return from + " is in no layer's folder and no program's folder (" + a.folder + ")";
    if (b.rank < 0) return use + " that is in no layer's folder and no program's folder (" + b.folder + ")";
    if (a.everything || a.folder == b.folder) return std::nullopt;
    if (b.everything) return use + " of test code";
    // An equal rank in different folders means side-by-side layer folders or two programs.
    if (b.rank < a.rank) return std::nullopt;
    if (b.rank == a.rank)
        return use + ": " + (a.rank == ProgramRank() ? "another program's folder" : "a folder of its own layer") + " (" +
               b.folder + ")";
    return use + " of a higher layer (" + b.folder + " above " + a.folder + ")";
}

std::optional<std::string> LayerMap::Refusal(const std::string& from, const std::string& to) const {
    return Reach(UnitOf(from), from, "includes", UnitOf(to), to);
}

std::vector<std::string> LayerMap::LinkRefusals(const std::vector<Library>& libraries) const {
    std::map<std::string, std::string> folders;
    // A name listed twice keeps its last folder.
    for (const Library& library : libraries) folders[library.name] = library.folder;
    std::vector<std::string> refusals;
    for (const Library& library : libraries)
        for (const std::string& linked : library.linked) {
            const auto to = folders.find(linked);
            // Names outside the list, such as external libraries, are not judged.
            if (to == folders.end()) continue;
            if (auto why = Reach(UnitOfFolder(library.folder), library.name + " (" + library.folder + ")", "links",
                                 UnitOfFolder(to->second), linked + " (" + to->second + ")"))
                refusals.push_back(*why);
        }
    return refusals;
}

std::optional<std::string> LayerMap::ProgramRefusal(const std::string& program) const {
    if (IsTestCode(program)) return std::nullopt;
    for (const auto& layer : layers_)
        for (const std::string& folder : layer)
            if (AtOrUnder(program, folder))
                return "the program's folder " + program + " lies in the layer folder " + folder +
                       " (programs live beside the layers, not in them)";
    return std::nullopt;
}

}  // namespace layering
