/*
 * Turns a script text into a list of entries, one per line or one per character of a keys line,
 * and walks it with a cursor. Due passes over waits that are over and returns the next entry
 * without taking it; Take moves past it and starts the timer of a wait that follows. The
 * process-wide script is loaded once, from ORVI_INPUT_SCRIPT unless SetActiveInputScript came
 * first. NextScriptAnswer takes answer entries from it and ends the program with
 * kInputScriptRunOutCode when the script is absent, runs out or offers anything else.
 */
#include "platform/kit/input_script.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "base/clock.h"
#include "base/fatal.h"

namespace kit {
namespace {

// Removes surrounding whitespace only; inner spaces are kept.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// The whole text must be a base-10 number within low..high: 12x fails, 300 fails against a high of
// 255, and the value strtol clamps to on overflow falls outside any range used here.
bool ParseInt(const std::string& text, long low, long high, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < low || value > high) return false;
    out = int(value);
    return true;
}

// Key names as a person would write them; returns -1 for an unknown name.
int KeyCode(const std::string& name) {
    // A single character stands for itself, so a lone # is that character and not a code.
    if (name.size() == 1) return static_cast<unsigned char>(name[0]);
    if (name.size() == 2 && name[0] == '^' && std::isalpha(static_cast<unsigned char>(name[1]))) {
        // A caret and a letter of either case give CTRL codes: ^c and ^C both give 3.
        return std::toupper(static_cast<unsigned char>(name[1])) - 'A' + 1;
    }
    if (name == "ENTER") return 13;
    if (name == "ESC") return 27;
    if (name == "SPACE") return ' ';
    if (name == "TAB") return 9;
    if (name == "BACKSPACE") return 8;
    int code = 0;
    // #n gives the code n directly for 0..255; #256 is unknown.
    if (name.size() > 1 && name[0] == '#' && ParseInt(name.substr(1), 0, 255, code)) return code;
    return -1;
}

ScriptEntry ParseClick(const std::string& rest, const std::string& where) {
    ScriptEntry entry;
    entry.kind = ScriptEntry::Kind::Click;
    // The title must open with a quote at the start and close with another; nothing is unescaped,
    // so a title cannot contain a quote.
    size_t close = rest.size() > 1 && rest[0] == '"' ? rest.find('"', 1) : std::string::npos;
    if (close == std::string::npos) {
        throw std::runtime_error(where + ": a click needs the window title in double quotes");
    }
    entry.window = rest.substr(1, close - 1);
    std::istringstream numbers(rest.substr(close + 1));
    std::string x, y, extra;
    // Anything after the two numbers fails: "Sky" 10 20 is accepted, "Sky" 10 20 30 is not.
    numbers >> x >> y >> extra;
    if (!ParseInt(x, 0, 100000, entry.x) || !ParseInt(y, 0, 100000, entry.y) || !extra.empty()) {
        throw std::runtime_error(where + ": a click needs two pixel numbers after the title");
    }
    return entry;
}

struct ScriptHolder {
    bool loaded = false;
    std::unique_ptr<InputScript> script;
};

// A function-local static, so the holder is built on first use whatever order other statics start
// in.
ScriptHolder& Holder() {
    static ScriptHolder holder;
    return holder;
}

}  // namespace

InputScript InputScript::Parse(std::string_view text, const std::string& name) {
    InputScript script;
    script.name_ = name;
    int lineNumber = 0;
    size_t pos = 0;
    // The <= test reads a last line without a newline; text ending in a newline yields one extra
    // empty line, which is skipped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        // Blank lines and lines starting with # are skipped, but lineNumber still counts them, so
        // messages name the file's real lines.
        if (line.empty() || line[0] == '#') continue;
        size_t split = line.find_first_of(" \t");
        std::string word = line.substr(0, split);
        std::string rest = split == std::string::npos ? "" : Trim(line.substr(split));
        std::string where = name + " line " + std::to_string(lineNumber);
        ScriptEntry entry;
        entry.line = lineNumber;
        if (word == "key") {
            // Alt+ needs something after it; a single character after it is upper-cased, so Alt+a
            // and Alt+A give the same key with alt set.
            if (rest.size() > 4 && rest.compare(0, 4, "Alt+") == 0) {
                entry.alt = true;
                rest = rest.substr(4);
                if (rest.size() == 1) rest[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
            }
            entry.key = KeyCode(rest);
            if (entry.key < 0) throw std::runtime_error(where + ": unknown key \"" + rest + "\"");
        } else if (word == "keys") {
            if (rest.empty()) throw std::runtime_error(where + ": keys needs some text");
            // Each character becomes its own entry with this line's number; inner spaces count, so
            // keys a b gives a, a space and b.
            for (char c : rest) {
                entry.key = static_cast<unsigned char>(c);
                script.entries_.push_back(entry);
            }
            continue;
        } else if (word == "click") {
            // ParseClick builds a fresh entry, so the line number is set again afterwards.
            entry = ParseClick(rest, where);
            entry.line = lineNumber;
        } else if (word == "wait") {
            int ms = 0;
            // At most 86400000 ms, one day.
            if (!ParseInt(rest, 0, 86400000, ms)) {
                throw std::runtime_error(where + ": wait needs milliseconds, not \"" + rest + "\"");
            }
            entry.kind = ScriptEntry::Kind::Wait;
            entry.waitMs = ms;
        } else if (word == "waitfile") {
            if (rest.empty()) throw std::runtime_error(where + ": waitfile needs a path");
            entry.kind = ScriptEntry::Kind::WaitFile;
            entry.text = rest;
        } else if (word == "answer") {
            // An answer may be empty, which replies with an empty string.
            entry.kind = ScriptEntry::Kind::Answer;
            entry.text = rest;
        } else if (word == "press" || word == "save") {
            if (rest.empty()) throw std::runtime_error(where + ": " + word + " needs a " + (word == "press" ? "caption" : "name"));
            entry.kind = word == "press" ? ScriptEntry::Kind::Press : ScriptEntry::Kind::Save;
            entry.text = rest;
        } else if (word == "cancel" || word == "close") {
            if (!rest.empty()) throw std::runtime_error(where + ": " + word + " takes nothing after it");
            entry.kind = word == "cancel" ? ScriptEntry::Kind::Cancel : ScriptEntry::Kind::Close;
        } else {
            throw std::runtime_error(where + ": unknown entry \"" + word +
                                     "\" (key, keys, click, wait, waitfile, answer, press, cancel, save or close)");
        }
        script.entries_.push_back(entry);
    }
    // A script that starts with a wait starts its timer at parse time.
    script.StartWaitIfAny();
    return script;
}

