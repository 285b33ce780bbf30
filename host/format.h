// printf-style formatting into a string of whatever length the text needs.
#pragma once
#include <cstdarg>
#include <string>

namespace host {

std::string FormatV(const char* format, va_list ap);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace host
