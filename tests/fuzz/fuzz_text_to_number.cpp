// Any text the player types at the number prompt or a file holds turns into a number or stops
// the program with "Overflow"; nothing else may happen, and no number beyond what a
// single-precision variable holds gets through.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "fuzz_support.h"
#include "services/error.h"
#include "services/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Machine machine;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    double value = services::text_to_number(text);
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) __builtin_trap();
    (void)services::number_to_text(value);
  } catch (const services::FatalError& e) {
    if (e.message != "Overflow") __builtin_trap();
  }
  return 0;
}
