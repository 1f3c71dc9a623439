// The pure parts of the pipeline's handlers: name times, exit-code texts, the capture command
// lines, the no-detections file and the extra FF masks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "controller/capture_arguments.h"
#include "controller/exit_texts.h"
#include "controller/extra_ff_patterns.h"
#include "controller/name_times.h"
#include "controller/no_detections_file.h"
#include "controller/session_paths.h"
#include "lib/station/detector_exit_texts.h"

namespace orvigui {
namespace {

TEST(NameTimes, CalLinesAndFFNamesGiveTheirTimes) {
    EXPECT_EQ(CivilText(CalLineTime("CAL_001001_20190423_010203_000.txt", false)), "2019/04/23 01:02:03");
    EXPECT_EQ(CivilText(CalLineTime("CAL001_20190423_010203_000.txt", true)), "2019/04/23 01:02:03");
    EXPECT_EQ(CivilText(FFNameTime("FF_001001_20190422_220112_000_0000000.bin")), "2019/04/22 22:01:12");
    EXPECT_EQ(FFDateString("FF_001001_20190422_220112_000_0000000.bin"), "22/04/2019 22:01:12");
    EXPECT_THROW(CalLineTime("CAL_001001_2019x423_010203_000.txt", false), std::runtime_error);
    EXPECT_THROW(FFNameTime("FF_1.bin"), std::runtime_error);
    // Only a whole FF name gives a time: one with digits in the right places but more after is none.
    EXPECT_THROW(FFNameTime("FF_001001_20190422_220112_000_0000000 - Copy.bin"), std::runtime_error);
    EXPECT_THROW(FFNameTime("FF_001001_20191322_220112_000_0000000.bin"), std::runtime_error);
    EXPECT_EQ(FFDateString("FF_001001_20191322_220112_000_0000000.bin"), "");
    EXPECT_LT(FFNameTime("FF_001001_20190422_235959_000_0000000.bin"),
              CalLineTime("CAL_001001_20190423_000000_000.txt", false));
}

TEST(NameTimes, ShortestDecimals) {
    EXPECT_EQ(ShortestDecimal(2.0), "2");
    EXPECT_EQ(ShortestDecimal(1.5), "1.5");
    EXPECT_EQ(ShortestDecimal(0.1), "0.1");
    EXPECT_EQ(ShortestDecimal(-6.0), "-6");
}

TEST(ExitTexts, DetectorCodes) {
    EXPECT_EQ(station::DetectorExitText(0), " Normal completion");
    EXPECT_EQ(station::DetectorExitText(27), " Twilight calculation error for very high latitudes");
    EXPECT_EQ(station::DetectorExitText(5), "");
}

TEST(ExitTexts, CaptureCodesByProgram) {
    struct Case {
        const char* program;
        int code;
        const char* text;
    } cases[] = {
        {"grab2255.exe", 43, "Error43 - Unable to set up video capture channel 2"},
        {"grab2255.exe", 46, "Error 46"},
        {"grab2255.exe", 72, "Error72 - Capture ended early: disk full"},
        {"grab812.exe", 44, "Error 44"},
        {"grab812.exe", 10, "Error10 - Memory not allocated for working arrays"},
        {"grab817", 27, "Error27 - Twilight calculation error for very high latitudes"},
        {"grabusb.exe", 10, "Error 10 - Memory not allocated for working arrays"},
        {"grabusb.exe", 23, "Error 23 - No video Digitizer Device found"},
        {"grabusb.exe", 30, "Error 30"},
        {"mycapture.exe", 3, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureExitText(CaptureKindOf(c.program), c.code), c.text) << c.program << " " << c.code;
    }
}

TEST(CaptureArguments, TheTableOfEveryProgram) {
    CaptureSettings s;
    s.archiveFlag = 1;
    s.processes = 3;
    s.cameraList = "001001 001002";
    s.firstCamera = "000301";
    struct Case {
        const char* program;
        const char* arguments;
        const char* viewer;
        const char* viewerArguments;
    } cases[] = {
        {"grab812.exe", "Sensoray812_config.txt  1 000301 3 -6 C:", "scope812.exe", "Sensoray812_config.txt"},
        {"grab812", "Sensoray812_config.txt  1 000301 3 -6 C:", "scope812.exe", "Sensoray812_config.txt"},
        {"grab2255.exe", "1 001001 001002 3 -6 C:", "scope2255.exe", ""},
        {"grabusb.exe", "1 3 -6 C:", "scopeusb.exe", ""},
        {"grab817.exe", "000301 3 -6 C:", "scope817.exe", ""},
        {"other.exe", "", "other.exe", ""},
    };
    for (const Case& c : cases) {
        s.program = c.program;
        EXPECT_EQ(CaptureArguments(s, "-6", BaseFolder("C:/ORVI")), c.arguments) << c.program;
        EXPECT_EQ(ViewerOf(c.program).program, c.viewer);
        EXPECT_EQ(ViewerOf(c.program).arguments, c.viewerArguments);
    }
    EXPECT_EQ(BaseFolder("/srv/station/ORVI"), "/srv/station");
}

TEST(NoDetectionsFile, SevenLinesByteForByte) {
    os::LocalTime t;
    t.year = 2019;
    t.month = 4;
    t.day = 23;
    t.hour = 7;
    t.minute = 5;
    t.second = 9;
    t.dayOfWeek = 2;
    const std::string rule(53, '-');
    EXPECT_EQ(NoDetectionsText(t, "/st/ORVI/ConfirmedFiles/2019_04_22_22_01_12", "/st/ORVI/Cal/"),
              "Meteor Count = 00000\r\n" + rule + "\r\nCreated by OrviGUI on Tue Apr 23 07:05:09 2019\r\n" + rule +
                  "\r\nFF  folder = /st/ORVI/ConfirmedFiles/2019_04_22_22_01_12\r\nCAL folder = /st/ORVI/Cal/\r\n" +
                  rule + "\r\n");
}

// The extra FF masks follow the zone's rules at each time of the session's night.
TEST(ExtraFFPatterns, LocalTimesOfTheSessionsNightInUT) {
    const char* old = std::getenv("TZ");
    const std::string saved = old != nullptr ? old : "";
    struct Case {
        const char* zone;
        const char* session;
        std::vector<std::string> patterns;
    } cases[] = {
        {"UTC-1", "2019_01_22_22_01_12", {"_22000?_", "_23000?_", "_00000?_"}},  // UTC+1, no summer time
        {"Europe/Berlin", "2019_07_22_21_01_12", {"_21000?_", "_22000?_", "_23000?_"}},  // summer time
        {"Europe/Berlin", "2019_07_23_01_30_00", {"_21000?_", "_22000?_", "_23000?_"}},  // a morning start
        {"UTC", "2019_12_31_20_00_00", {"_23000?_", "_00000?_", "_01000?_"}},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(ExtraFFPatterns(c.session), c.patterns) << c.zone << " " << c.session;
    }
    EXPECT_TRUE(ExtraFFPatterns("no_date").empty());
    if (old != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(SessionPaths, ReplaceIgnoringCase) {
    EXPECT_EQ(ReplaceAllIgnoringCase("/a/capturedfiles/CapturedFiles/x", "CapturedFiles", "ArchivedFiles"),
              "/a/ArchivedFiles/ArchivedFiles/x");
    EXPECT_EQ(ReplaceAllIgnoringCase("a.TXT.txt", ".txt", "C.txt"), "aC.txtC.txt");
    EXPECT_EQ(AfterLastSlash("/a/b/c"), "c");
    EXPECT_EQ(AfterLastSlash("c"), "c");
}

}  // namespace
}  // namespace orvigui
