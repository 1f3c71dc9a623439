// The swarm's moves and its per-sweep tests. A sweep is one pass over the particles; the first
// sweep evaluates the starting positions, every later one evaluates the particles whose last
// move changed something noticeably (particles 0 and N - 1 always).
#include <cmath>
#include <cstdio>
#include <new>

#include "common/numeric/suite_random.h"
#include "common/text/text_lines.h"
#include "base/fatal.h"
#include "lib/pso/particle_swarm.h"
#include "base/console.h"
#include "common/text/format.h"

namespace pso {
namespace {

// The draw is divided by 32767, the largest 15-bit value. Every call advances the suite's shared
// sequence, so the order of calls fixes a run.
double Uniform() {
    return common::numeric::SuiteRand() / 32767.0;
}

bool CoordinateChanged(double a, double b) {
    double mean = std::fabs(a + b) / 2.0;
    double difference = std::fabs(a - b);
    if (mean == 0.0) return difference > 1e-8;
    return difference / mean > 1e-6;
}

// This is true only when the per-particle vectors are sized for the counted particles. Initialize
// and Update refuse any other state, so indexing by particle stays in range.
bool StateFilled(const ParticleSwarmState& state) {
    size_t n = static_cast<size_t>(state.particles);
    return state.particles >= 1 && state.max_iterations >= 1 && state.position.size() == n &&
           state.velocity.size() == n && state.personal_best.size() == n &&
           state.personal_best_cost.size() == n;
}

void SweepTests(ParticleSwarmState& state) {
    const int32_t it = state.iteration;
    const int32_t m = state.max_iterations;

    // Inertia falls linearly from inertia0 at sweep 0 to half of it at sweep m. With m = 60, sweep
    // 30 uses 0.75 * inertia0.
    state.inertia = (1.0 - 0.5 * it / m) * state.inertia0;

    // A sweep stalls when the best cost moved by less than tolerance. With tolerance 0, no sweep
    // ever stalls.
    if (std::fabs(state.global_best_cost - state.previous_global_best_cost) < state.tolerance) {
        ++state.stall_count;
    } else {
        state.stall_count = 0;
    }
    if (state.stall_count > 20) state.status = ParticleSwarmConverged;

    double squares = 0.0;
    for (double v : state.global_best) squares += v * v;
    state.norm_sum += std::sqrt(squares);
    state.norm_square_sum += squares;
    // These give the running mean and variance of the global best's length over the sweeps so far,
    // with n counting sweeps 0 to it.
    const double n = it + 1;
    const double spread =
        state.norm_square_sum / n - (state.norm_sum / n) * (state.norm_sum / n);

    // Each noticeable move of the best re-arms the threshold at half the current variance. The
    // search ends once the variance falls to that threshold. The starting value of -1 keeps this
    // test off until the best first moves.
    if (ParticleSwarm_VectorChanged(ParticleSwarmDimensions, state.global_best.data(),
                                    state.previous_global_best.data())) {
        state.spread_threshold = 0.5 * spread;
    }
    if (state.spread_threshold >= spread) state.status = ParticleSwarmSpreadCollapsed;

    // The best is saved after both tests so the next sweep compares against this sweep's best.
    state.previous_global_best_cost = state.global_best_cost;
    state.previous_global_best = state.global_best;

    if (state.expand_flag == 1) {
        for (int i = 0; i < ParticleSwarmDimensions; ++i) {
            const double h = state.half_range[i];
            if (h == 0.0) continue;
            // A bound that the best comes within a tenth of the half range of is pushed out by one
            // half range. velocity_limit is left as Initialize set it.
            if (std::fabs(state.global_best[i] - state.lower[i]) < 0.1 * h) state.lower[i] -= h;
            if (std::fabs(state.global_best[i] - state.upper[i]) < 0.1 * h) state.upper[i] += h;
        }
    }

    state.iteration = it + 1;
    // iteration counts finished sweeps from 0, so a limit of m ends the search after m + 1 sweeps.
    if (it + 1 > m) state.status = ParticleSwarmIterationLimit;
}

// The personal best takes the first cost unconditionally, and afterwards only a strictly lower
// one. The global best moves only on a strict improvement, copying the personal best just stored.
void RecordBests(ParticleSwarmState& state, int32_t k, double cost, bool firstSweep) {
    if (firstSweep || cost < state.personal_best_cost[k]) {
        state.personal_best_cost[k] = cost;
        state.personal_best[k] = state.position[k];
    }
    if (cost < state.global_best_cost) {
        state.global_best_cost = cost;
        state.global_best = state.personal_best[k];
    }
}

}  // namespace

int ParticleSwarm_PrePopulate(int32_t particles, int32_t max_iterations, int32_t boundary_flag,
                              int32_t expand_flag, int32_t distribution_mode, double inertia,
                              double cognitive, double social, double tolerance,
                              ParticleSwarmState& state) {
    if (particles < 1 || max_iterations < 1) {
        os::ConsoleWrite(
            common::text::Format("ERROR ===> ParticleSwarm_PrePopulate needs at least one particle and one "
                                 "iteration (%d particles, %d iterations)\n",
                                 particles, max_iterations));
        return 1;
    }
    // Any earlier search is cleared first, so a reused state keeps nothing from it.
    state = ParticleSwarmState{};
    state.particles = particles;
    state.max_iterations = max_iterations;
    state.boundary_flag = boundary_flag;
    state.expand_flag = expand_flag;
    state.distribution_mode = distribution_mode;
    state.inertia = inertia;
    state.inertia0 = inertia;
    state.cognitive = cognitive;
    state.social = social;
    state.tolerance = tolerance;
    state.dimensions = ParticleSwarmDimensions;
    try {
        size_t n = static_cast<size_t>(particles);
        state.position.assign(n, Vector4{});
        state.velocity.assign(n, Vector4{});
        state.personal_best.assign(n, Vector4{});
        state.personal_best_cost.assign(n, 1e30);
    } catch (const std::bad_alloc&) {
        ParticleSwarm_Free(state);
        os::ConsoleWrite(
            "ERROR ===> Memory not allocated for 2D array pointers in "
            "ParticleSwarm_PrePopulate\n");
        return 1;
    }
    return 0;
}

int ParticleSwarm_Initialize(ParticleSwarmState& state, const Vector4& centre,
                             const Vector4& halfRange) {
    if (!StateFilled(state)) {
        os::ConsoleWrite(
            "ERROR ===> ParticleSwarm_Initialize called on a swarm that was not "
            "populated\n");
        return 1;
    }
    if (state.distribution_mode != 0 && state.distribution_mode != 1) {
        os::ConsoleWrite(
            common::text::Format("ERROR ===> Particle distribution mode %d not implemented in "
                                 "ParticleSwarm_Initialize\n",
                                 state.distribution_mode));
        return 1;
    }
    for (int i = 0; i < ParticleSwarmDimensions; ++i) {
        state.half_range[i] = halfRange[i];
        state.lower[i] = centre[i] - halfRange[i];
        state.upper[i] = centre[i] + halfRange[i];
        // The velocity limit equals the half range. For example, centre 11 and half range 4 give
        // bounds 7 and 15 and a limit of 4.
        state.velocity_limit[i] = (state.upper[i] - state.lower[i]) * 0.5;
    }

    // Particle 0 starts on the centre with a thousandth of the limit as its velocity. Only
    // particles 1 and up draw, two draws per dimension.
    state.position[0] = centre;
    for (int i = 0; i < ParticleSwarmDimensions; ++i) {
        state.velocity[0][i] = 0.001 * state.velocity_limit[i];
    }
    for (int32_t p = 1; p < state.particles; ++p) {
        for (int i = 0; i < ParticleSwarmDimensions; ++i) {
            double u1 = Uniform();
            double u2 = Uniform();
            const double limit = state.velocity_limit[i];
            // In the uniform start, u1 places the particle and also picks the velocity's sign
            // (positive in the upper half of the range), while u2 sets its size.
            if (state.distribution_mode == 0) {
                state.position[p][i] = state.lower[i] + (state.upper[i] - state.lower[i]) * u1;
                double speed = (1.0 - u2) * limit;
                state.velocity[p][i] = u1 > 0.5 ? speed : -speed;
            } else {
                // ln 0 would put the particle at infinity: the smallest draw stands in for 0.
                if (u1 == 0.0) u1 = 1.0 / 32767.0;
                // This is a Box–Muller deviate. Positions spread about the centre with a standard
                // deviation of half the half range, and velocities with half the limit, both
                // clamped. The smallest draw gives g ≈ 4.56.
                double g = std::sqrt(-2.0 * std::log(u1));
                double angle = 6.283185308 * u2;
                double x = centre[i] + 0.5 * halfRange[i] * g * std::cos(angle);
                if (x > state.upper[i]) x = state.upper[i];
                if (x < state.lower[i]) x = state.lower[i];
                state.position[p][i] = x;
                double v = 0.5 * limit * g * std::sin(angle);
                if (v > limit) v = limit;
                if (v < -limit) v = -limit;
                state.velocity[p][i] = v;
            }
        }
    }

    // The first cost asked for is particle 0's, at the centre. The counters restart so the state
    // can begin a new search.
    state.current = 0;
    state.evaluation = state.position[0];
    state.status = ParticleSwarmRunning;
    state.global_best_cost = 1e30;
    state.stall_count = 0;
    state.evaluations = 0;
    state.iteration = 0;
    state.norm_sum = 0.0;
    state.norm_square_sum = 0.0;
    state.spread_threshold = -1.0;
    return 0;
}

int ParticleSwarm_Propagate(ParticleSwarmState& state, int32_t particle) {
    Vector4& position = state.position[particle];
    Vector4& velocity = state.velocity[particle];
    const Vector4& own = state.personal_best[particle];
    int changed = 0;
    // Three fresh draws per dimension scale the inertia, the pull towards the particle's own best
    // and the pull towards the global best.
    for (int i = 0; i < ParticleSwarmDimensions; ++i) {
        const double r1 = Uniform();
        const double r2 = Uniform();
        const double r3 = Uniform();
        const double x = position[i];
        double v = state.inertia * r1 * velocity[i] + state.cognitive * r2 * (own[i] - x) +
                   state.social * r3 * (state.global_best[i] - x);
        const double limit = state.velocity_limit[i];
        // The velocity is clamped to ±limit. A zero half range gives a limit of 0, so that
        // coordinate never moves.
        if (std::fabs(v) > limit) v = v > 0.0 ? limit : -limit;
        velocity[i] = v;
        double moved = x + v;

        const double width = state.upper[i] - state.lower[i];
        // Wrapping shifts the coordinate by whole widths until it is inside. With bounds -1 and 1,
        // a move to 1.3 becomes -0.7.
        if (state.boundary_flag == 0) {
            while (state.upper[i] < moved) moved -= width;
            while (state.lower[i] > moved) moved += width;
        } else if (state.boundary_flag == 1) {
            // Stopping puts the particle on the bound and reverses its stored velocity, so the
            // next move heads back in.
            if (moved > state.upper[i]) {
                moved = state.upper[i];
                velocity[i] = -velocity[i];
            }
            if (moved < state.lower[i]) {
                moved = state.lower[i];
                velocity[i] = -velocity[i];
            }
        } else {
            os::FatalExit(common::text::Format("ERROR ===> Boundary flag %d not implemented in "
                                               "ParticleSwarm_Propagate\n",
                                               state.boundary_flag),
                          1, 0.0);
        }
        position[i] = moved;
        if (CoordinateChanged(moved, x)) changed = 1;
    }
    return changed;
}

int ParticleSwarm_VectorChanged(int n, const double* a, const double* b) {
    for (int i = 0; i < n; ++i) {
        if (CoordinateChanged(a[i], b[i])) return 1;
    }
    return 0;
}

void ParticleSwarm_Update(ParticleSwarmState& state, double cost) {
    // A finished or unfilled search ignores further costs, so extra calls from the caller change
    // nothing.
    if (state.status != ParticleSwarmRunning || !StateFilled(state)) return;
    const int32_t n = state.particles;
    const int32_t k = state.current;
    int32_t next = (k + 1) % n;

    // Sweep 0 only records costs: particles 1 to n - 1 are asked for at their starting positions.
    // After the last one, particle 0 is moved to open sweep 1. previous is set to the current best
    // first, so that sweep's spread test is not armed.
    if (state.iteration == 0) {
        RecordBests(state, k, cost, true);
        if (next == 0) {
            ParticleSwarm_Propagate(state, 0);
            state.previous_global_best_cost = state.global_best_cost;
            state.previous_global_best = state.global_best;
            SweepTests(state);
        }
    } else {
        RecordBests(state, k, cost, false);
        int changed = ParticleSwarm_Propagate(state, next);
        // A skipped particle has still been moved, and its last recorded cost stands. The loop
        // stops at n - 1, so a sweep never skips past its end. With one particle, next is always
        // 0.
        while (!changed && next > 0 && next < n - 1) {
            ++next;
            changed = ParticleSwarm_Propagate(state, next);
        }
        if (next == 0) SweepTests(state);
    }

    state.evaluation = state.position[next];
    ++state.evaluations;
    state.current = next;
}

void ParticleSwarm_Free(ParticleSwarmState& state) {
    // Assigning empty vectors releases their storage. StateFilled then fails, so later Update
    // calls do nothing.
    state.position = {};
    state.velocity = {};
    state.personal_best = {};
    state.personal_best_cost = {};
}

}  // namespace pso
