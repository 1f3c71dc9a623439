#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/clock.h"
#include "base/console.h"
#include "base/disk.h"
#include "base/events.h"
#include "base/stop_signals.h"
#include "base/files.h"
#include "base/process.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using test_support::ReadAll;

namespace {

}  // namespace

TEST(Process, ReportsExitCodesByPollAndWait) {
    os::Process ok, failing, sleeper;
    ASSERT_TRUE(ok.Start("/bin/true", {}));
    EXPECT_EQ(ok.Wait(os::kInfinite), 0);
    ASSERT_TRUE(failing.Start("/bin/false", {}));
    EXPECT_EQ(failing.Wait(10000), 1);
    ASSERT_TRUE(sleeper.Start("/bin/sleep", {"30"}));
    EXPECT_FALSE(sleeper.Poll());
    EXPECT_FALSE(sleeper.Wait(50));
    sleeper.Kill();
    EXPECT_EQ(sleeper.Poll(), 128 + 9);
}

// Ending a child in order: a child that ends on the request ends with it; one that ignores it is
// ended after the grace time; neither is waited for without bound.
TEST(Process, TerminateAsksFirstThenEndsWithinItsBound) {
    test_support::TempFolder folder;
    const std::string ready = folder.File("ready");
    struct Case {
        std::string script;  // says when it is ready for the request
        int code;
    } cases[] = {{": > \"$0\"; exec sleep 30", 128 + SIGTERM},
                 {"trap '' TERM; : > \"$0\"; while :; do sleep 1; done", 128 + SIGKILL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fs::remove(ready);
        os::Process child;
        ASSERT_TRUE(child.Start("/bin/sh", {"-c", c.script, ready}));
        ASSERT_TRUE(test_support::WaitUntil([&] { return fs::exists(ready); }));
        EXPECT_TRUE(child.Terminate(300, 60000));
        EXPECT_EQ(child.Poll(), c.code);
    }
}

TEST(Process, AMissingProgramIsAFailedStartNotAChild) {
    os::Process p;
    std::string error;
    EXPECT_FALSE(p.Start("/nonexistent/spotter", {"a"}, {}, &error));
    EXPECT_NE(error.find("spotter"), std::string::npos);
    EXPECT_EQ(os::RunAndWait("/nonexistent/spotter", {}), -1);
}

TEST(Process, ChildGetsIdlePriorityNullStreamsAndNoInheritedDescriptors) {
    test_support::TempFolder folder;
    fs::path dir = folder.Path();
    int leaked = open((dir / "leak.txt").c_str(), O_CREAT | O_WRONLY, 0644);  // no close-on-exec
    ASSERT_GE(leaked, 3);
    unsetenv("ORVI_IDLE_PRIORITY");  // the test runs keep children at normal priority
    os::ProcessOptions options;
    options.idlePriority = true;
    options.stdoutPath = (dir / "stat.txt").string();
    // The parent makes the child idle once it runs: the child waits for it (the scheduling
    // policy, field 41 of its stat line, becoming 5; at most about a minute), then a program it starts shows both values.
    ASSERT_EQ(os::RunAndWait("/bin/sh",
                             {"-c", "i=0; while [ \"$(cut -d' ' -f41 /proc/$$/stat)\" != 5 ] && [ $i -lt 6000 ];"
                                    " do sleep 0.01; i=$((i+1)); done; exec cat /proc/self/stat"},
                             options),
              0);
    options.stdoutPath = (dir / "fds.txt").string();
    ASSERT_EQ(os::RunAndWait("/bin/ls", {"/proc/self/fd"}, options), 0);
    options.stdoutPath = (dir / "stdin.txt").string();
    ASSERT_EQ(os::RunAndWait("/bin/readlink", {"/proc/self/fd/0"}, options), 0);
    close(leaked);

    // /proc/self/stat: field 19 is the nice value, field 41 the scheduling policy (5 = idle).
    std::string stat = ReadAll(dir / "stat.txt");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    ASSERT_GT(f.size(), 38u);
    EXPECT_EQ(f[19 - 3], "19");
    EXPECT_EQ(f[41 - 3], "5");

    std::istringstream fds(ReadAll(dir / "fds.txt"));
    for (std::string fd; fds >> fd;) EXPECT_LE(std::stoi(fd), 3) << "inherited descriptor " << fd;
    EXPECT_EQ(ReadAll(dir / "stdin.txt"), "/dev/null\n");
}

TEST(ConsoleKeys, ReadsCtrlPAndEnterFromAPipe) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    os::ConsoleKeys keys(p[0]);
    EXPECT_FALSE(keys.IsTerminal());
    EXPECT_FALSE(keys.ReadKey());
    const char text[] = "\x10x\r\n\n";
    ASSERT_EQ(write(p[1], text, 5), 5);
    EXPECT_EQ(keys.ReadKey(), os::kKeyCtrlP);
    EXPECT_EQ(keys.ReadKey(), 'x');
    EXPECT_EQ(keys.ReadKey(), os::kKeyEnter);  // CR LF is one ENTER
    EXPECT_EQ(keys.WaitKey(1000), os::kKeyEnter);
    EXPECT_FALSE(keys.Ended());
    close(p[1]);
    EXPECT_FALSE(keys.WaitKey(1000));
    EXPECT_TRUE(keys.Ended());
    close(p[0]);
}

