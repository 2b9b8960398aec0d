#pragma once
// Numbers, texts, the random generator and the time of day.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/error.h"
#include "services/machine.h"

namespace services {

// Halves away from zero, and an overflow outside 16 bits. Inline: the games round every cell
// position they draw or look up, millions of times when a tool plays a hole's every stroke.
inline std::int16_t round_to_int(double x) {
  constexpr double half = 0.5;
  const double magnitude = std::fabs(x);
  if (magnitude < half) return 0;
  const double rounded = std::copysign(std::floor(magnitude + half), x);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) overflow("round_to_int");
  return static_cast<std::int16_t>(rounded);
}
inline double floor_value(double x) { return std::floor(x); }
std::string number_to_text(double x);
double text_to_number(std::string_view s);
float random_unit(Machine& m);
void seed_random(Machine& m, int n);
std::string clock_text(Machine& m);

// A fixed pause standing in for the games' empty counting loops.
void pause_ms(Machine& m, int milliseconds);

// Text operations of the games.
std::string first_chars(std::string_view s, int n);
std::string last_chars(std::string_view s, int n);
std::string chars_from(std::string_view s, int position, int count = -1);  // count -1: all
int code_of(std::string_view s);

}  // namespace services
