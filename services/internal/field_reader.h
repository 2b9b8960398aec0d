#pragma once
// Inside the service layer only: the field syntax of the machine's sequential text files.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace services::fields {

// The rest of a file's text from the reading point. The text ends where the file's end mark
// (byte 26) was; bytes 0 inside it are passed over as if absent.
class TextCursor {
 public:
  TextCursor() = default;
  explicit TextCursor(std::string text) : text_(std::move(text)) {}

  std::optional<char> peek();
  void advance() { ++pos_; }  // past the character peek() returned
  bool at_end() { return !peek().has_value(); }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

inline constexpr std::size_t longest_field = 255;

struct TextValue {
  std::string text;
  bool quoted = false;
};

// One field for a text target, and one for a number target (its text, not yet converted). Both
// expect at least one character to remain.
TextValue read_text(TextCursor& cursor);
std::string read_number_text(TextCursor& cursor);

}  // namespace services::fields
