// The layer order holds in the source tree: every #include "..." of every file names a file and
// follows the order, every suite library links along it, and the build adds its folders in it.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/layering/layer_map.h"
#include "tests/layering/source_tree.h"

namespace fs = std::filesystem;
using layering::LayerMap;

namespace {

// Made once on first use and shared by every test.
const fs::path& Root() {
    static const fs::path root = ORVI_SOURCE_DIR;
    return root;
}

// The programs are found in the tree itself, so a new leaf folder with a main.cpp becomes a
// program without any change to the layer string.
const LayerMap& Map() {
    static const LayerMap map(ORVI_LAYERS, layering::ProgramFolders(Root()));
    return map;
}

}  // namespace

TEST(Layering, EveryIncludeNamesAFileAndFollowsTheLayerOrder) {
    std::ostringstream refusals;
    int checked = 0;
    // Every refusal is gathered into one string so that a single run lists all of them instead of
    // stopping at the first.
    for (const std::string& file : layering::SourceFiles(Root())) {
        if (Map().UnitOf(file).rank < 0) refusals << "\n  " << file << " is in no layer's folder and no program's folder";
        for (const layering::Include& include : layering::QuotedIncludes(Root(), file)) {
            ++checked;
            if (include.resolved.empty()) refusals << "\n  " << layering::DanglingIncludeText(file, include);
            else if (auto why = Map().Refusal(file, include.resolved)) refusals << "\n  " << *why;
        }
    }
    // Guards against a wrong root, under which an empty refusal list would pass without checking
    // anything.
    EXPECT_GT(checked, 0) << "no include found under " << Root();
    EXPECT_EQ(refusals.str(), "") << "includes against the layer order:";
}

TEST(Layering, EveryLibraryLinksAlongTheLayerOrder) {
    const std::vector<layering::Library> libraries = layering::ReadLibraryMap(ORVI_LIBRARY_MAP);
    // An empty map would also pass without checking anything; an unreadable one throws from
    // ReadLibraryMap.
    ASSERT_FALSE(libraries.empty()) << ORVI_LIBRARY_MAP << " lists no library";
    std::ostringstream refusals;
    for (const std::string& why : Map().LinkRefusals(libraries)) refusals << "\n  " << why;
    EXPECT_EQ(refusals.str(), "") << "links against the layer order:";
}

TEST(Layering, ProgramsLiveBesideTheLayers) {
    const std::vector<std::string> programs = layering::ProgramFolders(Root());
    EXPECT_FALSE(programs.empty()) << "no leaf folder holding a main.cpp under " << Root();
    for (const std::string& program : programs)
        if (auto why = Map().ProgramRefusal(program)) ADD_FAILURE() << *why;
}

TEST(Layering, TheBuildAddsItsFoldersInLayerOrder) {
    std::istringstream folders(ORVI_FOLDER_ORDER);
    std::string folder, previous;
    int previousRank = -1;
    // Ranks may repeat or rise but never fall below the highest one seen so far: with layers like
    // the unit test's, "base common lib capture tests" gives 0, 1, 4, 6, 7.
    for (; folders >> folder; previous = folder) {
        const int rank = Map().RankOfFolder(folder);
        EXPECT_GE(rank, previousRank) << folder << " comes after " << previous << " in the build's folder list";
        // Keeping the maximum means a dip is measured against the highest rank reached so far, not
        // only against the rank of the folder just before it.
        previousRank = std::max(previousRank, rank);
    }
}
