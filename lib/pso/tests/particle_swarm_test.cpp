// The swarm's search: convergence, its stopping rules, its bounds, and repeatable runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/numeric/suite_random.h"
#include "lib/pso/particle_swarm.h"

namespace {

using pso::ParticleSwarmState;
using pso::Vector4;

// These are the defaults for the tests: 20 particles, 60 sweeps, wrapping bounds, a uniform start
// and no bound expansion. Each test overrides what it checks.
struct Settings {
    int32_t particles = 20;
    int32_t maxIterations = 60;
    int32_t boundary = 0;
    int32_t expand = 0;
    int32_t mode = 0;
    double inertia = 0.8;
    double cognitive = 1.5;
    double social = 1.5;
    double tolerance = 1e-9;
};

// This calls PrePopulate and then Initialize, the order the swarm needs. A failure shows up as a
// test failure, but the state is still returned.
ParticleSwarmState Start(const Settings& s, const Vector4& centre, const Vector4& halfRange) {
    ParticleSwarmState state;
    EXPECT_EQ(pso::ParticleSwarm_PrePopulate(s.particles, s.maxIterations, s.boundary, s.expand,
                                             s.mode, s.inertia, s.cognitive, s.social,
                                             s.tolerance, state),
              0);
    EXPECT_EQ(pso::ParticleSwarm_Initialize(state, centre, halfRange), 0);
    return state;
}

// Feeds costs until the search ends and counts the updates that closed a sweep. The guard stops
// after a million updates for a search that never leaves the running state.
template <typename Cost>
int RunSearch(ParticleSwarmState& state, Cost cost) {
    int sweepsSeen = 0;
    for (int guard = 0; state.status == pso::ParticleSwarmRunning && guard < 1000000; ++guard) {
        int32_t before = state.iteration;
        pso::ParticleSwarm_Update(state, cost(state.evaluation));
        if (state.iteration != before) ++sweepsSeen;
    }
    return sweepsSeen;
}

const Vector4 Truth = {12.5, -3.25, 0.75, 2.0};

// The bowl's minimum of 0 lies exactly at Truth, inside every bound of the bowl tests' starting
// box.
double Bowl(const Vector4& x) {
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) sum += (x[i] - Truth[i]) * (x[i] - Truth[i]);
    return sum;
}

TEST(ParticleSwarm, FindsTheBottomOfABowlForEveryModeAndBoundary) {
    for (int32_t mode : {0, 1}) {
        for (int32_t boundary : {0, 1}) {
            // Each combination restarts the generator from the same seed, so the four runs do not
            // share draws.
            common::numeric::SuiteSrand(1);
            Settings s;
            s.mode = mode;
            s.boundary = boundary;
            s.maxIterations = 200;
            ParticleSwarmState state = Start(s, {11.0, -2.0, 0.0, 3.0}, {4.0, 4.0, 2.0, 2.0});
            RunSearch(state, Bowl);
            EXPECT_NE(state.status, pso::ParticleSwarmRunning);
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(state.global_best[i], Truth[i], 1e-2)
                    << "mode " << mode << " boundary " << boundary << " dimension " << i;
            }
            // Exact equality holds because global_best is a copy of the position whose cost was
            // recorded.
            EXPECT_EQ(state.global_best_cost, Bowl(state.global_best));
            pso::ParticleSwarm_Free(state);
        }
    }
}

TEST(ParticleSwarm, AnIterationLimitOfMGivesMPlusOneSweeps) {
    common::numeric::SuiteSrand(1);
    Settings s;
    s.maxIterations = 5;
    s.tolerance = 0.0;
    ParticleSwarmState state = Start(s, {0, 0, 0, 0}, {1, 1, 1, 1});
    double falling = 0.0;
    // Every cost is below all the costs before it, so the best moves at every sweep. Sweeps 0 to 5
    // make six sweeps for a limit of 5.
    int sweeps = RunSearch(state, [&](const Vector4&) { return falling -= 1.0; });
    EXPECT_EQ(sweeps, 6);
    EXPECT_EQ(state.iteration, 6);
    EXPECT_EQ(state.status, pso::ParticleSwarmIterationLimit);
    EXPECT_EQ(state.stall_count, 0) << "with tolerance 0 no sweep counts as stalled";
}

