#pragma once
// A small particle-swarm minimiser over a fixed four-dimensional parameter vector (start row,
// start column, row rate, column rate of a straight track, for the matched-filter refinement).
//
// The caller drives it one cost at a time:
//     ParticleSwarm_ReadConfig(path, config)                      once per program run
//     ParticleSwarm_PrePopulate(config values..., state)          per search
//     ParticleSwarm_Initialize(state, centre, halfRange)
//     while (state.status == ParticleSwarmRunning)
//         ParticleSwarm_Update(state, Cost(state.evaluation));
//     answer = state.globalBest; ParticleSwarm_Free(state);
//
// Random numbers come from the suite's shared 15-bit generator, drawn in a fixed order, so a
// search on the same input repeats exactly from run to run.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pso {

constexpr int ParticleSwarmDimensions = 4;
using Vector4 = std::array<double, ParticleSwarmDimensions>;

// Status of a search: the caller loops while it is running.
enum ParticleSwarmStatus : int32_t {
    ParticleSwarmRunning = 1,
    ParticleSwarmConverged = 2,       // more than 20 successive stalled sweeps
    ParticleSwarmIterationLimit = 3,  // max_iterations propagated sweeps done
    ParticleSwarmSpreadCollapsed = 4,
};

// The settings of one search pass, in the order of the configuration file.
struct PSOconfig {
    int32_t particles = 0;
    int32_t max_iterations = 0;
    int32_t boundary_flag = 0;      // 0 wrap round periodically, 1 stop on the bound and reverse
    int32_t expand_flag = 0;        // 1 move a bound the global best comes close to
    int32_t distribution_mode = 0;  // 0 uniform start, 1 Gaussian about the centre
    double inertia = 0.0;
    double cognitive = 0.0;
    double social = 0.0;
    double tolerance = 0.0;
};

struct ParticleSwarmState {
    int32_t particles = 0;
    int32_t max_iterations = 0;
    int32_t dimensions = 0;
    int32_t boundary_flag = 0;
    int32_t expand_flag = 0;
    int32_t distribution_mode = 0;
    double inertia = 0.0;   // current inertia weight
    double inertia0 = 0.0;  // starting inertia weight
    double cognitive = 0.0;
    double social = 0.0;
    double tolerance = 0.0;

    Vector4 evaluation{};  // the position the caller evaluates next
    Vector4 half_range{};
    Vector4 lower{};
    Vector4 upper{};
    Vector4 velocity_limit{};

    std::vector<Vector4> position;
    std::vector<Vector4> velocity;
    std::vector<Vector4> personal_best;
    std::vector<double> personal_best_cost;

    Vector4 global_best{};
    Vector4 previous_global_best{};
    double global_best_cost = 1e30;
    double previous_global_best_cost = 1e30;

    double norm_sum = 0.0;
    double norm_square_sum = 0.0;
    double spread_threshold = -1.0;

    int32_t iteration = 0;
    int32_t stall_count = 0;
    int32_t evaluations = 0;
    int32_t current = 0;
    int32_t status = 0;
};

// Reads a configuration file; 0 when read and valid, 1 otherwise with the reason printed on
// standard output and standard error. Counts below 1 and flags or modes other than 0 and 1 are
// refused here, so a search never starts on settings it cannot run.
int ParticleSwarm_ReadConfig(const std::string& path, PSOconfig& config);

// Stores the settings and sizes every vector for the particles; 0 done, 1 when the settings
// cannot be run (no particle, no sweep) or memory is short.
int ParticleSwarm_PrePopulate(int32_t particles, int32_t max_iterations, int32_t boundary_flag,
                              int32_t expand_flag, int32_t distribution_mode, double inertia,
                              double cognitive, double social, double tolerance,
                              ParticleSwarmState& state);

// Sets the bounds about the centre, places and launches the particles and resets the run
// state; 0 done, 1 for an unknown distribution mode or a state PrePopulate did not fill.
int ParticleSwarm_Initialize(ParticleSwarmState& state, const Vector4& centre,
                             const Vector4& halfRange);

// Takes the cost of the evaluation vector and offers the next one (or ends the search).
void ParticleSwarm_Update(ParticleSwarmState& state, double cost);

// Moves one particle; 1 when some coordinate changed noticeably, else 0. An unknown boundary
// flag ends the program (the reader refuses it, so only a hand-filled state meets this).
int ParticleSwarm_Propagate(ParticleSwarmState& state, int32_t particle);

// 1 when some of the n component pairs differ noticeably (relative 1e-6, or 1e-8 about 0).
int ParticleSwarm_VectorChanged(int n, const double* a, const double* b);

// Releases what PrePopulate sized; the state is not used afterwards.
void ParticleSwarm_Free(ParticleSwarmState& state);

}  // namespace pso
