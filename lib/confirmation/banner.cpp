#include "lib/confirmation/banner.h"

#include <cstdio>

namespace confirmation {

void PrintBanner(const char* titleFormat) {
    const std::string rule(57, '=');
    std::printf("\n%s\n", rule.c_str());
    std::printf(titleFormat, kVersion);
    std::printf("\n%s\n\n", rule.c_str());
    std::fflush(stdout);
}

void PrintSeparator() {
    std::printf("\n %s \n", std::string(71, '=').c_str());
    std::fflush(stdout);
}

}  // namespace confirmation
