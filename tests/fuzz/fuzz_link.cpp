// A game's link on arbitrary text: the raw bytes as a deflate stream, and the text as a link.
// A stream inflates within its bound or is refused with an InflateError; a link is read, or
// refused with a LinkError of one sentence; what it reads writes back to the same contents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/journal/inflate.h"
#include "platform/journal/journal_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t bound = 4096;
  try {
    if (platform::journal::inflate_raw(bytes, bound).size() > bound) __builtin_trap();
  } catch (const platform::journal::InflateError& e) {
    if (std::string_view(e.what()).empty()) __builtin_trap();
  }
  try {
    const auto link = platform::journal::read_link(bytes);
    const auto again = platform::journal::encode_link_contents(link);
    if (!(platform::journal::decode_link_contents(again) == link)) __builtin_trap();
  } catch (const platform::journal::LinkError& e) {
    const std::string_view said = e.what();
    if (said.empty() || said.back() != '.') __builtin_trap();
  }
  return 0;
}
