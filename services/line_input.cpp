#include "services/line_input.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "services/internal/key_buffer.h"
#include "services/internal/machine.h"
#include "services/internal/screen.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/sound.h"

namespace services {
namespace {

using platform::KeyEvent;
using text::Cell;

constexpr int scroll_bottom = 24;
constexpr int tab_stop = 8;

enum class Edit {
  store,  // the key's character goes into the line
  enter,
  backspace,
  erase,  // Del
  left,
  right,
  end,
  erase_to_end,  // Ctrl-End, Ctrl-E
  restart,       // Esc
  toggle_insert,
  tab,
  stop,  // Ctrl-C, Ctrl-Break
  warn,  // keys the editor has no use for
};

Edit edit_for_character(std::uint8_t c) {
  switch (c) {
    case 13: return Edit::enter;
    case 8: return Edit::backspace;
    case 127: return Edit::erase;
    case 29: return Edit::left;
    case 28: return Edit::right;
    case 14: return Edit::end;
    case 5: return Edit::erase_to_end;
    case 27: return Edit::restart;
    case 18: return Edit::toggle_insert;
    case 9: return Edit::tab;
    case 3: return Edit::stop;
    case 30:
    case 31:
    case 11:
    case 12:
    case 2:
    case 6:
    case 10: return Edit::warn;
    default: return Edit::store;
  }
}

Edit edit_for(const KeyEvent& key) {
  switch (key.kind) {
    case KeyEvent::Kind::break_request: return Edit::stop;
    case KeyEvent::Kind::character: return edit_for_character(key.code);
    case KeyEvent::Kind::extended: break;
  }
  switch (key.code) {
    case platform::scan::left: return Edit::left;
    case platform::scan::right: return Edit::right;
    case platform::scan::end: return Edit::end;
    case platform::scan::ctrl_end: return Edit::erase_to_end;
    case platform::scan::ins: return Edit::toggle_insert;
    case platform::scan::del: return Edit::erase;
    default: return Edit::warn;
  }
}

void warning_beep(Machine& m) {
  play_tone(m, 1000, 1);
  play_tone(m, 500, 1);
}

// The cursor is on the screen only while the editor waits for the player.
class CursorShown {
 public:
  CursorShown(Machine& m, bool insert) : m_(m) { text::show_cursor(m_, insert); }
  ~CursorShown() { text::hide_cursor(m_); }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;

 private:
  Machine& m_;
};

// The line and the screen cells it occupies. Cells are taken through the character step the
// first time a character needs them (so the echo wraps and scrolls like any print) and kept
// afterwards, following the scrolls, so redrawing a line never scrolls it a second time.
class LineEditor {
 public:
  explicit LineEditor(Machine& machine) : m(machine), cells_{text::cursor(m)}, scrolls_(text::scroll_count(m)) {}

  std::string run() {
    for (;;) {
      const KeyEvent key = next_key();
      if (handle(edit_for(key), key)) return line_;
    }
  }

 private:
  KeyEvent next_key() const {
    for (;;) {
      if (const auto key = keys::take(m)) return *key;
      const CursorShown cursor(m, insert_);
      machine::wait_for_key(m);
    }
  }

  // Returns true when the edit is over.
  bool handle(Edit edit, const KeyEvent& key) {
    switch (edit) {
      case Edit::store: store(key.code); break;
      case Edit::enter:
        insert_ = false;
        finish_line();
        return true;
      case Edit::backspace:
        if (cursor_ > 0) {
          --cursor_;
          remove_at_cursor();
        }
        break;
      case Edit::erase:
        if (cursor_ < line_.size()) remove_at_cursor();
        break;
      case Edit::left:
        insert_ = false;
        if (cursor_ > 0) move_to(cursor_ - 1);
        break;
      case Edit::right:
        insert_ = false;
        if (cursor_ < line_.size()) move_to(cursor_ + 1);
        break;
      case Edit::end:
        insert_ = false;
        move_to(line_.size());
        break;
      case Edit::erase_to_end:
        insert_ = false;
        blank(cursor_, line_.size());
        line_.resize(cursor_);
        break;
      case Edit::restart:
        insert_ = false;
        blank(0, line_.size());
        line_.clear();
        move_to(0);
        break;
      case Edit::toggle_insert: insert_ = !insert_; break;
      case Edit::tab: tab(); break;
      case Edit::stop:
        finish_line();
        print_text(m, "*Break*", true);
        throw machine::BreakEnd{};
      case Edit::warn: warning_beep(m); break;
    }
    return false;
  }

  void store(std::uint8_t c) {
    if (line_.size() >= static_cast<std::size_t>(line_limit)) {
      warning_beep(m);
      return;
    }
    const std::size_t old_length = line_.size();
    if (insert_) {
      line_.insert(cursor_, 1, static_cast<char>(c));
    } else if (cursor_ < line_.size()) {
      line_[cursor_] = static_cast<char>(c);
    } else {
      line_.push_back(static_cast<char>(c));
    }
    redraw_from(cursor_, old_length);
    move_to(cursor_ + 1);
  }

  // Spaces up to the next screen column that is a multiple of 8.
  void tab() {
    const int column = cell(cursor_).column;
    const auto spaces = static_cast<std::size_t>(tab_stop - column % tab_stop);
    const std::size_t length = insert_ ? line_.size() + spaces : std::max(line_.size(), cursor_ + spaces);
    if (length >= static_cast<std::size_t>(line_limit)) {
      warning_beep(m);
      return;
    }
    for (std::size_t i = 0; i < spaces; ++i) store(' ');
  }

  void remove_at_cursor() {
    const std::size_t old_length = line_.size();
    line_.erase(cursor_, 1);
    redraw_from(cursor_, old_length);
    move_to(cursor_);
  }

  // The line is ended behind its last character, wherever the editing cursor stood.
  void finish_line() {
    text::move_cursor(m, cell(line_.size()));
    end_line(m);
  }

  // Draws line_[first..] into its cells and blanks the cells that held characters up to
  // old_length.
  void redraw_from(std::size_t first, std::size_t old_length) {
    for (std::size_t k = first; k < line_.size(); ++k) {
      const auto c = static_cast<std::uint8_t>(line_[k]);
      if (k + 1 < cells_.size()) {
        draw(k, c);
        continue;
      }
      text::move_cursor(m, cells_[k]);
      text::put_glyph(m, c);
      follow_scrolls();
      cells_.push_back(text::cursor(m));
    }
    blank(line_.size(), old_length);
  }

  void blank(std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) draw(k, ' ');
  }

  void draw(std::size_t k, std::uint8_t c) {
    if (cells_[k].row >= 1) text::draw_at(m, cells_[k], c);
  }

  // A scroll moves every cell of rows 1-24 up one row; cells pushed off the top stay unseen.
  void follow_scrolls() {
    const auto now = text::scroll_count(m);
    const auto shift = static_cast<int>(now - scrolls_);
    scrolls_ = now;
    for (Cell& c : cells_) {
      if (c.row <= scroll_bottom) c.row -= shift;
    }
  }

  Cell cell(std::size_t k) const { return cells_[k]; }

  void move_to(std::size_t k) {
    cursor_ = k;
    text::move_cursor(m, cell(k));
  }

  Machine& m;
  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  std::vector<Cell> cells_;  // cells_[k] is where line_[k] is shown; always one past the line
  std::uint64_t scrolls_;
};

}  // namespace

std::string input_line(Machine& m, std::string_view prompt) {
  for (const char c : prompt) text::put_char(m, static_cast<std::uint8_t>(c));
  return LineEditor(m).run();
}

}  // namespace services
