// The layering checker's rules, on paths and trees made up for the purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "tests/layering/layer_map.h"
#include "tests/layering/source_tree.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using layering::LayerMap;
using layering::Library;
using test_support::TempFolder;
using test_support::WriteAll;

namespace {

// Ranks: base 0, common 1, platform/kit 2, platform/forms and platform/grabbers 3, lib/capture and
// lib/calibration 4, lib/extract 5; programs are then 6 and test code 7.
const char* const kLayers = "base|common|platform/kit|platform/forms platform/grabbers|lib/capture lib/calibration|lib/extract";

// The spotter folder is listed as a program but lies under tests/, so UnitOfFolder treats it as
// test code first.
LayerMap MadeUpMap() {
    return LayerMap(kLayers, {"capture/grab2255", "capture/grabusb", "calibration/platefit", "controller", "tools/skycal",
                              "tests/standins/spotter"});
}

}  // namespace

TEST(LayerMap, IncludesFollowTheLayerOrder) {
    const LayerMap map = MadeUpMap();
    // capture/grab2255/tests/run_test.cpp may reach another program because its folder has a tests
    // component; capture/loose.h is refused because "capture" is neither a listed program nor
    // under a layer folder, so its rank is -1.
    const struct {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"common/ff/ff_file.cpp", "base/clock.h", true},
        {"common/ff/ff_file.cpp", "common/cal/cal_file.h", true},  // a layer's sub-folders are one unit
        {"base/clock.cpp", "common/ff/ff_file.h", false},
        {"platform/kit/window.cpp", "platform/forms/dialog.h", false},
        {"platform/forms/dialog.cpp", "platform/grabbers/sky/sky.h", false},  // side by side
        {"platform/grabbers/s2255/sim.cpp", "platform/grabbers/sky/sky.h", true},
        {"lib/capture/session.cpp", "platform/grabbers/sky/sky.h", true},
        {"lib/capture/session.cpp", "lib/calibration/solve.h", false},  // side by side
        {"lib/extract/extract.cpp", "lib/capture/session.h", true},
        {"lib/capture/session.cpp", "capture/grab2255/args.h", false},  // a program's
        {"capture/grab2255/run.cpp", "lib/capture/session.h", true},
        {"capture/grab2255/run.cpp", "capture/grab2255/args.h", true},
        {"capture/grab2255/run.cpp", "capture/grabusb/args.h", false},  // another program's
        {"calibration/platefit/fit.cpp", "lib/calibration/solve.h", true},
        {"controller/main.cpp", "lib/capture/session.h", true},
        {"controller/main.cpp", "tools/skycal/sky_cal.h", false},
        {"common/tests/ff_test.cpp", "tests/support/child.h", true},
        {"capture/grab2255/tests/run_test.cpp", "capture/grabusb/args.h", true},
        {"tests/support/station/station_maker.cpp", "capture/grab2255/args.h", true},
        {"tests/standins/spotter/main.cpp", "capture/grab2255/args.h", true},
        {"bench/ff_bench.cpp", "lib/capture/session.h", true},
        {"common/ff/ff_file.cpp", "tests/support/child.h", false},
        {"scripts/probe.cpp", "base/clock.h", false},         // in no layer nor program
        {"lib/capture/session.cpp", "capture/loose.h", false},  // capture/ holds programs only
    };
    // A case counts as allowed exactly when Refusal gives no message; the file pair is printed on
    // failure.
    for (const auto& c : cases)
        EXPECT_EQ(!map.Refusal(c.from, c.to).has_value(), c.allowed) << c.from << " -> " << c.to;
    // common has rank 1 and base rank 0, so Reach takes its higher-layer branch and names both
    // unit folders.
    EXPECT_EQ(*map.Refusal("base/clock.cpp", "common/ff/ff_file.h"),
              "base/clock.cpp includes common/ff/ff_file.h of a higher layer (common above base)");
}

