/*
 * FormsLog hands each line to the routine last given to SetFormsLog; with none set, or an empty
 * one, it writes the line to standard error.
 */
#include "platform/forms/forms_log.h"

#include <cstdio>

namespace forms {
namespace {

std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void SetFormsLog(std::function<void(const std::string&)> writeLine) { Sink() = std::move(writeLine); }

void FormsLog(const std::string& line) {
    if (Sink()) {
        Sink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

}  // namespace forms
