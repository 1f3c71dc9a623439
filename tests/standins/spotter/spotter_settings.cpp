/*
 * Builds SpotterSettings in three layers: defaults from ORVI_SKY_TRUTH_LOG and the program folder,
 * then each Key=Value line of the settings file, then each ORVI_SPOTTER_<KEY> variable. Every
 * value goes through Apply, so a later layer replaces an earlier one key by key. Problems are
 * collected as text lines and never stop the load.
 */
#include "tests/standins/spotter/spotter_settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace spotter {
namespace {

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The whole text must be a number: "12" passes, while "12ms" and "" fail, and out is left
// unchanged on failure.
bool ToNumber(const std::string& text, double& out) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return false;
    out = v;
    return true;
}

void Apply(SpotterSettings& s, const std::string& key, const std::string& value, const std::string& where,
           std::string* problems) {
    // Keys match in any case, and messages show the key as written.
    std::string k = Upper(key);
    double number = 0.0;
    auto need = [&]() {
        if (ToNumber(value, number)) return true;
        if (problems) *problems += where + ": " + key + " needs a number, not \"" + value + "\"\n";
        return false;
    };
    if (k == "TRUTHLOG") s.truthLog = value;
    else if (k == "CALLLOG") s.callLog = value;
    else if (k == "FAULTMATCH") s.faultMatch = value;
    else if (k == "EXITCODE") { if (value.empty()) s.exitCode.reset(); else if (need()) s.exitCode = static_cast<int>(number); }
    else if (k == "SLEEPMS") { if (need()) s.sleepMs = number; }
    else if (k == "HANG") { if (need()) s.hang = number != 0.0; }
    else if (k == "MALFORMED") { if (need()) s.malformed = number != 0.0; }
    else if (problems) *problems += where + ": unknown setting " + key + "\n";
}

}  // namespace

SpotterSettings LoadSpotterSettings(const std::string& programFolder, std::string* problems) {
    SpotterSettings s;
    if (const char* truth = std::getenv("ORVI_SKY_TRUTH_LOG")) s.truthLog = truth;
    s.callLog = programFolder + "spotter_calls.txt";

    const char* named = std::getenv("ORVI_SPOTTER_SETTINGS");
    // An empty ORVI_SPOTTER_SETTINGS counts as unset, and a file that cannot be opened reads as no
    // lines.
    std::string file = (named && *named) ? named : programFolder + "spotter_settings.txt";
    std::ifstream in(file);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        size_t eq = t.find('=');
        std::string where = file + " line " + std::to_string(lineNo);
        if (eq == std::string::npos) {
            if (problems) *problems += where + ": not Key=Value\n";
            continue;
        }
        // The line is split at the first '=', so a value may itself hold '='. An empty key still
        // goes to Apply, which reports it as unknown.
        Apply(s, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)), where, problems);
    }
    // The variable name is the key in capitals, so CallLog becomes ORVI_SPOTTER_CALLLOG. A
    // variable set to empty is still applied, so it can empty TruthLog or clear ExitCode.
    for (const char* key : {"TruthLog", "CallLog", "ExitCode", "SleepMs", "Hang", "Malformed", "FaultMatch"}) {
        std::string env = "ORVI_SPOTTER_" + Upper(key);
        if (const char* v = std::getenv(env.c_str())) Apply(s, key, Trim(v), env, problems);
    }
    return s;
}

}  // namespace spotter