TEST(LayerMap, UnitsAndRanksOfFolders) {
    const LayerMap map = MadeUpMap();
    // The file's folder platform/grabbers/sky lies under the layer folder platform/grabbers, which
    // becomes the unit.
    EXPECT_EQ(map.UnitOf("platform/grabbers/sky/sky.h").folder, "platform/grabbers");
    EXPECT_EQ(map.UnitOf("capture/grab2255/run.cpp").rank, map.ProgramRank());
    // capture is not a listed program and holds no layer folder, so it gets rank -1.
    EXPECT_EQ(map.UnitOf("capture/loose.h").rank, -1);
    EXPECT_TRUE(map.UnitOf("lib/capture/tests/session_test.cpp").everything);
    // lib holds lib/capture (rank 4) and lib/extract (rank 5), and the walk from the lowest layer
    // stops at 4. capture holds no layer folder and falls to ProgramRank, 6, while tests is one
    // above that.
    EXPECT_EQ(map.RankOfFolder("lib"), 4);
    EXPECT_EQ(map.RankOfFolder("capture"), 6);
    EXPECT_EQ(map.RankOfFolder("tests"), 7);
}

TEST(LayerMap, ProgramsLiveOutsideTheLayerFolders) {
    // ProgramRefusal judges only its argument, so the constructor's program list plays no part
    // here.
    const LayerMap map("base|platform/grabbers", {"tools/skycal", "platform/grabbers/sky", "tests/standins/spotter"});
    EXPECT_FALSE(map.ProgramRefusal("tools/skycal"));
    // Test code is exempt before any layer folder is compared.
    EXPECT_FALSE(map.ProgramRefusal("tests/standins/spotter"));
    // value_or("") turns a missing refusal into a failed comparison instead of a read of an empty
    // optional.
    EXPECT_EQ(map.ProgramRefusal("platform/grabbers/sky").value_or(""),
              "the program's folder platform/grabbers/sky lies in the layer folder platform/grabbers (programs live "
              "beside the layers, not in them)");
}

// One link added at a time to libraries that link nothing.
TEST(LayerMap, LibrariesLinkAlongTheLayerOrder) {
    // Every library links nothing, so in each case below the single added link is the only one
    // that can be refused.
    const std::vector<Library> libraries = {
        {"orvi_base", "base", {}},
        {"orvi_common", "common", {}},
        {"orvi_kit", "platform/kit", {}},
        {"orvi_forms", "platform/forms", {}},
        {"orvi_sky", "platform/grabbers/sky", {}},
        {"orvi_s2255", "platform/grabbers/s2255", {}},
        {"orvi_capture", "lib/capture", {}},
        {"orvi_calibration", "lib/calibration", {}},
        {"orvi_grab2255", "capture/grab2255", {}},
        {"orvi_grabusb", "capture/grabusb", {}},
        {"orvi_station_maker", "tests/support/station", {}},
    };
    // orvi_s2255 and orvi_sky share the unit platform/grabbers and so count as one folder;
    // orvi_station_maker is under tests/ and may link anything, while no other library may link
    // it.
    const struct {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"orvi_common", "orvi_base", true},
        {"orvi_common", "orvi_kit", false},  // upward
        {"orvi_s2255", "orvi_sky", true},    // one layer folder
        {"orvi_forms", "orvi_sky", false},   // side by side
        {"orvi_capture", "orvi_forms", true},
        {"orvi_capture", "orvi_calibration", false},
        {"orvi_grab2255", "orvi_capture", true},
        {"orvi_grab2255", "orvi_grabusb", false},  // another program's
        {"orvi_station_maker", "orvi_grab2255", true},
        {"orvi_capture", "orvi_station_maker", false},  // test code
        {"orvi_common", "Qt6::Widgets", true},          // not a suite library
    };
    const LayerMap map = MadeUpMap();
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one case's link out of the next.
        std::vector<Library> linked = libraries;
        // Every case's from name is in the list above, which the unchecked dereference relies on.
        std::find_if(linked.begin(), linked.end(), [&](const Library& l) { return l.name == c.from; })->linked = {c.to};
        EXPECT_EQ(map.LinkRefusals(linked).empty(), c.allowed) << c.from << " -> " << c.to;
    }
    // With only two libraries the single message shows each side as name (folder) and names the
    // unit folders in the closing parenthesis.
    EXPECT_EQ(map.LinkRefusals({{"orvi_common", "common", {"orvi_kit"}}, {"orvi_kit", "platform/kit", {}}}),
              std::vector<std::string>{"orvi_common (common) links orvi_kit (platform/kit) of a higher layer (platform/kit "
                                       "above common)"});
}

