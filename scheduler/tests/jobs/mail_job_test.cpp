/*
 * Tests for how the scheduler hands mails to an external sender and how it keeps the mails it
 * could not hand over. FormatMailJob turns a job into the text of Mail.tmp, and Button1Click
 * writes that text, logs it and starts the sender. The fixture shares one SchedulerState between
 * tests, built from an ini file, a log and a sped-up clock. The kept-mail tests write jobs into a
 * fixed-size per-board file, then load and send them the way the next night's start-up does. The
 * delivery tests carry the mail through a local SMTP server.
 */
#include "scheduler/mail_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "lib/station/log.h"
#include "base/clock.h"
#include "scheduler/date_time.h"
#include "scheduler/kept_mails.h"
#include "tests/servers/local_servers.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using test_support::ReadAll;
using test_support::WriteAll;

namespace {

// Serves as both the test SMTP server's password and the secrets file's value, so the delivery
// test can search every station file and raw message for it.
const char kMailPassword[] = "mail-Secret-4711";

// The job text is the log path, the recipients joined by ';', the existing attachments joined by
// ';', the subject and each body line, each followed by CRLF.
TEST(MailJobText, LinesAsTheSenderReadsThem) {
    test_support::TempFolder temp;
    const std::string present = temp / "Thumbnails000123_20241202_180000.bmp";
    const std::string alsoPresent = temp / "AutoCalUpdate.log";
    WriteAll(present, "bmp");
    WriteAll(alsoPresent, "log");
    const std::string missing = temp / "gone.bmp";
    struct Case {
        const char* name;
        scheduler::MailJob job;
        std::string expected;
        // How many attachments FormatMailJob kept, which is only those that exist on disk (two of
        // three in the first case).
        size_t attachmentsLogged;
    };
    const std::vector<Case> cases = {
        {"two recipients, a missing attachment left out",
         {"Orvi FailedCalibration 000123 2024_12_02_18_00_00",
          {"Camera 000123 did not calibrate on 2024_12_02_18_00_00. ", "-----", "bye"},
          {"a@example.org", "b@example.org"},
          {present, missing, alsoPresent}},
         "/st/logs/DuskwatchGUI.log\r\na@example.org;b@example.org\r\n" + present + ";" + alsoPresent +
             "\r\nOrvi FailedCalibration 000123 2024_12_02_18_00_00\r\n"
             "Camera 000123 did not calibrate on 2024_12_02_18_00_00. \r\n-----\r\nbye\r\n",
         2},
        {"no recipients", {"S", {"b"}, {}, {present}}, "/st/logs/DuskwatchGUI.log\r\n\r\n" + present + "\r\nS\r\nb\r\n", 1},
        {"no attachments", {"S", {"b1", "b2"}, {"a@example.org"}, {}},
         "/st/logs/DuskwatchGUI.log\r\na@example.org\r\n\r\nS\r\nb1\r\nb2\r\n", 0},
        {"only missing attachments", {"S", {}, {"a@example.org"}, {missing}},
         "/st/logs/DuskwatchGUI.log\r\na@example.org\r\n\r\nS\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log path passed here becomes the job's first line, which tells the sender where to
        // log.
        scheduler::MailJobText text = scheduler::FormatMailJob("/st/logs/DuskwatchGUI.log", c.job);
        EXPECT_EQ(text.text, c.expected);
        EXPECT_EQ(text.attachments.size(), c.attachmentsLogged);
    }
}

// A station with a log, the scheduler's clock sped up so that the mail's pause is short, and
// the sendout stand-in found beside the test program.
class MailJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is sped up so the pause between mails passes quickly, and TearDown sets the
        // factor back to 1.0.
        os::ConfigureClock(0.0, 20.0);
        ::unsetenv("ORVI_SENDOUT_EXITCODE");
        ::unsetenv("ORVI_SENDOUT_SLEEPMS");
        ::unsetenv("ORVI_SMTP_PASSWORD");
        // The folder ends with a slash, so Station() can append file names directly.
        state.stationFolder = temp.Folder() + "ORVI/";
        fs::create_directories(state.stationFolder + "logs");
        // The log name must be set before the file is created, and Log() reads the file by that
        // name.
        station::SetLogFileName(state.stationFolder + "logs/DuskwatchGUI20241202170000.log");
        station::CreateLogFile();
        // Address4 comes before Address1 here, and Mail.tmp lists four@ before one@, so recipients
        // follow their order in the file, not their numbers.
        WriteAll(Station("OrviGUI.ini"), "IdMessage1.Recipients.Address4=four@example.org\r\n"
                                        "IdMessage1.Recipients.Address1=one@example.org\r\n");
        state.mail.subject = "Orvi 000123 Disk Full";
        state.mail.body = {"Orvi 000123 There is not enough diskspace", scheduler::kMailRule,
                           scheduler::kMailAutomatedLine};
        // Recipients are read once, here; tests that later rewrite OrviGUI.ini change the
        // notification switch, which is read on each click, but not state.mail.recipients.
        state.mail.recipients = scheduler::MailRecipients(Station("OrviGUI.ini"));
    }
    void TearDown() override {
        // Reaps any senders a test left running, with a generous bound, before the log name is
        // cleared and the clock restored.
        scheduler::ReapMailSenders(60000.0);
        station::SetLogFileName("");
        os::ConfigureClock(0.0, 1.0);
    }

