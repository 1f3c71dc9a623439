// Reading a search pass's settings file:
//     <label> = 0.1          version, exactly 0.1
//     <label> = <int>        particles (1 to 100000), max_iterations, boundary_flag, expand_flag,
//                            distribution_mode
//     <label> = <double>     inertia, cognitive, social, tolerance
// Labels are skipped up to and including their '='. Every failure is printed on standard output
// and on standard error, since the refinement program's operator may watch either.
#include <cstdio>
#include <string>

#include "common/text/text_lines.h"
#include "lib/pso/particle_swarm.h"
#include "base/console.h"

namespace pso {
namespace {

void ReportBoth(const std::string& text) {
    os::ConsoleWrite(text);
    std::fputs(text.c_str(), stderr);
}

struct IntField {
    const char* name;
    int32_t PSOconfig::*field;
    int32_t lowest;
    int32_t highest;  // -1: no upper bound
};

// A swarm is allocated and placed whole before its first cost: far more particles than a track's
// refinement evaluates would take gigabytes.
constexpr int32_t MostParticles = 100000;

constexpr IntField IntFields[] = {
    {"particles", &PSOconfig::particles, 1, MostParticles},
    {"max_iterations", &PSOconfig::max_iterations, 1, -1},
    {"boundary_flag", &PSOconfig::boundary_flag, 0, 1},
    {"expand_flag", &PSOconfig::expand_flag, 0, 1},
    {"distribution_mode", &PSOconfig::distribution_mode, 0, 1},
};

struct DoubleField {
    const char* name;
    double PSOconfig::*field;
};

constexpr DoubleField DoubleFields[] = {
    {"inertia", &PSOconfig::inertia},
    {"cognitive", &PSOconfig::cognitive},
    {"social", &PSOconfig::social},
    {"tolerance", &PSOconfig::tolerance},
};

bool ReportUnreadable(const std::string& path, const char* name) {
    ReportBoth(common::text::Format("ERROR ===> PSO Config file %s: no number read for %s\n\n",
                                    path.c_str(), name));
    return false;
}

}  // namespace

int ParticleSwarm_ReadConfig(const std::string& path, PSOconfig& config) {
    common::text::TextLineReader reader;
    if (!reader.Open(path)) {
        ReportBoth(common::text::Format("ERROR ===> PSO Config file %s could not be opened\n\n",
                                        path.c_str()));
        return 1;
    }

    std::string line;
    double version = 0.0;
    if (!common::text::ReadLabelledLine(reader, line) || !common::text::LabelledDouble(line, version)) {
        ReportUnreadable(path, "version");
        return 1;
    }
    if (version != 0.1) {
        ReportBoth(common::text::Format("ERROR ===> PSO Config file version %lf not valid for %s\n\n",
                                        version, path.c_str()));
        return 1;
    }

    PSOconfig read;
    for (const IntField& f : IntFields) {
        int32_t value = 0;
        if (!common::text::ReadLabelledLine(reader, line) || !common::text::LabelledInt(line, value)) {
            ReportUnreadable(path, f.name);
            return 1;
        }
        if (value < f.lowest || (f.highest >= 0 && value > f.highest)) {
            std::string allowed = f.highest < 0                 ? common::text::Format("at least %d", f.lowest)
                                  : f.highest == f.lowest + 1 ? common::text::Format("%d or %d", f.lowest, f.highest)
                                                              : common::text::Format("%d to %d", f.lowest, f.highest);
            ReportBoth(common::text::Format("ERROR ===> PSO Config file %s: %s = %d must be %s\n\n",
                                            path.c_str(), f.name, value, allowed.c_str()));
            return 1;
        }
        read.*f.field = value;
    }
    for (const DoubleField& f : DoubleFields) {
        double value = 0.0;
        if (!common::text::ReadLabelledLine(reader, line) || !common::text::LabelledDouble(line, value)) {
            ReportUnreadable(path, f.name);
            return 1;
        }
        read.*f.field = value;
    }
    config = read;
    return 0;
}

}  // namespace pso
