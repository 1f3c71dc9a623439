// Reading a search pass's settings: what is read, what is refused and where the refusal shows.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "lib/pso/particle_swarm.h"

namespace {

// Each Write overwrites the same PSO_Config.txt in the fixture's temporary folder, so every loop
// pass reads only the text it just wrote.
class PsoConfigFile : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        std::string path = folder_ / "PSO_Config.txt";
        test_support::WriteAll(path, text);
        return path;
    }

    test_support::TempFolder folder_;
};

// The defaults make a file the reader accepts. The ten lines come in the order the reader expects
// them, with CRLF endings, and the maximum iterations are fixed at 60.
std::string ConfigText(const std::string& version, const std::string& particles = "20",
                       const std::string& boundary = "0", const std::string& mode = "1") {
    return "PSO config version  = " + version + "\r\n" +
           "Number of particles = " + particles + "\r\n" +
           "Maximum iterations  = 60\r\n" +
           "Boundary flag       = " + boundary + "\r\n" +
           "Expand flag         = 1\r\n" +
           "Distribution mode   = " + mode + "\r\n" +
           "Inertia             = 0.8\r\n" +
           "Cognitive           = 2.0\r\n" +
           "Social              = 2.0\r\n" +
           "Tolerance           = 1e-6\r\n";
}

TEST_F(PsoConfigFile, ReadsEveryFieldInFileOrder) {
    // "0.1" and "0.10" must both pass. The refusal text prints a version as "0.200000", with six
    // decimals.
    for (const char* version : {"0.1", "0.10"}) {
        pso::PSOconfig config;
        ASSERT_EQ(pso::ParticleSwarm_ReadConfig(Write(ConfigText(version)), config), 0) << version;
        EXPECT_EQ(config.particles, 20);
        EXPECT_EQ(config.max_iterations, 60);
        EXPECT_EQ(config.boundary_flag, 0);
        EXPECT_EQ(config.expand_flag, 1);
        EXPECT_EQ(config.distribution_mode, 1);
        EXPECT_EQ(config.inertia, 0.8);
        EXPECT_EQ(config.cognitive, 2.0);
        EXPECT_EQ(config.social, 2.0);
        EXPECT_EQ(config.tolerance, 1e-6);
    }
}

// An empty text means no file is written, and the case points at absent.txt in the same folder.
struct Refusal {
    const char* name;
    std::string text;  // empty: no file
    const char* message;
};

TEST_F(PsoConfigFile, RefusesWhatASearchCannotRunOnBothStreams) {
    const Refusal cases[] = {
        {"other version", ConfigText("0.2"), "ERROR ===> PSO Config file version 0.200000 not valid for "},
        {"missing file", "", "could not be opened"},
        {"no particle", ConfigText("0.1", "0"), "particles = 0 must be 1 to 100000"},
        // A swarm of gigabytes would be allocated and filled before the first cost.
        {"a swarm beyond memory", ConfigText("0.1", "100000000"), "particles = 100000000 must be 1 to 100000"},
        {"boundary flag 2", ConfigText("0.1", "20", "2"), "boundary_flag = 2 must be 0 or 1"},
        {"distribution mode 2", ConfigText("0.1", "20", "0", "2"), "distribution_mode = 2 must be 0 or 1"},
        {"not a number", ConfigText("0.1", "many"), "no number read for particles"},
        {"cut short", "PSO config version = 0.1\r\nNumber of particles = 20\r\n", "no number read for max_iterations"},
    };
    for (const Refusal& c : cases) {
        std::string path = c.text.empty() ? folder_ / "absent.txt" : Write(c.text);
        pso::PSOconfig config;
        // 77 is a sentinel. Even a file refused after its particle count has been read ("boundary
        // flag 2", "cut short") must leave the count at 77.
        config.particles = 77;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // The read sits between starting and collecting both captures, so each stream holds only
        // this call's messages.
        int result = pso::ParticleSwarm_ReadConfig(path, config);
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 1) << c.name;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
        // The file's path is required only on stdout; stderr is checked for the message alone.
        EXPECT_NE(out.find(path), std::string::npos) << c.name;
        EXPECT_EQ(config.particles, 77) << c.name << ": a refused file fills nothing";
    }
}

}  // namespace