TEST(SourceTree, QuotedIncludesAreFoundFromTheRootOrBesideTheFileAndDanglingOnesNamed) {
    TempFolder root;
    WriteAll(root.Path() / "base/clock.h", "");
    WriteAll(root.Path() / "common/ff/ff_header.h", "");
    WriteAll(root.Path() / "common/ff/ff_file.cpp",
             "#include \"base/clock.h\"\n"
             "#include \"ff_header.h\"\n"
             "#include <vector>\n"
             "#include \"base/gone.h\"\n"
             "  #  include \"common/ff/missing.h\"  // spaced\n"
             "#include \"../ff/ff_header.h\"\n");
    const struct {
        int line;
        const char* named;
        const char* resolved;
    } expected[] = {
        {1, "base/clock.h", "base/clock.h"},
        {2, "ff_header.h", "common/ff/ff_header.h"},
        {4, "base/gone.h", ""},
        {5, "common/ff/missing.h", ""},
        {6, "../ff/ff_header.h", "common/ff/ff_header.h"},
    };
    const std::vector<layering::Include> found = layering::QuotedIncludes(root.Path(), "common/ff/ff_file.cpp");
    ASSERT_EQ(found.size(), std::size(expected));
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].line, expected[i].line);
        EXPECT_EQ(found[i].named, expected[i].named);
        EXPECT_EQ(found[i].resolved, expected[i].resolved) << found[i].named;
    }
    EXPECT_EQ(layering::DanglingIncludeText("common/ff/ff_file.cpp", found[2]),
              "common/ff/ff_file.cpp:4 includes \"base/gone.h\", which names no file");
    EXPECT_EQ(layering::DanglingIncludeText("common/ff/ff_file.cpp", found[0]), "");
}

TEST(SourceTree, ProgramsAreTheLeafFoldersHoldingAMainCpp) {
    TempFolder root;
    // Only capture/grab2255 and controller are expected. A tests sub-folder does not stop grab2255
    // from being a leaf, lib/capture holds frame/ and so is no leaf, tools/skycal has no main.cpp,
    // and folders under build/ or hidden folders are not counted.
    for (const char* file : {"capture/grab2255/main.cpp", "capture/grab2255/tests/run_test.cpp", "controller/main.cpp",
                             "lib/capture/main.cpp", "lib/capture/frame/frame.cpp", "tools/skycal/sky_cal.cpp",
                             "build/release/main.cpp", ".hidden/main.cpp"})
        WriteAll(root.Path() / file, "");
    std::vector<std::string> programs = layering::ProgramFolders(root.Path());
    // Sorted so that the comparison does not depend on the order in which the folders come back.
    std::sort(programs.begin(), programs.end());
    EXPECT_EQ(programs, (std::vector<std::string>{"capture/grab2255", "controller"}));
}

TEST(SourceTree, TheLibraryMapIsReadLineByLine) {
    TempFolder root;
    // One library per line: the name, then the folder, then the names it links, separated by
    // spaces.
    WriteAll(root.File("map.txt"), "orvi_base base\norvi_sky platform/grabbers/sky orvi_common orvi_base\n");
    const std::vector<Library> libraries = layering::ReadLibraryMap(root.File("map.txt"));
    ASSERT_EQ(libraries.size(), 2u);
    EXPECT_EQ(libraries[0].name, "orvi_base");
    EXPECT_TRUE(libraries[0].linked.empty());
    EXPECT_EQ(libraries[1].folder, "platform/grabbers/sky");
    EXPECT_EQ(libraries[1].linked, (std::vector<std::string>{"orvi_common", "orvi_base"}));

    // A line with a name but no folder, and a file that does not exist, are both expected to throw
    // std::runtime_error.
    WriteAll(root.File("bad.txt"), "orvi_base\n");
    EXPECT_THROW(layering::ReadLibraryMap(root.File("bad.txt")), std::runtime_error);
    EXPECT_THROW(layering::ReadLibraryMap(root.File("none.txt")), std::runtime_error);
}