    std::string Station(const std::string& leaf) const { return state.stationFolder + leaf; }
    std::string Log() const { return ReadAll(station::LogFileName()); }
    std::string Calls() const { return ReadAll(Station("sendout_calls.txt")); }
    // True only when exactly `calls` sender runs were recorded and ReapMailSenders reports none
    // left, so tests can wait for this with WaitUntil.
    bool SenderDone(int calls) const {
        return test_support::CountOf(Calls(), "sendout args=0") == calls && scheduler::ReapMailSenders();
    }

    test_support::TempFolder temp;
    scheduler::SchedulerState state;
};

TEST_F(MailJobTest, WritesTheJobLogsItAndStartsTheSender) {
    ::setenv("ORVI_SENDOUT_EXITCODE", "0", 1);  // the sender records its call and ends
    WriteAll(Station("thumb.bmp"), "bmp");
    // missing.bmp is dropped from Mail.tmp and the log; thumb.bmp, second in this list, is logged
    // as MailAttachments[1.
    state.mail.attachments = {Station("missing.bmp"), Station("thumb.bmp")};
    scheduler::Button1Click(state);
    // The body's last two lines come from kMailRule and kMailAutomatedLine.
    EXPECT_EQ(ReadAll(Station("Mail.tmp")),
              station::LogFileName() + "\r\nfour@example.org;one@example.org\r\n" + Station("thumb.bmp") +
                  "\r\nOrvi 000123 Disk Full\r\nOrvi 000123 There is not enough diskspace\r\n"
                  "---------------------------------------\r\nThis is an automated mail, do not respond.\r\n");
    const std::string log = Log();
    for (const std::string& line :
         {std::string("-----------Email Button1Click----------------"), std::string("Mailto[0 : four@example.org"),
          std::string("Mailto[1 : one@example.org"), "MailAttachments[1 : " + Station("thumb.bmp")}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("missing.bmp"), std::string::npos);
    // Waiting for the sender to finish makes the check for leftover files below final.
    EXPECT_TRUE(test_support::WaitUntil([&] { return SenderDone(1); })) << Calls();
    // No temporary file is left beside the job.
    int others = 0;
    for (const auto& entry : fs::directory_iterator(state.stationFolder)) {
        // rfind with position 0 is a prefix test; a Mail.tmp.* leftover would mean the job's
        // temporary file was never renamed or removed.
        if (entry.path().filename().string().rfind("Mail.tmp.", 0) == 0) ++others;
    }
    EXPECT_EQ(others, 0);
}

