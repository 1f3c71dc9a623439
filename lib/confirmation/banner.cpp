/*
 * Prints the start-up banner and the per-track separator to the console.
 */
#include "lib/confirmation/banner.h"

#include <string>

#include "base/console.h"
#include "common/text/format.h"

namespace confirmation {

void PrintBanner(const char* titleFormat) {
    const std::string rule(57, '=');
    os::ConsoleWrite(common::text::Format("\n%s\n", rule.c_str()));
    // titleFormat is used as a format string with kVersion as its only argument.
    os::ConsoleWrite(common::text::Format(titleFormat, kVersion));
    os::ConsoleWrite(common::text::Format("\n%s\n\n", rule.c_str()));
}

void PrintSeparator() { os::ConsoleWrite(common::text::Format("\n %s \n", std::string(71, '=').c_str())); }

}  // namespace confirmation
