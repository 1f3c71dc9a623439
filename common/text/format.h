#pragma once
// printf-style formatting into a std::string, of any length; the compiler checks the arguments
// against the format.
#include <cstdarg>
#include <string>

namespace common::text {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace common::text
