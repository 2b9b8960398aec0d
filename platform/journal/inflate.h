#pragma once
// A deflate reader (raw deflate, no zlib or gzip wrapper) for text that comes from outside, a
// game's link: every read is bounds-checked, and the output is held to a limit given by the
// caller, so that a small damaged or hostile input can neither read past its end nor grow
// without bound.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::journal {

// A stream that is not deflate, is cut short, or inflates to more than its limit.
class InflateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes the raw deflate stream `in` holds, at most `most` of them. Bytes after the final
// block are refused too: a link is one stream and nothing else.
std::string inflate_raw(std::string_view in, std::size_t most);

}  // namespace platform::journal
