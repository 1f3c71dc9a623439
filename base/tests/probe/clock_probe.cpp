// Prints the suite clock's UT (milliseconds since 1970) on one line: the child-process tests
// start it to see whether a child's clock agrees with its parent's.
#include <cstdio>

#include "base/clock.h"

int main() {
    std::printf("%lld\n", static_cast<long long>(os::UnixMillisecondsUTC()));
    return 0;
}
