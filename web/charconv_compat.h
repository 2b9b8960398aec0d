#pragma once
// The floating-point conversions of <charconv> that the browser build's C++ library (libc++ 13)
// does not have yet, on its C library's printf and strtod, which are exact (every digit of a
// double's expansion, correctly rounded reading). Included ahead of every source of that build.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  const char* conversion = format == chars_format::scientific ? "%.*e" : format == chars_format::fixed ? "%.*f" : "%.*g";
  const auto room = static_cast<size_t>(last - first);
  // snprintf also writes the terminating zero, which needs its own byte.
  const int written = snprintf(first, room, conversion, precision, value);
  if (written < 0 || static_cast<size_t>(written) >= room) return {last, errc::value_too_large};
  return {first + written, errc{}};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  const string text(first, last);
  if (text.empty() || text.front() == ' ' || text.front() == '+') return {first, errc::invalid_argument};
  char* end = nullptr;
  errno = 0;
  const double read = strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  if (errno == ERANGE) return {ptr, errc::result_out_of_range};
  value = read;
  return {ptr, errc{}};
}

}  // namespace std
#endif
