#include "services/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "services/error.h"
#include "services/internal/exact_decimal.h"
#include "services/internal/machine.h"

namespace services {
namespace {

constexpr int shown_digits = 7;

// The random generator: a 24-bit linear congruential sequence.
constexpr std::uint64_t random_multiplier = 214013;
constexpr std::uint64_t random_increment = 1744579;
constexpr std::uint32_t random_mask = (1U << 24) - 1;
constexpr float random_scale = 1.0F / static_cast<float>(1U << 24);

// Beyond these decimal exponents a typed number cannot be held as a number; within them, one
// above the largest single-precision value cannot be held either.
constexpr int largest_exponent = 38;
constexpr double largest_number = std::numeric_limits<float>::max();
constexpr int smallest_exponent = -55;
constexpr long exponent_cap = 1000000;

// Every digit of a double's exact decimal expansion, first digit then the fraction, so that the
// 8th significant digit is the true one and never the product of an earlier rounding.
struct Expansion {
  std::string digits;
  int exponent = 0;  // power of ten of the first digit
};

Expansion expand(double magnitude) {
  // A whole number's digits are its exact expansion. Most numbers the games show are whole, and
  // in the browser's build the full expansion (hundreds of digits through printf) takes about a
  // millisecond each.
  constexpr double exact_integers = 9007199254740992.0;  // 2^53: every whole double below is exact
  if (magnitude < exact_integers && std::floor(magnitude) == magnitude) {
    std::array<char, 20> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), static_cast<std::uint64_t>(magnitude)).ptr;
    Expansion e;
    e.digits.assign(text.data(), end);
    e.exponent = static_cast<int>(e.digits.size()) - 1;
    return e;
  }
  constexpr int exact_precision = 780;  // more than any double's significant digits
  const std::string text = exact_decimal::scientific(magnitude, exact_precision, exact_precision + 16);
  Expansion e;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (; p != end && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') e.digits += *p;
  }
  if (p != end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e.exponent);
  return e;
}