TEST(Prompt, AnswersFromAPipeAndFailsAtOnceWithoutOne) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "12\r\n", 4), 4);
    EXPECT_EQ(os::PromptLine(" Enter: ", p[0]), "12");
    double start = os::ClockSeconds();
    EXPECT_FALSE(os::PromptLine(" Enter: ", p[0]));  // nothing waiting: no hang
    EXPECT_LT(os::ClockSeconds() - start, 1.0);
    close(p[1]);
    EXPECT_FALSE(os::PromptLine(" Enter: ", p[0]));
    close(p[0]);
}

// An answer longer than any folder or number is cut at the limit; the next line is read whole.
TEST(Prompt, LongAnswersAreCutAtTheLimit) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Three times the limit and the next line fit the pipe's buffer: all is there before the read.
    std::string text(os::kPromptLineLimit * 3, 'a');
    text += "\nnext\n";
    ASSERT_EQ(write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    std::optional<std::string> first = os::PromptLine(" Enter: ", p[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), os::kPromptLineLimit);
    EXPECT_EQ(os::PromptLine(" Enter: ", p[0]), "next");
    close(p[1]);
    close(p[0]);
}

TEST(Disk, MeasuresFreeSpaceAndHonoursTheOverride) {
    os::DiskSpace space;
    ASSERT_TRUE(os::FreeDiskSpace(fs::temp_directory_path().string(), &space));
    EXPECT_GT(space.FreeBytes(), 0);
    os::SetFreeDiskOverride(123456789);
    ASSERT_TRUE(os::FreeDiskSpace("/nonexistent/", &space));
    EXPECT_EQ(space.FreeBytes(), 123456789);
    os::SetFreeDiskOverride(std::nullopt);
    EXPECT_FALSE(os::FreeDiskSpace("/nonexistent/", &space));
}

TEST(Files, CopyMoveAndMakeFolders) {
    test_support::TempFolder folder;
    fs::path dir = folder.Path();
    std::string nested = (dir / "a" / "b").string() + "/";
    ASSERT_TRUE(os::MakeFolders(nested));
    EXPECT_TRUE(os::FolderExists(nested));
    std::string src = (dir / "x.bin").string();
    { std::ofstream(src) << "payload"; }
    ASSERT_TRUE(os::CopyFile(src, nested + "x.bin"));
    EXPECT_EQ(ReadAll(nested + "x.bin"), "payload");
    EXPECT_TRUE(os::FileExists(src));
    ASSERT_TRUE(os::MoveFile(src, nested + "y.bin"));
    EXPECT_FALSE(os::FileExists(src));
    EXPECT_EQ(ReadAll(nested + "y.bin"), "payload");
    std::string error;
    EXPECT_FALSE(os::CopyFile(src, nested + "z.bin", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(os::ProgramFolder().back(), '/');
}

// The hidden temporary a copy or a whole-file write leaves when its program is killed, told from
// every other name.
TEST(Files, AnUnfinishedCopyNamesTheFileItWasToBecome) {
    const struct {
        const char* entry;
        const char* target;
    } cases[] = {
        {".FF_000101_20240101_200000_000_0000256.bin.a1B2c3.tmp", "FF_000101_20240101_200000_000_0000256.bin"},
        {".CaptureStats.log.Zz9yX8.tmp", "CaptureStats.log"},
        {"..x.000000.tmp", ".x"},
        {".FF_000101.bin.tmp", ""},        // no six-character part
        {".FF_000101.bin.a1-2c3.tmp", ""}, // not what mkostemps fills in
        {"FF_000101.bin.a1B2c3.tmp", ""},  // not hidden
        {".a1B2c3.tmp", ""},               // no name
        {".notes.txt", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(os::UnfinishedCopyTarget(c.entry), c.target) << c.entry;
}

// A stop request is kept as a flag, the first one wins, and the program lives on to stop in order.
TEST(StopSignals, AreCaughtAndTheFirstIsKept) {
    os::CatchStopSignals();
    os::ClearStopSignal();
    EXPECT_EQ(os::StopSignal(), 0);
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    EXPECT_EQ(os::StopSignal(), SIGHUP);
    EXPECT_STREQ(os::StopSignalName(os::StopSignal()), "SIGHUP");
    os::ClearStopSignal();
    std::raise(SIGINT);
    EXPECT_EQ(os::StopSignal(), SIGINT);
    os::ClearStopSignal();
}
