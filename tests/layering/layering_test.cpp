// The layer order holds in the source tree: every #include "..." of every file is checked, and
// the build adds its folders in that order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/layering/layer_map.h"

namespace fs = std::filesystem;
using layering::LayerMap;

namespace {

const LayerMap& Map() {
    static const LayerMap map(ORVI_LAYERS);
    return map;
}

// Source files of the tree, by path from the root; build trees and hidden folders left out.
std::vector<std::string> SourceFiles(const fs::path& root) {
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.rfind('.', 0) == 0 || (it.depth() == 0 && name.rfind("build", 0) == 0))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".cc"))
            files.push_back(fs::relative(it->path(), root).generic_string());
    }
    return files;
}

// The quoted includes of a file that name a file of the tree, by path from the root.
std::vector<std::string> Includes(const fs::path& root, const std::string& file) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> found;
    std::ifstream in(root / file);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string named = m[1];
        if (fs::exists(root / named)) found.push_back(fs::path(named).lexically_normal().generic_string());
        else if (fs::exists((root / file).parent_path() / named))
            found.push_back(fs::relative((root / file).parent_path() / named, root).lexically_normal().generic_string());
    }
    return found;
}

}  // namespace

TEST(Layering, EveryIncludeFollowsTheLayerOrder) {
    const fs::path root = ORVI_SOURCE_DIR;
    std::ostringstream refusals;
    int checked = 0;
    for (const std::string& file : SourceFiles(root))
        for (const std::string& to : Includes(root, file)) {
            ++checked;
            if (auto why = Map().Refusal(file, to)) refusals << "\n  " << *why;
        }
    EXPECT_GT(checked, 0) << "no include found under " << root;
    EXPECT_EQ(refusals.str(), "") << "includes against the layer order:";
}

TEST(Layering, TheBuildAddsItsFoldersInLayerOrder) {
    std::istringstream folders(ORVI_FOLDER_ORDER);
    std::string folder, previous;
    int previousRank = -1;
    for (; folders >> folder; previous = folder) {
        const int rank = Map().RankOfFolder(folder);
        EXPECT_GE(rank, previousRank) << folder << " comes after " << previous << " in the build's folder list";
        previousRank = std::max(previousRank, rank);
    }
}

// The rules themselves, on paths made up for the purpose.
TEST(Layering, UnitsAndRefusalsOfTheRules) {
    const LayerMap map("platform/os|platform/kit|common|platform/forms platform/grabbers|capture calibration/core");
    const struct {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"common/ff_file.cpp", "platform/os/clock.h", true},
        {"common/ff_file.cpp", "common/ff_header.h", true},
        {"platform/os/clock.cpp", "common/ff_file.h", false},
        {"platform/kit/window.cpp", "platform/forms/dialog.h", false},
        {"platform/forms/dialog.cpp", "platform/grabbers/sky/sky.h", false},     // side by side
        {"platform/grabbers/s2255/sim.cpp", "platform/grabbers/sky/sky.h", true},  // one layer
        {"capture/session.cpp", "platform/grabbers/sky/sky.h", true},
        {"capture/session.cpp", "capture/grab2255/args.h", false},               // a program's
        {"capture/grab2255/run.cpp", "capture/session.h", true},
        {"capture/grab2255/run.cpp", "capture/grab2255/args.h", true},
        {"capture/grab2255/run.cpp", "capture/grabusb/args.h", false},           // another program's
        {"calibration/platefit/fit.cpp", "calibration/core/solve.h", true},
        {"calibration/core/solve.cpp", "capture/session.h", false},
        {"controller/main.cpp", "capture/session.h", true},
        {"common/tests/ff_test.cpp", "tests/support/child.h", true},
        {"capture/grab2255/tests/run_test.cpp", "capture/grabusb/args.h", true},
        {"tests/station/station_maker.cpp", "capture/grab2255/args.h", true},
        {"bench/ff_bench.cpp", "capture/session.h", true},
        {"common/ff_file.cpp", "tests/support/child.h", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!map.Refusal(c.from, c.to).has_value(), c.allowed) << c.from << " -> " << c.to;
    EXPECT_EQ(map.RankOfFolder("calibration"), 4);
    EXPECT_EQ(map.RankOfFolder("tools"), 5);
    EXPECT_EQ(map.RankOfFolder("tests"), 6);
}
