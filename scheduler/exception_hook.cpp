#include <cstdio>

#include "scheduler/duskwatch.h"

namespace scheduler {

std::string ExceptionHookText(const std::string& className, const void* address, const std::string& message,
                              bool isOSException) {
    char where[32];
    std::snprintf(where, sizeof where, "%p", address);
    std::string text = " " + className + " at adress " + where + ": " + message + " ";
    if (isOSException) text = " OS " + text;
    return " HOOK: " + text;
}

}  // namespace scheduler