TEST(ParticleSwarm, AFlatCostConvergesAfterTwentyOneStalledSweeps) {
    common::numeric::SuiteSrand(1);
    Settings s;
    s.maxIterations = 1000;
    s.tolerance = 1e-3;
    ParticleSwarmState state = Start(s, {0, 0, 0, 0}, {1, 1, 1, 1});
    // The first cost of 5 sets the best, and no later equal cost improves on it. So every sweep
    // from sweep 0 on stalls, and the twenty-first stalled sweep ends the search.
    RunSearch(state, [](const Vector4&) { return 5.0; });
    // The best never moves, so the spread test never arms and only the stall count ends it.
    EXPECT_EQ(state.status, pso::ParticleSwarmConverged);
    EXPECT_EQ(state.stall_count, 21);
    EXPECT_EQ(state.iteration, 21);
}

TEST(ParticleSwarm, OneParticleEndsASweepAtEveryUpdate) {
    common::numeric::SuiteSrand(1);
    Settings s;
    s.particles = 1;
    // With one particle, the next index wraps straight back to 0, so every update closes a sweep.
    ParticleSwarmState state = Start(s, {1, 2, 3, 4}, {1, 1, 1, 1});
    for (int32_t update = 1; update <= 5 && state.status == pso::ParticleSwarmRunning; ++update) {
        pso::ParticleSwarm_Update(state, Bowl(state.evaluation));
        EXPECT_EQ(state.iteration, update);
        EXPECT_EQ(state.current, 0);
    }
}

TEST(ParticleSwarm, AZeroHalfRangeKeepsEveryParticleOnTheCentre) {
    for (int32_t mode : {0, 1}) {
        common::numeric::SuiteSrand(1);
        Settings s;
        s.mode = mode;
        s.expand = 1;
        // Dimensions 1 and 3 have half range 0. A velocity limit of 0 keeps them still, the
        // Gaussian start adds 0 times its deviate, and expansion leaves their bounds alone.
        ParticleSwarmState state = Start(s, {7.0, 1.0, 0.0, -2.5}, {3.0, 0.0, 1.0, 0.0});
        for (int k = 0; k < 400 && state.status == pso::ParticleSwarmRunning; ++k) {
            // This is checked before every update, so every position asked for keeps the centre
            // exactly.
            ASSERT_EQ(state.evaluation[1], 1.0);
            ASSERT_EQ(state.evaluation[3], -2.5);
            pso::ParticleSwarm_Update(state, Bowl(state.evaluation));
        }
        for (const Vector4& p : state.position) {
            EXPECT_EQ(p[1], 1.0);
            EXPECT_EQ(p[3], -2.5);
        }
    }
}

TEST(ParticleSwarm, BoundsWrapByTheirWidthOrStopAndReverse) {
    for (int32_t boundary : {0, 1}) {
        common::numeric::SuiteSrand(1);
        Settings s;
        s.particles = 2;
        s.boundary = boundary;
        s.inertia = 1.0;
        ParticleSwarmState state = Start(s, {0, 0, 0, 0}, {1, 1, 1, 1});
        // Particle 1 sits near the upper bound heading out, with no pull back from its bests.
        state.position[1] = {0.95, 0.95, 0.95, 0.95};
        state.personal_best[1] = state.position[1];
        state.global_best = state.position[1];
        // With inertia 1 and both pulls zero, the new velocity is r1 times 1, at most the limit of
        // 1. So 0.95 plus that velocity can pass the bound by up to 0.95.
        state.velocity[1] = {1.0, 1.0, 1.0, 1.0};
        pso::ParticleSwarm_Propagate(state, 1);
        for (int i = 0; i < 4; ++i) {
            double v = state.velocity[1][i];
            double p = state.position[1][i];
            if (boundary == 0) {
                double unwrapped = 0.95 + v;
                // Wrapping subtracts the width of 2 once, so 0.95 + 0.5 = 1.45 becomes -0.55.
                double expected = unwrapped > 1.0 ? unwrapped - 2.0 : unwrapped;
                EXPECT_DOUBLE_EQ(p, expected) << "dimension " << i;
            } else if (p == 1.0) {
                EXPECT_LT(v, 0.0) << "a particle stopped on the bound turns back";
            }
            EXPECT_GE(p, -1.0);
            EXPECT_LE(p, 1.0);
        }
    }
}

TEST(ParticleSwarm, ExpandMovesABoundTheBestComesCloseTo) {
    common::numeric::SuiteSrand(1);
    Settings s;
    s.expand = 1;
    s.maxIterations = 3;
    // The cost falls towards the lower end of dimension 0: the best ends near its bound.
    ParticleSwarmState state = Start(s, {0, 0, 0, 0}, {1, 1, 1, 1});
    // With cost x[0] the best heads for the lower end. Once it is within 0.1 of -1, the bound
    // moves out by the half range of 1, to -2.
    RunSearch(state, [](const Vector4& x) { return x[0]; });
    EXPECT_LT(state.lower[0], -1.0);
    EXPECT_EQ(state.velocity_limit[0], 1.0) << "the velocity limits stay";
    EXPECT_EQ(state.upper[0], 1.0);
}