// The cases show that the last emailnotification line wins, that LF line endings count, and that
// "false " with a trailing space does not stop mail.
TEST_F(MailJobTest, EmailNotificationFalseStopsEveryMail) {
    ::setenv("ORVI_SENDOUT_EXITCODE", "0", 1);
    struct Case {
        const char* ini;
        bool sent;
    };
    for (const Case& c : {Case{"emailnotification=true\r\nemailnotification=false\r\n", false},
                          Case{"emailnotification=false\n", false},
                          Case{"emailnotification=false\r\nemailnotification=true\r\n", true},
                          Case{"emailnotification=false \r\n", true},
                          Case{"other=1\r\n", true}}) {
        SCOPED_TRACE(c.ini);
        // Clears the previous case's job and call record so the checks below see only this case.
        fs::remove(Station("Mail.tmp"));
        fs::remove(Station("sendout_calls.txt"));
        WriteAll(Station("OrviGUI.ini"), c.ini);
        scheduler::Button1Click(state);
        // Mail.tmp is written only when the mail goes out; when it is stopped, no sender is
        // started either.
        EXPECT_EQ(fs::exists(Station("Mail.tmp")), c.sent);
        if (c.sent) EXPECT_TRUE(test_support::WaitUntil([&] { return SenderDone(1); }));
        else EXPECT_FALSE(fs::exists(Station("sendout_calls.txt")));
    }
}

// The mail sender is given the mail password of the scheduler's environment, which it sends
// with, and never the FTP password.
TEST_F(MailJobTest, TheSenderGetsTheMailPasswordAndNotTheFtpPassword) {
    const std::string dump = Station("sender_env.txt");
    // Writing to .part and then renaming means the wait below can only see a complete dump.
    WriteAll(Station("sendout"), "#!/bin/sh\nenv > " + dump + ".part && mv " + dump + ".part " + dump + "\n");
    // The script needs the execute bit to run as the sender.
    fs::permissions(Station("sendout"), fs::perms::owner_all);
    ::setenv("ORVI_FTP_PASSWORD", "ftp-Env-Pass-4711", 1);
    ::setenv("ORVI_SMTP_PASSWORD", "smtp-Env-Pass-0815", 1);
    // The variables are set only around this call, so the test relies on the sender being started
    // inside it.
    scheduler::Button1Click(state);
    ::unsetenv("ORVI_FTP_PASSWORD");
    ::unsetenv("ORVI_SMTP_PASSWORD");
    ASSERT_TRUE(test_support::WaitUntil([&] { return fs::exists(dump); })) << Log();
    const std::string env = ReadAll(dump);
    EXPECT_NE(env.find("ORVI_SMTP_PASSWORD=smtp-Env-Pass-0815"), std::string::npos);
    // Both the variable name and its value are checked, so the FTP password cannot have been
    // passed under another name.
    EXPECT_EQ(env.find("ORVI_FTP_PASSWORD"), std::string::npos);
    EXPECT_EQ(env.find("ftp-Env-Pass-4711"), std::string::npos);
}

// A job that cannot be written is kept, saying which night it is about, and sent first by the
// next mail that can be written.
TEST_F(MailJobTest, AJobThatCannotBeWrittenIsKeptAndThePlantedLinkIsNotFollowed) {
    ::setenv("ORVI_SENDOUT_EXITCODE", "0", 1);
    // The session name shows up in the kept mail's opening line.
    state.night.sessionName = "2024_12_02_18_00_00";
    // A folder in the job's place: nothing can replace it.
    fs::create_directories(Station("Mail.tmp/inside"));
    scheduler::Button1Click(state);
    // A write failure logs the subject, starts no sender and keeps the mail in state.keptMails.
    EXPECT_NE(Log().find("Mail job not written, mail \"Orvi 000123 Disk Full\" not sent: "), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(Station("sendout_calls.txt")));
    ASSERT_EQ(state.keptMails.size(), 1u);
    const std::string kept = state.keptMails[0].body[0];
    // The kept mail's first body line names the night date of now, the session and the reason,
    // which begins "cannot replace <Mail.tmp path>: ".
    EXPECT_EQ(kept.rfind("This mail of the night of " + scheduler::NightDateOf(scheduler::NowUnixSeconds()) +
                             " (session 2024_12_02_18_00_00) could not be sent then (cannot replace " +
                             Station("Mail.tmp") + ": ",
                         0),
              0u)
        << kept;
    // Removing the folder lets the next job be written.
    fs::remove_all(Station("Mail.tmp"));

    // A link planted under the job's name: replaced, its target untouched. The kept mail goes
    // first, then the new one.
    WriteAll(temp / "victim.txt", "keep me");
    // Mail.tmp is a symlink to a file outside the station; the job must replace the link without
    // writing through it.
    fs::create_symlink(temp / "victim.txt", Station("Mail.tmp"));
    state.mail.subject = "Orvi 000123 Capture Failed";
    scheduler::Button1Click(state);
    EXPECT_EQ(ReadAll(temp / "victim.txt"), "keep me");
    EXPECT_FALSE(fs::is_symlink(Station("Mail.tmp")));
    EXPECT_NE(ReadAll(Station("Mail.tmp")).find("Orvi 000123 Capture Failed"), std::string::npos);
    EXPECT_TRUE(state.keptMails.empty());
    // Two sender runs: one for the kept mail and one for the new mail.
    EXPECT_TRUE(test_support::WaitUntil([&] { return SenderDone(2); }));
    // The log announces one kept mail, then shows two mails to four@ in turn, the kept one being
    // sent before the new one.
    EXPECT_TRUE(test_support::InOrder(Log(), {"Kept mails to send : 1", "Mailto[0 : four@example.org", "Mailto[0 : four@example.org"}))
        << Log();
}

