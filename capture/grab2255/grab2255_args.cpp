/*
 * Reads grab2255's settings from the command line and asks at the console for any that are not
 * given. Reader keeps a single status. The first refused value or missing answer sets it, and
 * every later ask or take is then skipped, so the error text describes only that first problem.
 * The output is written only when every value succeeds.
 */
#include "capture/grab2255/grab2255_args.h"

#include "lib/capture/argument_values.h"
#include "base/console.h"

namespace grab2255 {
namespace {

std::string Trimmed(const std::string& text) {
    // Only spaces and tabs are trimmed; an all-blank text gives an empty string.
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

class Reader {
public:
    Reader(const Prompter& prompt, std::string* error) : prompt_(prompt), error_(error) {}
    ArgumentsStatus status = ArgumentsStatus::Ok;

    void AskInt(const char* prompt, const char* what, int* value) {
        std::string answer;
        if (!Ask(prompt, what, &answer)) return;
        os::ConsoleWrite("\n");
        TakeInt(answer, what, value);
    }
    void AskDuration(const char* prompt, double* value) {
        std::string answer;
        if (!Ask(prompt, "the duration", &answer)) return;
        os::ConsoleWrite("\n");
        TakeDuration(answer, value);
    }
    void AskFolder(const char* prompt, std::string* value) {
        std::string answer;
        if (!Ask(prompt, "the ORVI directory location", &answer)) return;
        // "%s" takes the first word.
        answer = Trimmed(answer);
        *value = answer.substr(0, answer.find_first_of(" \t"));
        // A blank folder answer counts as no answer and gets its own message.
        if (value->empty()) {
            status = ArgumentsStatus::NoAnswer;
            *error_ = " ERROR ===> No answer for the ORVI directory location\n";
        }
    }
    void TakeInt(const std::string& text, const char* what, int* value) {
        // A value is parsed only while the status is still Ok; a failed parse marks it Refused.
        if (status == ArgumentsStatus::Ok && !capture::TakeInteger(text, what, value, error_))
            status = ArgumentsStatus::Refused;
    }
    void TakeDuration(const std::string& text, double* value) {
        if (status == ArgumentsStatus::Ok && !capture::TakeDuration(text, value, error_))
            status = ArgumentsStatus::Refused;
    }

private:
    bool Ask(const char* prompt, const char* what, std::string* answer) {
        if (status != ArgumentsStatus::Ok) return false;
        std::optional<std::string> line = prompt_(prompt);
        // When the prompter returns no line, the status becomes NoAnswer and the message tells the
        // user to give the value on the command line.
        if (!line) {
            status = ArgumentsStatus::NoAnswer;
            *error_ = std::string("\n ERROR ===> No answer for ") + what +
                      ": give it on the command line when no one is at the console\n";
            return false;
        }
        *answer = Trimmed(*line);
        return true;
    }

    const Prompter& prompt_;
    std::string* error_;
};

const char* const kCameraPrompts[4] = {
    " Enter the 1st camera number: ", " Enter the 2nd camera number: ",
    " Enter the 3rd camera number: ", " Enter the 4th camera number: "};
const char* const kCameraNames[4] = {"the 1st camera number", "the 2nd camera number",
                                     "the 3rd camera number", "the 4th camera number"};

}  // namespace

ArgumentsStatus ReadArguments(const std::vector<std::string>& args, const Prompter& prompt, Arguments* out,
                              std::string* error) {
    Reader r(prompt, error);
    Arguments a;
    const size_t n = args.size();
    const char* flagPrompt = " Enter the archive flag (0=NO, 1=COPY, 2=MOVE, -1=NoDetect): ";
    const char* processesPrompt = " Enter the number of detection processes: ";
    const char* durationPrompt = " Enter the duration in +hours or sun elevation in -degrees: ";
    const char* folderPrompt = " Enter the ORVI directory location (without \\ORVI): ";
    // No arguments, or more than 8, means every value is asked for at the console.
    if (n == 0 || n > 8) {
        r.AskInt(flagPrompt, "the archive flag", &a.archiveFlag);
        for (int i = 0; i < 4; ++i) r.AskInt(kCameraPrompts[i], kCameraNames[i], &a.cameras[static_cast<size_t>(i)]);
        r.AskInt(processesPrompt, "the number of detection processes", &a.processes);
        r.AskDuration(durationPrompt, &a.duration);
        r.AskFolder(folderPrompt, &a.baseFolder);
    } else {
        r.TakeInt(args[0], "the archive flag", &a.archiveFlag);
        // Cameras come from the arguments only when all four are present; with 1 to 4 arguments,
        // only args[0] is used and the cameras are asked for.
        if (n >= 5) {
            for (int i = 0; i < 4; ++i) r.TakeInt(args[static_cast<size_t>(i) + 1], kCameraNames[i], &a.cameras[static_cast<size_t>(i)]);
        } else {
            for (int i = 0; i < 4; ++i) r.AskInt(kCameraPrompts[i], kCameraNames[i], &a.cameras[static_cast<size_t>(i)]);
        }
        // Values past the end of a short list are not asked for; with 5 arguments, processes and
        // duration keep the Arguments defaults.
        if (n >= 6) r.TakeInt(args[5], "the number of detection processes", &a.processes);
        if (n >= 7) r.TakeDuration(args[6], &a.duration);
        if (n == 8) {
            // An eighth argument is taken as it stands, without the trimming or first-word rule
            // that AskFolder applies.
            a.baseFolder = args[7];
        } else {
            r.AskFolder(folderPrompt, &a.baseFolder);
        }
    }
    // On any failure the output is left untouched.
    if (r.status == ArgumentsStatus::Ok) *out = a;
    return r.status;
}

}  // namespace grab2255
