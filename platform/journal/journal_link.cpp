/*
 * Packs a game's journal and its hole files into one string of bytes, and gets them back from the
 * text of a link. read_link cuts the value out of the text, decodes its base64url, inflates it
 * within a limit and hands the result to decode_link_contents, which is the reverse of
 * encode_link_contents. Deflating and base64url encoding are not done here. What cannot be read
 * ends in a LinkError whose message is meant for the player.
 */
#include "platform/journal/journal_link.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/journal/inflate.h"

namespace platform::journal {
namespace {

constexpr std::string_view base64url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// The largest length that fits in the single byte put_short writes.
constexpr std::size_t longest_short_field = 255;

// The bytes of base64url text without padding; nothing for text that is not.
std::optional<std::string> from_base64url(std::string_view text) {
  std::array<int, 256> value{};
  // -1 marks a character outside the alphabet, which includes the padding sign '='.
  value.fill(-1);
  for (std::size_t i = 0; i < base64url.size(); ++i)
    value[static_cast<std::uint8_t>(base64url[i])] = static_cast<int>(i);
  // Four characters carry three bytes, and a rest of two or three carries one or two. A single one
  // left over holds six bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    const int v = value[static_cast<std::uint8_t>(c)];
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    held += 6;
    // "TW" is 19 and 22, giving 1238 in twelve bits: the upper eight are 77, 'M', and the lower
    // four stay held. Bits still held at the end of the text are dropped. Older bits shift out of
    // the top of `bits` unused.
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<char>((bits >> held) & 0xFFU));
    }
  }
  return out;
}

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  std::string_view take(std::size_t count) {
    if (in_.size() - at_ < count) throw LinkError("This link is damaged: it ends too soon.");
    const auto part = in_.substr(at_, count);
    at_ += count;
    return part;
  }
  std::uint8_t byte() { return static_cast<std::uint8_t>(take(1)[0]); }
  std::uint32_t size() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return value;
  }
  std::string_view rest() { return take(in_.size() - at_); }

 private:
  std::string_view in_;
  std::size_t at_ = 0;
};

void put_short(std::string& out, const std::string& text) {
  // Refused rather than cut: a length of 256 would be stored as 0 and put the reader out of step.
  if (text.size() > longest_short_field) throw LinkError("A name in this link is too long.");
  out.push_back(static_cast<char>(text.size()));
  out += text;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\r\n";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  // A last character that is not space surely exists once a first one was found.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

std::string encode_link_contents(const Link& link) {
  // This bound also lets the count fit in its one byte.
  if (link.holes.size() > most_link_files) throw LinkError("This link would carry too many hole files.");
  std::string out(link_magic);
  out.push_back(static_cast<char>(link_format));
  put_short(out, link.build);
  out.push_back(static_cast<char>(link.holes.size()));
  for (const auto& file : link.holes) {
    put_short(out, file.name);
    const auto size = static_cast<std::uint32_t>(file.bytes.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((size >> (8 * i)) & 0xFFU));
    out += file.bytes;
  }
  // The journal goes last and without a length, as the reader takes all that remains.
  out += link.journal;
  return out;
}

Link decode_link_contents(std::string_view contents) {
  Reader in(contents);
  // Tested before anything is taken, so that contents shorter than the magic are called no link
  // rather than a damaged one.
  if (contents.substr(0, link_magic.size()) != link_magic) throw LinkError("This is not a game's link.");
  in.take(link_magic.size());
  // The format comes before the other fields, since their layout depends on it.
  if (const auto format = in.byte(); format != link_format) {
    throw LinkError("This link is of a link format (" + std::to_string(format) +
                    ") that this build does not read: it was made by another build.");
  }
  Link link;
  link.build = std::string(in.take(in.byte()));
  const std::size_t count = in.byte();
  if (count > most_link_files) throw LinkError("This link is damaged: it names too many hole files.");
  for (std::size_t i = 0; i < count; ++i) {
    LinkFile file;
    file.name = std::string(in.take(in.byte()));
    // Without separators, colons or a leading dot, the name can be neither a path nor "..".
    if (file.name.empty() || file.name.find_first_of("/\\:") != std::string::npos || file.name[0] == '.') {
      throw LinkError("This link is damaged: it carries a hole file without a plain name.");
    }
    // take compares the size with the bytes left before anything is copied, so a false size fails
    // without a large allocation.
    file.bytes = std::string(in.take(in.size()));
    link.holes.push_back(std::move(file));
  }
  // The journal's own bytes are not checked here, and may even be empty.
  link.journal = std::string(in.rest());
  return link;
}

Link read_link(std::string_view text) {
  text = trimmed(text);
  // The limit counts the whole trimmed text, with any address before the value.
  if (text.size() > longest_link_text) {
    throw LinkError("This link is longer than the " + std::to_string(longest_link_text) +
                    " characters a game's link may have, and is not played.");
  }
  // Text without the key is taken as the bare value. "PAGE.html#game=AbC&at=3" leaves "AbC" after
  // the cut at '&' below.
  if (const auto at = text.find(link_key); at != std::string_view::npos) text = text.substr(at + link_key.size());
  // Anything after the value in the fragment (&at=...) is the page's, not the link's.
  text = text.substr(0, text.find('&'));
  const auto bytes = from_base64url(text);
  if (!bytes || bytes->empty()) throw LinkError("This is not a game's link: its text is not what a link holds.");
  std::string contents;
  try {
    // The limit keeps a short text from inflating to an enormous one. Its failure is turned into a
    // LinkError, so callers have one type to catch.
    contents = inflate_raw(*bytes, longest_link_contents);
  } catch (const InflateError& e) {
    throw LinkError(std::string("This link is damaged: ") + e.what() + ".");
  }
  return decode_link_contents(contents);
}

}  // namespace platform::journal