TEST(ParticleSwarm, RunsRepeatBitForBit) {
    // Two runs from seed 1 must ask for the same sequence of positions, with every double equal.
    auto run = [] {
        common::numeric::SuiteSrand(1);
        Settings s;
        s.mode = 1;
        ParticleSwarmState state = Start(s, {11.0, -2.0, 0.0, 3.0}, {4.0, 4.0, 2.0, 2.0});
        std::vector<Vector4> path;
        while (state.status == pso::ParticleSwarmRunning) {
            path.push_back(state.evaluation);
            pso::ParticleSwarm_Update(state, Bowl(state.evaluation));
        }
        return path;
    };
    std::vector<Vector4> first = run();
    // More than 20 entries means the run went past the first sweep of 20 particles.
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(first, run());
}

TEST(ParticleSwarm, AZeroDrawDoesNotSendAGaussianParticleToInfinity) {
    // A generator state whose next value is 0 (the Gaussian start's first draw), followed by an
    // angle whose cosine is small: a particle sent to infinity would sit on a bound instead.
    unsigned int seed = 0;
    double u2 = 0.0;
    // Searches for a seed whose first draw is 0 and whose second gives an angle with |cos| below
    // 0.3. Particle 1's first dimension takes exactly these two draws, because particle 0 draws
    // nothing.
    for (;; ++seed) {
        common::numeric::SuiteSrand(seed);
        if (common::numeric::SuiteRand() != 0) continue;
        u2 = common::numeric::SuiteRand() / 32767.0;
        if (std::fabs(std::cos(6.283185308 * u2)) < 0.3) break;
    }

    common::numeric::SuiteSrand(seed);
    Settings s;
    s.particles = 2;
    s.mode = 1;
    ParticleSwarmState state = Start(s, {0, 0, 0, 0}, {10.0, 10.0, 10.0, 10.0});
    // The draw 1/32767 replaces 0, giving g = sqrt(2 ln 32767) ≈ 4.56. Times 5 and |cos| < 0.3,
    // the position stays under 6.84, inside the bound of 10, while the velocity may be clamped to
    // 10.
    const double g = std::sqrt(-2.0 * std::log(1.0 / 32767.0));
    const double angle = 6.283185308 * u2;
    auto clamp = [](double v) { return std::min(10.0, std::max(-10.0, v)); };
    EXPECT_DOUBLE_EQ(state.position[1][0], clamp(0.5 * 10.0 * g * std::cos(angle)));
    EXPECT_DOUBLE_EQ(state.velocity[1][0], clamp(0.5 * 10.0 * g * std::sin(angle)));
    EXPECT_LT(std::fabs(state.position[1][0]), 10.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(state.position[1][i]));
        EXPECT_TRUE(std::isfinite(state.velocity[1][i]));
    }
}

TEST(ParticleSwarm, ASwarmThatCannotRunIsRefusedBeforeItStarts) {
    ParticleSwarmState state;
    // Zero particles or zero sweeps are refused before anything is sized. The state is left at its
    // defaults, which Initialize then rejects.
    EXPECT_EQ(pso::ParticleSwarm_PrePopulate(0, 10, 0, 0, 0, 0.8, 1.5, 1.5, 0.0, state), 1);
    EXPECT_EQ(pso::ParticleSwarm_PrePopulate(10, 0, 0, 0, 0, 0.8, 1.5, 1.5, 0.0, state), 1);
    EXPECT_EQ(pso::ParticleSwarm_Initialize(state, {0, 0, 0, 0}, {1, 1, 1, 1}), 1)
        << "an unfilled state is never initialised";
    // PrePopulate does not check the distribution mode, so 5 passes there. Initialize refuses it
    // and returns before setting the status.
    ASSERT_EQ(pso::ParticleSwarm_PrePopulate(10, 10, 0, 0, 5, 0.8, 1.5, 1.5, 0.0, state), 0);
    EXPECT_EQ(pso::ParticleSwarm_Initialize(state, {0, 0, 0, 0}, {1, 1, 1, 1}), 1);
    EXPECT_NE(state.status, pso::ParticleSwarmRunning);
}

}  // namespace
