#pragma once
// A double's exact decimal digits and the correctly rounded reading of a decimal number. The
// C++ library's <charconv> does both where it has them; the browser build's library (libc++
// before 14) has only the integer conversions, and there the C library's printf and strtod do
// it, which are exact too (every digit of the expansion, correctly rounded reading).
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define SERVICES_EXACT_DECIMAL_FROM_C_LIBRARY 1
#endif

namespace services::exact_decimal {

// `value` in scientific form with `precision` digits after the point ("1.250e+02"); empty if
// the text would not fit in `room` characters.
inline std::string scientific(double value, int precision, std::size_t room) {
  std::string text(room + 1, '\0');  // snprintf's terminating zero needs its own byte
#ifdef SERVICES_EXACT_DECIMAL_FROM_C_LIBRARY
  const int written = std::snprintf(text.data(), text.size(), "%.*e", precision, value);
  if (written < 0 || static_cast<std::size_t>(written) > room) return {};
  text.resize(static_cast<std::size_t>(written));
#else
  const auto result = std::to_chars(text.data(), text.data() + room, value, std::chars_format::scientific, precision);
  if (result.ec != std::errc{}) return {};
  text.resize(static_cast<std::size_t>(result.ptr - text.data()));
#endif
  return text;
}

// The double nearest to `text`, a decimal number such as "125e-3" (digits, an optional
// exponent, no sign or blanks); 0 if it is not one.
inline double read(std::string_view text) {
  double value = 0;
#ifdef SERVICES_EXACT_DECIMAL_FROM_C_LIBRARY
  const std::string copy(text);
  char* end = nullptr;
  const double read_value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str()) value = read_value;
#else
  std::from_chars(text.data(), text.data() + text.size(), value);
#endif
  return value;
}

}  // namespace services::exact_decimal

#undef SERVICES_EXACT_DECIMAL_FROM_C_LIBRARY
