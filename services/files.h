#pragma once
// Sequential text files by number, in the current directory.
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace services {

// A text field together with whether it was written in double quotes, for readers that tell a
// quoted name from a bare end-of-list mark.
struct TextField {
  std::string text;
  bool quoted = false;
};

// A target of read_fields: a text or a number variable.
using FieldTarget = std::variant<std::string*, float*, TextField*>;

// An item of write_fields: a text, or a number written in its number text form and a space.
class PrintItem {
 public:
  PrintItem(std::string_view text) : value_(text) {}
  PrintItem(const char* text) : value_(std::string_view(text)) {}
  PrintItem(const std::string& text) : value_(std::string_view(text)) {}
  PrintItem(double number) : value_(number) {}
  PrintItem(float number) : value_(double(number)) {}
  PrintItem(int number) : value_(double(number)) {}
  const std::variant<std::string_view, double>& value() const { return value_; }

 private:
  std::variant<std::string_view, double> value_;
};

void open_input(int number, std::string_view name);
void open_output(int number, std::string_view name);
void open_append(int number, std::string_view name);
void read_fields(int number, std::initializer_list<FieldTarget> targets);
void write_fields(int number, std::initializer_list<PrintItem> items, bool ends_line);
bool at_end(int number);
// Output and append files get their end mark and are flushed to the disk before closing.
void close_file(int number);
void delete_file(std::string_view name);
// Whether a file of that name exists (DOS names are matched without regard to case).
bool file_exists(std::string_view name);
// Puts file `from` in the place of file `to` in one step, replacing it.
void rename_file(std::string_view from, std::string_view to);
// Closes every open file with its end mark, as a program end does.
void close_all_files();

}  // namespace services
