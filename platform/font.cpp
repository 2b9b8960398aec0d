#include "platform/font.h"

namespace platform {
namespace detail {
// The character generator's contents, generated from the console font at build time.
extern const std::array<Glyph, 256> console_glyphs;
}  // namespace detail

const Glyph& glyph(std::uint8_t c) { return detail::console_glyphs[c]; }

}  // namespace platform
