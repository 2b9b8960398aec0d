#pragma once
// Numbers, texts, the random generator and the time of day.
#include <cstdint>
#include <string>
#include <string_view>

#include "services/machine.h"

namespace services {

std::int16_t round_to_int(double x);
double floor_value(double x);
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
