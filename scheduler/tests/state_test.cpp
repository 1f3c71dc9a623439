/*
 * Pins SchedulerState's starting values, what BeginNightRun resets and what it keeps,
 * MailJob::Clear, and the path helpers ArchivedSessionPath and SessionNameOf. BeginNightRun hands
 * back a NightRun whose fields start at zero or empty, while program-wide members such as notes
 * keep their contents.
 */
#include <gtest/gtest.h>

#include "scheduler/state.h"

// The exact defaults are fixed here, so a change to any start value of SchedulerState shows up in
// this test.
TEST(SchedulerState, StartValues) {
    scheduler::SchedulerState state;
    EXPECT_TRUE(state.busy);
    EXPECT_FALSE(state.powered);
    EXPECT_FALSE(state.powerEnabled);
    EXPECT_EQ(state.stationCamera, -99);
    EXPECT_TRUE(state.notes.empty());
    EXPECT_TRUE(state.mail.subject.empty());
}

// Fills every NightRun field the night sets and adds a note to the state, then begins a new run:
// each field checked comes back zero or empty, and the note survives.
TEST(SchedulerState, EveryNightRunStartsAfresh) {
    scheduler::SchedulerState state;
    scheduler::NightRun& first = state.BeginNightRun();
    first.archiveFlag = 2;
    first.processes = 3;
    first.sunAngle = -12;
    first.capturedSession = "/st/ORVI/CapturedFiles/2024_12_10_22_00_00";
    first.sessionCameras = {101, 102};
    state.notes.push_back("22:00:00 : camera_on.bat exitcode : 0");
    scheduler::NightRun& second = state.BeginNightRun();
    EXPECT_EQ(second.archiveFlag, 0);
    EXPECT_EQ(second.processes, 0);
    EXPECT_EQ(second.sunAngle, 0.0L);
    EXPECT_TRUE(second.capturedSession.empty());
    EXPECT_TRUE(second.sessionCameras.empty());
    EXPECT_EQ(state.notes.size(), 1u);  // program-wide values stay
}

TEST(SchedulerState, MailJobClears) {
    // The braces fill subject, body, recipients and attachments in that order; Clear must empty
    // all four.
    scheduler::MailJob job{"Orvi 101 Disk Full", {"a"}, {"x@y"}, {"f"}};
    job.Clear();
    EXPECT_TRUE(job.subject.empty());
    EXPECT_TRUE(job.body.empty() && job.recipients.empty() && job.attachments.empty());
}

// ArchivedSessionPath replaces only the CapturedFiles folder directly under the station with
// ArchivedFiles. The match ignores case, since capturedfiles is replaced too. The station may be
// given with or without its trailing slash.
TEST(SchedulerState, SessionPathsAndNames) {
    // Only the folder below the station is renamed; the same word above it or in a session's
    // name stays.
    EXPECT_EQ(scheduler::ArchivedSessionPath("/st/ORVI/", "/st/ORVI/capturedfiles/S/CAPTUREDFILES_x"),
              "/st/ORVI/ArchivedFiles/S/CAPTUREDFILES_x");
    EXPECT_EQ(scheduler::ArchivedSessionPath("/CapturedFiles/ORVI/", "/CapturedFiles/ORVI/CapturedFiles/2024_12_10"),
              "/CapturedFiles/ORVI/ArchivedFiles/2024_12_10");
    // The session path may be CapturedFiles itself with nothing below it.
    EXPECT_EQ(scheduler::ArchivedSessionPath("/st/ORVI", "/st/ORVI/CapturedFiles"), "/st/ORVI/ArchivedFiles");
    // Not below the station's CapturedFiles: unchanged.
    EXPECT_EQ(scheduler::ArchivedSessionPath("/st/ORVI/", "/other/CapturedFiles/S"), "/other/CapturedFiles/S");
    // The word must be a whole path part: CapturedFilesOld is left as it is.
    EXPECT_EQ(scheduler::ArchivedSessionPath("/st/ORVI/", "/st/ORVI/CapturedFilesOld/S"), "/st/ORVI/CapturedFilesOld/S");
    // SessionNameOf returns the last path part, dropping a trailing slash; a bare name comes back
    // unchanged.
    EXPECT_EQ(scheduler::SessionNameOf("/st/ORVI/CapturedFiles/2024_12_10_22_00_00/"),
              "2024_12_10_22_00_00");
    EXPECT_EQ(scheduler::SessionNameOf("2024_12_10_22_00_00"), "2024_12_10_22_00_00");
}
