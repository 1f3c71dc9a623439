// The capture programs' exit texts say what each program means by its code: the station's old
// texts where the programs still mean them, the capture frame's cause where they mean that.
#include <gtest/gtest.h>

#include "lib/station/capture_exit_texts.h"

namespace {

using station::CaptureExitTable;
using station::CaptureTableText;

TEST(CaptureExitTexts, EachTableSaysWhatItsProgramsMean) {
    const struct {
        CaptureExitTable table;
        int code;
        const char* text;
    } cases[] = {
        // grab2255: its frame's causes, not the old table's thread time-outs and thread starts.
        {CaptureExitTable::S2255, 1, "Capture failed: settings or FF file write error"},
        {CaptureExitTable::S2255, 2, "Capture failed: camera missing from CameraSites.txt"},
        {CaptureExitTable::S2255, 10, "Capture failed: memory not allocated"},
        {CaptureExitTable::S2255, 11, "Capture failed: detection subset file missing"},
        {CaptureExitTable::S2255, 20, "Capture failed: thread event not created"},
        {CaptureExitTable::S2255, 22, "Capture failed: log file cannot be opened"},
        {CaptureExitTable::S2255, 76, "Capture ended early: stopped by a signal"},
        {CaptureExitTable::S2255, 80, "Capture failed: FF files or logs not archived (see the capture log)"},
        // ... and the old texts it still means, or that no code of it contradicts.
        {CaptureExitTable::S2255, 0, "Normal completion"},
        {CaptureExitTable::S2255, 18, "Memory not allocated for working arrays"},
        {CaptureExitTable::S2255, 19, "Critical sections not initialized"},
        {CaptureExitTable::S2255, 23, "Capture 2 thread could not begin"},
        {CaptureExitTable::S2255, 39, "No video capture devices (Sensoray 2255) found"},
        {CaptureExitTable::S2255, 41, "Unable to set up video capture channel 0"},
        {CaptureExitTable::S2255, 45, "Twilight calculation error for very high latitudes"},
        // The dongle program and the Sensoray 812 and 817 programs.
        {CaptureExitTable::Usb, 10, "Memory not allocated for working arrays"},
        {CaptureExitTable::Usb, 11, "Capture failed: detection subset file missing"},
        {CaptureExitTable::Usb, 20, "Capture failed: thread event not created"},
        {CaptureExitTable::Usb, 22, "Could not open output log file"},
        {CaptureExitTable::Usb, 23, "No video Digitizer Device found"},
        {CaptureExitTable::Usb, 76, "Capture ended early: stopped by a signal"},
        {CaptureExitTable::Sensoray, 1, "Capture failed: settings or FF file write error"},
        {CaptureExitTable::Sensoray, 23, ""},
        {CaptureExitTable::Sensoray, 27, "Twilight calculation error for very high latitudes"},
        {CaptureExitTable::Sensoray, 80, "Capture failed: FF files or logs not archived (see the capture log)"},
        // A code of no program, a signal's.
        {CaptureExitTable::Sensoray, 99, ""},
        {CaptureExitTable::S2255, 137, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureTableText(c.table, c.code), c.text) << static_cast<int>(c.table) << " " << c.code;
    }
    EXPECT_EQ(station::NumberedExitText(CaptureExitTable::S2255, 76, CaptureTableText(CaptureExitTable::S2255, 76)),
              "Error76 - Capture ended early: stopped by a signal");
    EXPECT_EQ(station::NumberedExitText(CaptureExitTable::S2255, 1, CaptureTableText(CaptureExitTable::S2255, 1)),
              "Error 1 - Capture failed: settings or FF file write error");
}

}  // namespace
