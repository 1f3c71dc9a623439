#include "tests/layering/layer_map.h"

#include <sstream>

namespace layering {

namespace {

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

bool Under(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Whether the sub-folders of a layer folder belong to it (else they are programs' folders).
bool OwnsSubFolders(const std::string& folder) { return folder == "common" || Under(folder, "platform"); }

bool IsTestCode(const std::string& path) {
    if (Under(path, "tests") || Under(path, "bench")) return true;
    for (const std::string& part : Split(path, '/'))
        if (part == "tests") return true;
    return false;
}

}  // namespace

LayerMap::LayerMap(const std::string& layers) {
    for (const std::string& layer : Split(layers, '|')) layers_.push_back(Split(layer, ' '));
}

Unit LayerMap::UnitOf(const std::string& path) const {
    if (IsTestCode(path)) return {"", ProgramRank() + 1, true};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    // The longest layer folder that holds the file.
    std::string best;
    int bestRank = -1;
    for (size_t rank = 0; rank < layers_.size(); ++rank)
        for (const std::string& layer : layers_[rank])
            if ((folder == layer || Under(folder, layer)) && layer.size() > best.size()) {
                best = layer;
                bestRank = static_cast<int>(rank);
            }
    if (!best.empty() && (folder == best || OwnsSubFolders(best))) return {best, bestRank, false};
    return {folder, ProgramRank(), false};
}

int LayerMap::RankOfFolder(const std::string& folder) const {
    if (folder == "tests" || folder == "bench") return ProgramRank() + 1;
    for (size_t rank = 0; rank < layers_.size(); ++rank)
        for (const std::string& layer : layers_[rank])
            if (folder == layer || Under(layer, folder)) return static_cast<int>(rank);
    return ProgramRank();
}

std::optional<std::string> LayerMap::Refusal(const std::string& from, const std::string& to) const {
    const Unit a = UnitOf(from), b = UnitOf(to);
    if (a.everything || a.folder == b.folder) return std::nullopt;
    if (b.everything) return from + " includes test code " + to;
    if (b.rank < a.rank) return std::nullopt;
    if (b.rank == a.rank)
        return from + " includes " + to + ": " + (a.rank == ProgramRank() ? "another program's folder" : "a folder of its own layer") +
               " (" + b.folder + ")";
    return from + " includes " + to + " of a higher layer (" + b.folder + " above " + a.folder + ")";
}

}  // namespace layering
