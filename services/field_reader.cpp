#include "services/internal/field_reader.h"

namespace services::fields {
namespace {

constexpr char quote = '"';
constexpr char separator = ',';
constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';

void skip_spaces(TextCursor& c) {
  while (c.peek() == ' ') c.advance();
}

// Past a carriage return and the line feed that belongs to it.
void take_line_end(TextCursor& c) {
  c.advance();
  if (c.peek() == line_feed) c.advance();
}

// After a quoted text or a number ended by a space: a separator or a line end that follows
// (spaces aside) belongs to this field; anything else is left for the next one.
void take_trailing_terminator(TextCursor& c) {
  skip_spaces(c);
  const auto next = c.peek();
  if (next == separator) {
    c.advance();
  } else if (next == carriage_return) {
    take_line_end(c);
  }
}

// Passes the spaces before a field; true when a line end (now consumed) came first, which makes
// the field empty.
bool starts_empty(TextCursor& c) {
  skip_spaces(c);
  if (c.peek() != carriage_return) return false;
  take_line_end(c);
  return true;
}

std::string quoted_text(TextCursor& c) {
  c.advance();
  std::string text;
  while (const auto next = c.peek()) {
    if (*next == quote) {
      c.advance();
      take_trailing_terminator(c);
      return text;
    }
    if (text.size() == longest_field) return text;
    text += *next;
    c.advance();
  }
  return text;
}

std::string bare_text(TextCursor& c) {
  std::string text;
  while (const auto next = c.peek()) {
    if (*next == separator) {
      c.advance();
      break;
    }
    if (*next == carriage_return) {
      take_line_end(c);
      break;
    }
    if (text.size() == longest_field) break;
    text += *next;
    c.advance();
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::optional<char> TextCursor::peek() {
  while (pos_ < text_.size() && text_[pos_] == '\0') ++pos_;
  if (pos_ >= text_.size()) return std::nullopt;
  return text_[pos_];
}

TextValue read_text(TextCursor& cursor) {
  if (starts_empty(cursor)) return {};
  if (cursor.peek() == quote) return {quoted_text(cursor), true};
  return {bare_text(cursor), false};
}

std::string read_number_text(TextCursor& cursor) {
  std::string text;
  if (starts_empty(cursor)) return text;
  while (const auto next = cursor.peek()) {
    if (*next == separator) {
      cursor.advance();
      break;
    }
    if (*next == carriage_return) {
      take_line_end(cursor);
      break;
    }
    if (*next == ' ') {
      take_trailing_terminator(cursor);
      break;
    }
    if (text.size() == longest_field) break;
    text += *next;
    cursor.advance();
  }
  return text;
}

}  // namespace services::fields
