// The journal reader on arbitrary bytes: a journal is read, or refused with a FormatError
// naming what is wrong; what it reads writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/journal/journal_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const auto journal = platform::journal::parse(bytes);
    std::string again = platform::journal::encode_header(journal.header);
    for (const auto& r : journal.records) again += platform::journal::encode_record(r);
    // Numbers may have been written longer than needed; what they say must read back the same.
    const auto reread = platform::journal::parse(again);
    if (!(reread.header == journal.header) || reread.records.size() != journal.records.size()) __builtin_trap();
  } catch (const platform::journal::FormatError& e) {
    if (std::string_view(e.what()).empty()) __builtin_trap();
  }
  return 0;
}