InputScript InputScript::Load(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read the input script " + path.string());
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), path.string());
}

void InputScript::StartWaitIfAny() {
    if (next_ < entries_.size() && entries_[next_].kind == ScriptEntry::Kind::Wait) {
        // The wait's end is fixed when it becomes the next entry, not when Due first looks at it.
        waitEnds_ = os::ClockSeconds() + entries_[next_].waitMs / 1000.0;
    }
}

const ScriptEntry* InputScript::Due() {
    // The increment and the next wait's start run only when an expired Wait or a present WaitFile
    // is passed; any other entry is returned without moving the cursor.
    for (; next_ < entries_.size(); ++next_, StartWaitIfAny()) {
        const ScriptEntry& entry = entries_[next_];
        if (entry.kind == ScriptEntry::Kind::Wait && os::ClockSeconds() < waitEnds_) return nullptr;
        std::error_code ec;
        // A file whose existence cannot be checked counts as absent, since the error_code form
        // does not throw.
        if (entry.kind == ScriptEntry::Kind::WaitFile && !std::filesystem::exists(entry.text, ec)) return nullptr;
        if (entry.kind != ScriptEntry::Kind::Wait && entry.kind != ScriptEntry::Kind::WaitFile) return &entry;
    }
    return nullptr;
}

bool InputScript::RunOut() {
    // Due passes over finished waits first, so a script ending in a wait runs out only once that
    // wait is over.
    Due();
    return next_ >= entries_.size();
}

double InputScript::MsUntilDue() const {
    // A waited-for file is looked for again after a real 20 ms, whatever the clock's speed.
    if (next_ < entries_.size() && entries_[next_].kind == ScriptEntry::Kind::WaitFile) return 20.0 * os::ClockSpeed();
    if (next_ >= entries_.size() || entries_[next_].kind != ScriptEntry::Kind::Wait) return 0.0;
    double ms = (waitEnds_ - os::ClockSeconds()) * 1000.0;
    // A wait already over gives 0, never a negative sleep.
    return ms > 0.0 ? ms : 0.0;
}

void InputScript::Take() {
    // Taking past the end leaves the cursor where it is.
    if (next_ < entries_.size()) ++next_;
    StartWaitIfAny();
}

InputScript* ActiveInputScript() {
    ScriptHolder& holder = Holder();
    // The environment is read once; a later change of ORVI_INPUT_SCRIPT is not seen.
    if (!holder.loaded) {
        holder.loaded = true;
        const char* name = std::getenv("ORVI_INPUT_SCRIPT");
        if (name != nullptr && *name != '\0') {
            try {
                holder.script = std::make_unique<InputScript>(InputScript::Load(name));
            } catch (const std::exception& e) {
                // A script that cannot be read or parsed ends the program with the same code as
                // one that runs out.
                os::FatalExit(std::string(" ====> ERROR: ") + e.what(), kInputScriptRunOutCode, 0.0);
            }
        }
    }
    return holder.script.get();
}

void SetActiveInputScript(const InputScript* script) {
    ScriptHolder& holder = Holder();
    holder.loaded = true;
    // The script is copied, so the caller keeps its own; null removes the script, and loaded stays
    // true so the environment is never read afterwards.
    holder.script = script ? std::make_unique<InputScript>(*script) : nullptr;
}

void InputScriptRanOut(const InputScript& script, const std::string& what) {
    os::FatalExit(" ====> ERROR: input script " + script.Name() + " ran out while the program waits for " +
                      what,
                  kInputScriptRunOutCode, 0.0);
}

std::string NextScriptAnswer(const std::string& prompt) {
    InputScript* script = ActiveInputScript();
    if (script == nullptr) {
        os::FatalExit(" ====> ERROR: no input script to answer \"" + prompt + "\"", kInputScriptRunOutCode, 0.0);
    }
    for (;;) {
        const ScriptEntry* entry = script->Due();
        if (entry != nullptr) {
            // Only an answer entry may reply to a prompt; a key, click or other entry due now ends
            // the program.
            if (entry->kind != ScriptEntry::Kind::Answer) {
                os::FatalExit(" ====> ERROR: input script " + script->Name() + " line " +
                                  std::to_string(entry->line) + " gives a key or click where the program asks \"" +
                                  prompt + "\"",
                              kInputScriptRunOutCode, 0.0);
            }
            std::string answer = entry->text;
            script->Take();
            return answer;
        }
        if (script->RunOut()) InputScriptRanOut(*script, "an answer to \"" + prompt + "\"");
        // Sleeps until the pending wait ends, or 20 real ms for a waited file, then looks again.
        os::SleepMs(script->MsUntilDue());
    }
}

}  // namespace kit