// The kept mails in the station's file, as the next night's start-up reads them.
TEST(KeptMails, TheFileKeepsItsSizeAndWholeJobs) {
    test_support::TempFolder temp;
    // The file name is the folder plus "Mail_board<board>.kept"; board 2 gives Mail_board2.kept.
    const std::string file = scheduler::KeptMailsFile(temp.Folder(), 2);
    EXPECT_EQ(file, temp.Folder() + "Mail_board2.kept");
    const std::vector<scheduler::MailJob> jobs = {
        {"Orvi 101 Capture Failed", {"kept line", "Orvi 101 Capturing terminated : Error 1", ""}, {"a@example.org"}, {}},
        {"Orvi FailedCalibration 000101 2027_06_21_05_00_00",
         {"Camera 000101 did not calibrate\r\non two lines"},
         {"a@example.org", "b@example.org"},
         {"/st/AutoCalUpdate.log"}},
    };
    // Set to 99 so the test can see WriteKeptMails overwrite it with the count not written, here
    // 0.
    size_t left = 99;
    std::string error;
    ASSERT_TRUE(scheduler::WriteKeptMails(file, jobs, &left, &error)) << error;
    EXPECT_EQ(left, 0u);
    // The file always has kKeptMailsFileBytes bytes, however many jobs it holds.
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(scheduler::kKeptMailsFileBytes));
    std::vector<scheduler::MailJob> read = scheduler::ReadKeptMails(file);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].subject, jobs[0].subject);
    EXPECT_EQ(read[0].body, jobs[0].body);
    EXPECT_EQ(read[0].recipients, jobs[0].recipients);
    EXPECT_TRUE(read[0].attachments.empty());
    // A CRLF inside a body line comes back as two spaces, keeping each line of the file whole:
    // "calibrate\r\non" becomes "calibrate  on".
    EXPECT_EQ(read[1].body, std::vector<std::string>{"Camera 000101 did not calibrate  on two lines"});
    EXPECT_EQ(read[1].attachments, jobs[1].attachments);

    // Fewer jobs written over more: only they are read; the file keeps its size.
    ASSERT_TRUE(scheduler::WriteKeptMails(file, {jobs[1]}, &left, &error)) << error;
    ASSERT_EQ(scheduler::ReadKeptMails(file).size(), 1u);
    EXPECT_EQ(scheduler::ReadKeptMails(file)[0].subject, jobs[1].subject);
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(scheduler::kKeptMailsFileBytes));
    // More than the file holds: the oldest that fit are kept.
    std::vector<scheduler::MailJob> many(2000, jobs[0]);
    // 2000 jobs do not fit, so `left` counts those not written and the file holds the first 2000 -
    // left.
    ASSERT_TRUE(scheduler::WriteKeptMails(file, many, &left, &error)) << error;
    EXPECT_GT(left, 0u);
    EXPECT_EQ(scheduler::ReadKeptMails(file).size(), many.size() - left);
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(scheduler::kKeptMailsFileBytes));
    // A job cut short is left out; a missing file holds none.
    EXPECT_EQ(scheduler::ParseKeptMails("Mail\r\nSubject=S\r\nBody=b\r\nEnd\r\nMail\r\nSubject=T\r\n").size(), 1u);
    EXPECT_TRUE(scheduler::ReadKeptMails(temp.Folder() + "missing.kept").empty());
}

