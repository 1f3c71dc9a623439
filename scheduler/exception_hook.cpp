/*
 * Wraps a message as " HOOK: " text, putting " OS " in front of it for OS exceptions.
 */
#include "scheduler/duskwatch.h"

namespace scheduler {

std::string ExceptionHookText(const std::string& what, bool isOSException) {
    std::string text = " " + what + " ";
    if (isOSException) text = " OS " + text;
    return " HOOK: " + text;
}

}  // namespace scheduler
