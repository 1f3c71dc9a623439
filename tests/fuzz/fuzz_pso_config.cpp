// A refinement pass's particle-swarm settings file as a person may have edited it: it is read or
// refused, and settings that are read set a swarm up that searches without leaving its numbers
// undefined. The search is driven for a bounded number of costs (a long search is what the
// settings may ask for).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"
#include "lib/pso/particle_swarm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Inputs().Write("PSO_MatchedFilter_Pass1_Config.txt", data, size);
    pso::PSOconfig config;
    if (pso::ParticleSwarm_ReadConfig(path, config) != 0) return 0;

    pso::ParticleSwarmState state;
    if (pso::ParticleSwarm_PrePopulate(config.particles, config.max_iterations, config.boundary_flag,
                                       config.expand_flag, config.distribution_mode, config.inertia,
                                       config.cognitive, config.social, config.tolerance, state) != 0)
        return 0;
    // A track's start column, start row and rates, about a first guess, as the first pass has them.
    const pso::Vector4 centre{320.0, 240.0, 3.0, -2.0}, halfRange{10.0, 10.0, 2.0, 2.0};
    if (pso::ParticleSwarm_Initialize(state, centre, halfRange) != 0) std::abort();  // read settings start
    for (int evaluation = 0; evaluation < 2000 && state.status == pso::ParticleSwarmRunning; ++evaluation) {
        double cost = 0.0;
        for (int i = 0; i < pso::ParticleSwarmDimensions; ++i) {
            const double d = state.evaluation[static_cast<size_t>(i)] - centre[static_cast<size_t>(i)] - 1.0;
            cost += d * d;
        }
        pso::ParticleSwarm_Update(state, cost);
    }
    pso::ParticleSwarm_Free(state);
    return 0;
}
