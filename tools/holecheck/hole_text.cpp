// The hole file's text: line ends, fields, whole numbers in range, and the cells each record
// draws, walked as the loader walks them.
#include "tools/holecheck/hole_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "golf/state.h"

namespace tools::hole_check {

namespace {

constexpr std::size_t header_fields = 7;
// The game hands its whole numbers to the services as 16-bit values.
constexpr long smallest_number = std::numeric_limits<std::int16_t>::min();
constexpr long largest_number = std::numeric_limits<std::int16_t>::max();
constexpr int last_cell = golf::grid_size - 1;

enum class Number { whole, not_whole, out_of_range };

// A field of optional sign and digits. Any number of digits is a whole number; one beyond
// 16 bits is out of range, which the caller reports as such rather than as a bad number.
Number whole_number(std::string_view field, long& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  if (i == field.size()) return Number::not_whole;
  long v = 0;
  bool too_large = false;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return Number::not_whole;
    if (!too_large) v = v * 10 + (field[i] - '0');
    too_large = too_large || v > largest_number + 1;
  }
  v = negative ? -v : v;
  if (too_large || v < smallest_number || v > largest_number) return Number::out_of_range;
  value = v;
  return Number::whole;
}

// The problem with a field that is not a whole number in range; nothing when it is one.
std::optional<std::string> number_problem(std::string_view field, long& value) {
  switch (whole_number(field, value)) {
    case Number::whole: return std::nullopt;
    case Number::not_whole: return "\"" + std::string(field) + "\" is not a whole number";
    case Number::out_of_range: break;
  }
  return "\"" + std::string(field) + "\" is out of range (" + std::to_string(smallest_number) + " to " +
         std::to_string(largest_number) + ")";
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool on_grid(long col, long row) { return col >= 0 && col <= last_cell && row >= 0 && row <= last_cell; }

std::string cell_text(long col, long row) { return "(" + std::to_string(col) + "," + std::to_string(row) + ")"; }

// The first cell a record draws off the grid, walking its cells as the loader does.
std::optional<std::array<long, 2>> first_cell_off_grid(char type, std::span<const long> v) {
  if (type == 'H' || type == 'V') {
    for (long k = std::min(v[0], v[1]); k <= std::max(v[0], v[1]); ++k) {
      const std::array<long, 2> cell = type == 'H' ? std::array{k, v[2]} : std::array{v[2], k};
      if (!on_grid(cell[0], cell[1])) return cell;
    }
    return std::nullopt;
  }
  const long first = v[0], last = v[1], step = v[2], row_step = v[4];
  long row = v[3];
  for (long k = first; step > 0 ? k <= last : k >= last; k += step) {
    row += row_step;
    if (!on_grid(k, row)) return std::array{k, row};
  }
  return std::nullopt;
}

// Splits the text into lines, checking the CR LF ends and the end right after the last one.
std::vector<std::string_view> text_lines(std::string_view text, std::vector<std::string>& problems) {
  std::vector<std::string_view> lines;
  if (text.empty()) {
    problems.push_back("the file is empty");
    return lines;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      problems.push_back("the last line has no CR LF line end");
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line_no = "line " + std::to_string(i + 1);
    if (trimmed(lines[i]).empty()) {
      problems.push_back(line_no + " is blank (a blank line reads as an empty record type)");
    }
    if (lines[i].find_first_of("\r\n\"") != std::string_view::npos) {
      problems.push_back(line_no + " holds a stray CR, LF or quote");
    }
  }
  return lines;
}

void check_records(const std::vector<std::string_view>& fields, std::vector<std::string>& problems) {
  std::size_t i = header_fields;
  while (i < fields.size()) {
    const std::string_view type = fields[i];
    const std::string where = "record " + std::string(type) + " at field " + std::to_string(i + 1);
    std::size_t count = 0;
    if (type == "H" || type == "V")
      count = 3;
    else if (type == "D")
      count = 5;
    if (count == 0) {
      problems.push_back("field " + std::to_string(i + 1) + " \"" + std::string(type) +
                         "\" is not a record type (H, V or D)");
      return;
    }
    if (i + count >= fields.size()) {
      problems.push_back(where + " is cut short");
      return;
    }
    std::array<long, 5> v{};
    bool good = true;
    for (std::size_t k = 0; k < count; ++k) {
      if (const auto problem = number_problem(fields[i + 1 + k], v[k])) {
        problems.push_back(where + ": " + *problem);
        good = false;
      }
    }
    // Every field of H and V, and the first and last column of D, is a cell number.
    const std::size_t cell_fields = type == "D" ? 2 : count;
    for (std::size_t k = 0; good && k < cell_fields; ++k) {
      if (v[k] < 0 || v[k] > last_cell) {
        problems.push_back(where + " draws off the grid: " + std::to_string(v[k]) +
                           " is out of range (cells are 0 to " + std::to_string(last_cell) + ")");
        good = false;
      }
    }
    if (good && type == "D" && (v[2] != 1 && v[2] != -1)) {
      problems.push_back(where + ": the column step must be 1 or -1");
      good = false;
    }
    if (good && type == "D" && (v[4] < -1 || v[4] > 1)) {
      problems.push_back(where + ": the row step must be -1, 0 or 1");
      good = false;
    }
    if (good) {
      if (const auto cell = first_cell_off_grid(type[0], std::span<const long>(v.data(), count))) {
        problems.push_back(where + " draws cell " + cell_text((*cell)[0], (*cell)[1]) + " off the grid");
      }
    }
    i += count + 1;
  }
}

}  // namespace

std::vector<std::string> check_text(std::string_view bytes) {
  std::vector<std::string> problems;
  // The reader stops at an end-of-text mark; whatever follows it is never read.
  if (const std::size_t mark = bytes.find('\x1a'); mark != std::string_view::npos) {
    bytes = bytes.substr(0, mark);
  }
  std::vector<std::string_view> fields;
  for (std::string_view line : text_lines(bytes, problems)) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(trimmed(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  if (!problems.empty()) return problems;
  if (fields.size() < header_fields) {
    problems.push_back("the header has " + std::to_string(fields.size()) + " of its 7 numbers");
    return problems;
  }
  for (std::size_t i = 0; i < header_fields; ++i) {
    long v = 0;
    if (const auto problem = number_problem(fields[i], v)) {
      problems.push_back("header field " + std::to_string(i + 1) + " " + *problem);
    }
  }
  check_records(fields, problems);
  return problems;
}

}  // namespace tools::hole_check
