// The fast form of the costs against the plain one: the same bits for every motion, and so the
// same path of the particle swarm, which depends on every cost it is handed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "common/ff/ff_compression.h"
#include "common/numeric/suite_random.h"
#include "tools/mfrefine/mf_costs.h"
#include "tools/mfrefine/mf_refine_track.h"
#include "tools/mfrefine/tests/streak_scene.h"
#include "lib/pso/particle_swarm.h"

namespace mfrefine {
namespace {

// Compares bit patterns rather than values, so 0.0 and -0.0 differ and identical NaNs match, which
// == would not give.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class FastFormTest : public testing::Test {
protected:
    // plan_ and the other references point into scene_, which is declared first and so is built
    // before they are bound.
    FastFormTest() : scene_(streaktest::StreakPlan{}), plan_(scene_.plan), pairs_(scene_.pairs),
                     pass1_(scene_.pass1), pass2_(scene_.pass2) {}

    // Motions about the truth, and some far from it: still, fast, off the image.
    std::vector<Motion> Motions() const {
        // A fixed seed makes the motions the same on every run.
        std::mt19937 random(5);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<Motion> motions;
        // The start position is moved on by 0.01 s at the plan's rates, with the rates kept.
        const Motion truth = {plan_.startRow + plan_.rowRate * 0.01, plan_.startCol + plan_.colRate * 0.01,
                              plan_.rowRate, plan_.colRate};
        // 150 motions start within 32 pixels of the truth on each axis, with rates within 30
        // percent of it.
        for (int k = 0; k < 150; ++k) {
            motions.push_back({truth[0] + 32 * unit(random), truth[1] + 32 * unit(random),
                               truth[2] * (1 + 0.3 * unit(random)), truth[3] * (1 + 0.3 * unit(random))});
        }
        // Edge cases: a still streak, a fast column-only one at 900 px/s, one starting above and
        // left of the frame, and one starting below the last row.
        motions.push_back({50.0, 60.0, 0.0, 0.0});
        motions.push_back({50.0, 60.0, 0.0, 900.0});
        motions.push_back({-40.0, -30.0, 10.0, 10.0});
        motions.push_back({plan_.rows + 5.0, 10.0, -75.0, 75.0});
        return motions;
    }

    streaktest::StreakScene scene_;
    const streaktest::StreakPlan& plan_;
    const FieldPairs& pairs_;
    const PassImages& pass1_;
    const PassImages& pass2_;
};

TEST_F(FastFormTest, GivesTheSameCostBitsAsThePlainForm) {
    ASSERT_EQ(pairs_.count, plan_.frameCount);
    // Because the workspace is shared, stamps left by one motion must not change any later
    // motion's bits.
    CostWorkspace workspace;  // reused across motions, as the searches reuse it
    for (const Motion& m : Motions()) {
        const CostValue plain1 = MF_Cost_Pass1(m, pass1_), fast1 = MF_Cost_Pass1(m, pass1_, &workspace);
        EXPECT_TRUE(SameBits(plain1.trt, fast1.trt) && SameBits(plain1.mle, fast1.mle))
            << m[0] << " " << m[1] << " " << m[2] << " " << m[3];
        const CostValue plain2 = MF_Cost_Pass2(m, pass2_, kPSFsize, kPSFsigma);
        const CostValue fast2 = MF_Cost_Pass2(m, pass2_, kPSFsize, kPSFsigma, &workspace);
        EXPECT_TRUE(SameBits(plain2.trt, fast2.trt) && SameBits(plain2.mle, fast2.mle))
            << m[0] << " " << m[1] << " " << m[2] << " " << m[3];
    }
}

TEST_F(FastFormTest, TheSwarmTakesTheSamePathWithEitherForm) {
    pso::PSOconfig config;
    config.particles = 10;
    config.max_iterations = 15;
    config.inertia = 0.8;
    config.cognitive = 1.5;
    config.social = 1.5;
    config.tolerance = 1e-9;
    // The search is centred on the linear fit of the pair positions, with a spread of 16 pixels
    // and 15 percent of the fitted speed.
    const Motion centre = LinearMotionFit(pairs_.count, pairs_.times.data(), pairs_.rows.data(), pairs_.cols.data());
    const double v = std::hypot(centre[2], centre[3]);
    auto search = [&](CostWorkspace* workspace, std::vector<double>& costs) {
        // Both searches reseed the suite generator identically, so the workspace is the only
        // difference between them.
        common::numeric::SuiteSrand(1);
        pso::ParticleSwarmState state;
        EXPECT_EQ(pso::ParticleSwarm_PrePopulate(config.particles, config.max_iterations, 0, 0, 0, config.inertia,
                                                 config.cognitive, config.social, config.tolerance, state),
                  0);
        EXPECT_EQ(pso::ParticleSwarm_Initialize(state, centre, {16.0, 16.0, 0.15 * v, 0.15 * v}), 0);
        while (state.status == pso::ParticleSwarmRunning) {
            // Each cost steers the next positions, so a single differing bit would split the two
            // paths from then on.
            costs.push_back(-MF_Cost_Pass2(state.evaluation, pass2_, kPSFsize, kPSFsigma, workspace).mle);
            pso::ParticleSwarm_Update(state, costs.back());
        }
        const Motion best = state.global_best;
        pso::ParticleSwarm_Free(state);
        return best;
    };
    std::vector<double> plainCosts, fastCosts;
    CostWorkspace workspace;
    const Motion plainBest = search(nullptr, plainCosts);
    const Motion fastBest = search(&workspace, fastCosts);
    // More than 20 costs means more than twice the 10 particles were evaluated, so the comparison
    // reaches past the initial population.
    ASSERT_GT(plainCosts.size(), 20u);
    ASSERT_EQ(plainCosts.size(), fastCosts.size());
    for (size_t k = 0; k < plainCosts.size(); ++k) EXPECT_TRUE(SameBits(plainCosts[k], fastCosts[k])) << k;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameBits(plainBest[i], fastBest[i])) << i;
}

}  // namespace
}  // namespace mfrefine
