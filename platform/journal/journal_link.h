#pragma once
// A game's link: a whole game's journal as text that fits in the fragment of a page's address,
// so that a game can be sent to someone as a link and played back where it arrives, in a page
// or by the desktop's replay. The link's text is `game=` and the base64url (no padding) of a
// raw deflate stream of:
//
//   "CGAGAME" and the link format's number (one byte, 1)
//   the build that made it: one byte of length, then its version text
//   the hole files it carries: one byte of count, then for each one byte of name length, the
//     name, four bytes of size (least significant first) and the file's bytes
//   the journal's bytes, to the end
//
// The hole files are carried only when the game was not played on the site's own; without
// them the game is played back on the hole files of the place it is opened in, which the
// journal's checksums must match.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::journal {

// A link that cannot be played back: the message is one sentence for the player.
class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The key of a game's link in an address's fragment: PAGE.html#game=...
inline constexpr std::string_view link_key = "game=";
inline constexpr std::string_view link_magic = "CGAGAME";
inline constexpr std::uint8_t link_format = 1;
// The longest link text read, in characters: a link past it is refused, never cut.
inline constexpr std::size_t longest_link_text = 64 * 1024;
// The most its contents may inflate to.
inline constexpr std::size_t longest_link_contents = std::size_t{1} << 20;
inline constexpr std::size_t most_link_files = 64;

struct LinkFile {
  std::string name;
  std::string bytes;
  friend bool operator==(const LinkFile&, const LinkFile&) = default;
};

struct Link {
  std::string build;            // the version of the build that made it
  std::vector<LinkFile> holes;  // empty: the game was played on the site's own hole files
  std::string journal;
  friend bool operator==(const Link&, const Link&) = default;
};

// The contents a link's deflate stream holds (before deflating; the page deflates them).
std::string encode_link_contents(const Link& link);
// The contents of a link's inflated stream. Throws LinkError.
Link decode_link_contents(std::string_view contents);

// The link a text holds: a whole address (…#game=…), the fragment, or the value alone;
// spaces and line ends around it are dropped. Throws LinkError, saying why in one sentence:
// too long, not a game's link, damaged, of a newer link format.
Link read_link(std::string_view text);

}  // namespace platform::journal
