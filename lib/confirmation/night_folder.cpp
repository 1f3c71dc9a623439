#include "lib/confirmation/night_folder.h"

#include <filesystem>

#include "common/text/format.h"
#include "common/text/text_lines.h"
#include "lib/confirmation/night_file.h"

namespace confirmation {

namespace fs = std::filesystem;

std::vector<std::string> FFNamesOf(const std::string& detectionPath) {
    std::vector<std::string> names;
    common::text::TextLineReader reader;
    if (!reader.Open(detectionPath)) return names;
    for (std::string line; reader.ReadLine(line);) {
        const std::string name = Trimmed(line);
        if (NightFile::BareFFName(name)) names.push_back(name);
    }
    return names;
}

namespace {

bool HoldsAny(const std::string& folder, const std::vector<std::string>& names) {
    std::error_code ec;
    for (const std::string& name : names)
        if (fs::is_regular_file(folder + name, ec)) return true;
    return false;
}

// The detection file's folder as a whole path without "." or ".." in it, so that the folders made
// from it read plainly in messages and in the files that name them.
std::string OwnFolder(const std::string& detectionPath) {
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(fs::path(detectionPath), ec), ec);
    if (ec) path = fs::absolute(fs::path(detectionPath), ec);
    return CleanFolder(path.parent_path().string());
}

// A folder's last component ("" for none).
std::string LastComponent(std::string folder) {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

}  // namespace

NightFolder FindNightFolder(const std::string& detectionPath, const std::string& headerFFFolder) {
    const std::vector<std::string> names = FFNamesOf(detectionPath);
    const std::string own = OwnFolder(detectionPath);
    NightFolder found;
    std::error_code ec;
    const bool noNames = names.empty();
    // Without FF names to look for, a night moved whole is one whose folder is gone from where
    // the header puts it and whose detection file lies in a folder of the same session name.
    const bool movedWhole = !fs::exists(headerFFFolder, ec) && !LastComponent(headerFFFolder).empty() &&
                            LastComponent(headerFFFolder) == LastComponent(own);
    if (noNames ? !movedWhole : HoldsAny(headerFFFolder, names)) {
        found.ffFolder = headerFFFolder;
        return found;
    }
    if (noNames || HoldsAny(own, names)) {
        found.ffFolder = own;
        found.message = common::text::Format(
            noNames ? " The FF folder %s that the file names is not there any more: working beside the file, in %s\n"
                    : " The FF folder %s that the file names holds none of its FF files, which lie beside the file:"
                      " working there, in %s\n",
            headerFFFolder.c_str(), own.c_str());
        return found;
    }
    found.message = common::text::Format(
        " ERROR: none of the FF files of %s is in its FF folder %s, nor beside it in %s: nothing done\n",
        detectionPath.c_str(), headerFFFolder.c_str(), own.c_str());
    return found;
}

}  // namespace confirmation