std::string two_digit_exponent(int exponent) {
  std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return (exponent < 0 ? "-" : "+") + digits;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Reads a typed number, passing over blanks wherever they stand.
class NumberReader {
 public:
  explicit NumberReader(std::string_view s) : s_(s) {}
  int peek() {
    while (i_ < s_.size() && is_blank(s_[i_])) ++i_;
    if (i_ == s_.size()) return -1;
    const auto c = static_cast<unsigned char>(s_[i_]);
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  }
  void next() { ++i_; }
  bool take(char c) {
    if (peek() != c) return false;
    next();
    return true;
  }
  bool take_digit(int& digit) {
    const int c = peek();
    if (c < '0' || c > '9') return false;
    digit = c - '0';
    next();
    return true;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

void check_length(int n, const char* operation) {
  if (n < 0) illegal_function_call(operation);
}

}  // namespace

namespace machine {
void reset_numbers(Machine& m) { m.random_state = random_start; }
}  // namespace machine

std::string number_to_text(double x) {
  if (x == 0) return " 0";
  std::string out(1, x < 0 ? '-' : ' ');
  if (!std::isfinite(x)) return out + (std::isnan(x) ? "NaN" : "Inf");

  Expansion e = expand(std::fabs(x));
  std::string digits = e.digits.substr(0, shown_digits);
  int exponent = e.exponent;
  if (e.digits.size() > shown_digits && e.digits[shown_digits] >= '5') {
    int i = shown_digits - 1;
    for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) {
      digits[static_cast<std::size_t>(i)] = '0';
    }
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      digits.insert(0, 1, '1');
      digits.pop_back();
      ++exponent;
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);

  const int n = static_cast<int>(digits.size());
  const int e10 = exponent - (n - 1);  // value = digits x 10^e10
  const int whole = n + e10;           // digits before the point
  if (e10 >= -shown_digits && whole <= shown_digits) {
    if (whole >= n) return out + digits + std::string(static_cast<std::size_t>(whole - n), '0');
    if (whole > 0) {
      const auto split = static_cast<std::size_t>(whole);
      return out + digits.substr(0, split) + '.' + digits.substr(split);
    }
    return out + '.' + std::string(static_cast<std::size_t>(-whole), '0') + digits;
  }
  out += digits[0];
  if (n > 1) out += '.' + digits.substr(1);
  return out + 'E' + two_digit_exponent(exponent);
}

double text_to_number(std::string_view s) {
  NumberReader in(s);
  bool negative = false;
  if (in.take('-')) {
    negative = true;
  } else {
    in.take('+');
  }

  // value = significant x 10^scale, leading zeros dropped from significant
  std::string significant;
  long scale = 0;
  bool point = false;
  for (int digit = 0;;) {
    if (in.take_digit(digit)) {
      if (point) --scale;
      if (digit != 0 || !significant.empty()) significant += static_cast<char>('0' + digit);
    } else if (!point && in.take('.')) {
      point = true;
    } else {
      break;
    }
  }

  const int mark = in.peek();
  if (mark == 'E' || mark == 'D') {
    in.next();
    bool exponent_negative = false;
    if (in.take('-')) {
      exponent_negative = true;
    } else {
      in.take('+');
    }
    long exponent = 0;
    for (int digit = 0; in.take_digit(digit);) exponent = std::min(exponent * 10 + digit, exponent_cap);
    scale += exponent_negative ? -exponent : exponent;
  }

  if (significant.empty()) return 0;
  const long leading = scale + static_cast<long>(significant.size()) - 1;
  if (leading > largest_exponent) overflow("text_to_number");
  if (leading < smallest_exponent) return 0;

  const std::string exact = significant + 'e' + std::to_string(scale);
  const double value = exact_decimal::read(exact);
  if (value > largest_number) overflow("text_to_number");
  return negative ? -value : value;
}

float random_unit(Machine& m) {
  m.random_state = static_cast<std::uint32_t>((m.random_state * random_multiplier + random_increment) & random_mask);
  return static_cast<float>(m.random_state) * random_scale;
}

void seed_random(Machine& m, int n) {
  const auto high = static_cast<std::uint16_t>(n);  // n mod 65536, as the machine's word
  m.random_state = static_cast<std::uint32_t>(high) << 8 | (m.random_state & 0xFFU);
}

std::string clock_text(Machine& m) {
  constexpr int half_second = 50;
  const platform::TimeOfDay t = machine::host(m).time_of_day();
  int hours = t.hours;
  int minutes = t.minutes;
  int seconds = t.seconds;
  if (t.hundredths >= half_second && ++seconds == 60) {
    seconds = 0;
    if (++minutes == 60) {
      minutes = 0;
      ++hours;
    }
  }
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%02d:%02d:%02d", hours, minutes, seconds);
  return text.data();
}

void pause_ms(Machine& m, int milliseconds) {
  machine::sleep_until(m, machine::now(m) + platform::counts_from_ms(std::max(milliseconds, 0)));
}

std::string first_chars(std::string_view s, int n) {
  check_length(n, "first_chars");
  return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string last_chars(std::string_view s, int n) {
  check_length(n, "last_chars");
  const std::size_t count = std::min(s.size(), static_cast<std::size_t>(n));
  return std::string(s.substr(s.size() - count));
}

std::string chars_from(std::string_view s, int position, int count) {
  if (position < 1 || count < -1) illegal_function_call("chars_from");
  const auto start = static_cast<std::size_t>(position - 1);
  if (start >= s.size()) return "";
  return std::string(count == -1 ? s.substr(start) : s.substr(start, static_cast<std::size_t>(count)));
}

int code_of(std::string_view s) {
  if (s.empty()) illegal_function_call("code_of");
  return static_cast<unsigned char>(s.front());
}

}  // namespace services
