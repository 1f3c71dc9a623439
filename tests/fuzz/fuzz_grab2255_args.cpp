// grab2255's command line and the answers typed at its prompts, as an operator or a scheduler's
// settings may give them: the first line holds the arguments (blank-separated), each further
// line answers one prompt. Any input is read or refused with the value named.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "capture/grab2255/grab2255_args.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CommandInput command = fuzz::SplitCommandInput(data, size);
    const std::vector<std::string>& args = command.words;
    std::istringstream lines(command.answers);
    const grab2255::Prompter prompt = [&lines](const std::string&) -> std::optional<std::string> {
        std::string answer;
        if (!std::getline(lines, answer)) return std::nullopt;
        return answer;
    };
    grab2255::Arguments arguments;
    std::string error;
    const grab2255::ArgumentsStatus status = grab2255::ReadArguments(args, prompt, &arguments, &error);
    if (status == grab2255::ArgumentsStatus::Refused && error.empty()) std::abort();
    return 0;
}