// The next night: the start-up loads what an earlier night kept and sends it; the file is
// emptied and keeps its size.
TEST_F(MailJobTest, TheNextNightSendsTheKeptMailsOfTheFile) {
    ::setenv("ORVI_SENDOUT_EXITCODE", "0", 1);
    // Board 0's file in the station folder, as a lone station's scheduler would use.
    const std::string file = scheduler::KeptMailsFile(state.stationFolder, 0);
    scheduler::MailJob kept = state.mail;
    kept.body.insert(kept.body.begin(), "This mail of the night of 2024-12-01 could not be sent then (full); it was kept");
    std::string error;
    // A null `left` is accepted when the caller does not need the count.
    ASSERT_TRUE(scheduler::WriteKeptMails(file, {kept}, nullptr, &error)) << error;

    // A fresh state stands for the next night's start-up, with only the folder and the kept-mails
    // file set.
    scheduler::SchedulerState next;
    next.stationFolder = state.stationFolder;
    next.keptMailsFile = file;
    scheduler::LoadKeptMails(next);
    ASSERT_EQ(next.keptMails.size(), 1u);
    // Sending writes the kept job into Mail.tmp, empties keptMails and empties the file while
    // keeping its size.
    scheduler::SendKeptMails(next);
    EXPECT_TRUE(next.keptMails.empty());
    EXPECT_NE(ReadAll(Station("Mail.tmp")).find("\r\nOrvi 000123 Disk Full\r\nThis mail of the night of 2024-12-01 "),
              std::string::npos)
        << ReadAll(Station("Mail.tmp"));
    EXPECT_TRUE(test_support::WaitUntil([&] { return SenderDone(1); }));
    EXPECT_TRUE(scheduler::ReadKeptMails(file).empty());
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(scheduler::kKeptMailsFileBytes));
}

// The mail reaches a local SMTP server through the sender, with STARTTLS verified against the
// test's authority; two mails in a row reach it both although the sender is slower than the
// scheduler's pause.
class MailDeliveryTest : public MailJobTest {
protected:
    void SetUp() override {
        MailJobTest::SetUp();
        std::string error;
        // The server's certificate is signed by a test authority whose CA file the ini names, so
        // the sender can verify STARTTLS.
        ASSERT_TRUE(testservers::MakeTestCertificates(temp / "certs", certificates, &error)) << error;
        testservers::SmtpServerOptions options;
        options.folder = temp / "smtp";
        options.password = kMailPassword;
        options.certFile = certificates.serverCert;
        options.keyFile = certificates.serverKey;
        ASSERT_TRUE(server.Start(options, &error)) << error;
        // Replaces the fixture's ini with the server's host, port, user and CA, keeping the same
        // two recipients.
        WriteAll(Station("OrviGUI.ini"),
                 "smtpserver=localhost\r\nsmtpport=" + std::to_string(server.Port()) +
                     "\r\nsmtpuser=station@example.org\r\nsmtpfrom=station@example.org\r\nsmtpcafile=" +
                     certificates.caFile +
                     "\r\nIdMessage1.Recipients.Address4=four@example.org\r\n"
                     "IdMessage1.Recipients.Address1=one@example.org\r\n");
        // The mail password sits only in this owner-only secrets file, which the scrub below
        // skips.
        WriteAll(Station("OrviGUI.secrets"), std::string("smtppassword=") + kMailPassword + "\n");
        ::chmod(Station("OrviGUI.secrets").c_str(), 0600);
    }

    testservers::TestCertificates certificates;
    testservers::LocalSmtpServer server;
};

TEST_F(MailDeliveryTest, TwoMailsWithASlowSenderAreBothDeliveredWithTheirAttachments) {
    // The sender reads its job nine clock seconds after it starts, the scheduler pauses five:
    // without the wait for the previous sender the second job would replace the first unread.
    ::setenv("ORVI_SENDOUT_SLEEPMS", "9000", 1);
    WriteAll(Station("AutoCalUpdate.log"), "Camera 000123 updated\r\n");
    state.mail.attachments = {Station("AutoCalUpdate.log")};
    scheduler::Button1Click(state);
    // Clear resets the job (the attachments as well) before the second mail is filled in.
    state.mail.Clear();
    state.mail.subject = "Orvi 000123 Archived Folder Problem";
    state.mail.body = {"second mail"};
    state.mail.recipients = {"one@example.org"};
    scheduler::Button1Click(state);

    ASSERT_TRUE(test_support::WaitUntil([&] { return server.Messages().size() == 2; })) << Log();
    std::vector<std::string> records = server.Messages();
    std::vector<std::string> raw = server.RawMessages();
    EXPECT_NE(records[0].find("\"subject\": \"Orvi 000123 Disk Full\""), std::string::npos) << records[0];
    // The recipients arrive in the ini's order, four@ before one@.
    EXPECT_NE(records[0].find("\"rcpt_tos\": [\"four@example.org\", \"one@example.org\"]"), std::string::npos);
    EXPECT_NE(raw[0].find("filename=\"AutoCalUpdate.log\""), std::string::npos) << raw[0];
    // The station log named on the job's first line is also attached.
    EXPECT_NE(raw[0].find("filename=\"DuskwatchGUI20241202170000.log\""), std::string::npos);
    EXPECT_NE(records[1].find("\"subject\": \"Orvi 000123 Archived Folder Problem\""), std::string::npos)
        << records[1];
    EXPECT_NE(records[1].find("second mail"), std::string::npos);
    EXPECT_TRUE(test_support::WaitUntil([&] { return SenderDone(2); }));
    EXPECT_EQ(test_support::CountOf(Log(), "Email sent"), 2) << Log();

    // Each job kept by the sender; the password nowhere in the station's files or the mails.
    int jobs = 0;
    for (const auto& entry : fs::recursive_directory_iterator(state.stationFolder)) {
        if (!entry.is_regular_file()) continue;
        // Files under sendout_jobs are the jobs the sender kept, one for each mail sent.
        if (entry.path().parent_path().filename() == "sendout_jobs") ++jobs;
        if (entry.path().filename() == "OrviGUI.secrets") continue;
        // Apart from the secrets file, no station file, whether job, log or ini, may contain the
        // password.
        EXPECT_EQ(ReadAll(entry.path()).find(kMailPassword), std::string::npos) << entry.path();
    }
    EXPECT_EQ(jobs, 2);
    for (const std::string& message : raw) EXPECT_EQ(message.find(kMailPassword), std::string::npos);
}

// A station that keeps its mail password in the environment alone: the sender still sends.
TEST_F(MailDeliveryTest, TheMailPasswordOfTheEnvironmentReachesTheSender) {
    // Without the secrets file, only the environment gives the sender the password.
    fs::remove(Station("OrviGUI.secrets"));
    ::setenv("ORVI_SMTP_PASSWORD", kMailPassword, 1);
    ::setenv("ORVI_FTP_PASSWORD", "ftp-Env-Pass-4711", 1);
    scheduler::Button1Click(state);
    ::unsetenv("ORVI_SMTP_PASSWORD");
    ::unsetenv("ORVI_FTP_PASSWORD");
    // Delivery proves the password from the environment reached the sender, which had to
    // authenticate to the server with it.
    ASSERT_TRUE(test_support::WaitUntil([&] { return server.Messages().size() == 1; })) << Log();
    EXPECT_NE(server.Messages()[0].find("\"subject\": \"Orvi 000123 Disk Full\""), std::string::npos);
    EXPECT_TRUE(test_support::WaitUntil([&] { return SenderDone(1); }));
}

}  // namespace
