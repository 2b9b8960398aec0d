// The hall of fame: the best whole games, kept across runs in the board file. After the last
// hole the players are merged into the board, the board is shown and the file written anew.
//
// Several games may share one board (two finishing together in one folder, or folders whose
// boards link to one shared file), so every read-merge-save of the board runs under the
// board's update lock. The lock is never held while the board waits for the player's key:
// the save takes it again, reads the board afresh and merges this game's players into what
// is there by then.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "golf/course.h"
#include "golf/hall_of_fame.h"
#include "golf/state.h"
#include "services/error.h"
#include "services/files.h"
#include "services/keyboard.h"
#include "services/screen.h"

namespace golf {
namespace {

constexpr int fame_slots = 25;
constexpr int board_lines = 12;  // shown on the board; the 12th score is the bar to beat
constexpr int saved_records = 13;
constexpr int board_file = 1;
constexpr float empty_score = 99;
constexpr std::string_view empty_name = " ";
// A board that cannot be read up to an end-of-list record is kept under the first free one of
// these names, so that nothing of it is lost, and the game goes on with an empty board.
constexpr std::array<std::string_view, 10> damaged_board_names{
    "ZARIZ18.BAD", "ZARIZ18.BA1", "ZARIZ18.BA2", "ZARIZ18.BA3", "ZARIZ18.BA4",
    "ZARIZ18.BA5", "ZARIZ18.BA6", "ZARIZ18.BA7", "ZARIZ18.BA8", "ZARIZ18.BA9"};
// Another game's update of the board takes a few milliseconds; a wait this long is shown, and
// one far longer means the other game is stuck, and this one stops rather than overwrite.
constexpr auto lock_notice_after = std::chrono::seconds(1);
constexpr auto lock_give_up_after = std::chrono::seconds(5);
constexpr std::string_view lock_notice = "SCORE BOARD IN USE, PLEASE WAIT...";
constexpr int message_column = 25;

// The name of the end-of-list record; only an unquoted field of this text ends the list.
constexpr std::string_view end_of_list_name = "ENDOFSCORE";

std::array<std::string, fame_slots + 1> fame_names;
std::array<float, fame_slots + 1> fame_scores{};

void write_record(std::string_view name, float score) {
  services::write_fields(*machine, board_file, {std::string_view(name), ",", score}, true);
}

bool is_end_of_list(const services::TextField& name) { return !name.quoted && name.text == end_of_list_name; }

// A name as it goes into the file. A name that the reader would not give back as it was
// entered (one with a comma, which ends an unquoted field; one that begins with a double
// quote; one that reads as the end-of-list record) is written in double quotes. The format
// has no way to write a double quote inside quotes, so such a name's double quotes become
// single quotes. Spaces around the name stay outside the quotes, where the reader drops them,
// as it does for every other name. A byte 26, which the line editor stores like any other
// character, would mark the end of the file's text and cut the board there at every later
// reading: it is written as a space.
std::string record_name_text(const std::string& entered) {
  std::string name = entered;
  std::replace(name.begin(), name.end(), '\x1A', ' ');
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) {
    return name;
  }
  const std::size_t last = name.find_last_not_of(' ');
  std::string core = name.substr(first, last - first + 1);
  const bool misread = core.find(',') != std::string::npos || core.front() == '"' || core == end_of_list_name;
  if (!misread) {
    return name;
  }
  std::replace(core.begin(), core.end(), '"', '\'');
  std::string text(name, 0, first);
  text.append(1, '"').append(core).append(1, '"').append(name, last + 1);
  return text;
}

// Adds the end-of-list record to the board file (making the file if there is none), so that
// the reader below always finds one.
void append_end_record() {
  services::open_append(*machine, board_file, fame_file_name);
  write_record(end_of_list_name, empty_score);
  services::close_file(*machine, board_file);
}

// Reads the records before the first end-of-list record into slots 1, 2, ...; returns the slot
// after the last record read. Reading stops early when no room would be left for this game's
// players and the empty slot that follows them, and, if `text_end_ends_list`, at the end of
// the text after a whole record. Nothing when the text runs out within a record or before the
// list ends, or a score cannot be a number: the board is damaged.
std::optional<int> read_board(bool text_end_ends_list) {
  const int players = static_cast<int>(state.player_count);
  const int last_free_slot = fame_slots - players;
  services::open_input(*machine, board_file, fame_file_name);
  int slot = 1;
  try {
    while (slot < last_free_slot) {
      if (text_end_ends_list && services::at_end(*machine, board_file)) {
        break;
      }
      services::TextField name;
      float score = 0;
      services::read_fields(*machine, board_file, {&name, &score});
      if (is_end_of_list(name)) {
        break;
      }
      fame_names[slot] = name.text;
      fame_scores[slot] = score;
      ++slot;
    }
  } catch (const services::FatalError&) {
    services::close_file(*machine, board_file);
    return std::nullopt;
  }
  services::close_file(*machine, board_file);
  return slot;
}

// Enters every player from `slot` on; returns the slot after the last one entered.
int enter_players(int slot) {
  const int players = static_cast<int>(state.player_count);
  for (int p = 1; p <= players; ++p) {
    fame_names[slot] = state.player_names[p];
    fame_scores[slot] = state.player_total[p];
    ++slot;
  }
  return slot;
}

// Best first. Equal neighbours are exchanged too, which decides the order of tied games.
void sort_slots(int last) {
  for (int pass = 1; pass <= last; ++pass) {
    for (int s = 1; s <= last - 1; ++s) {
      if (fame_scores[s] >= fame_scores[s + 1]) {
        std::swap(fame_names[s], fame_names[s + 1]);
        std::swap(fame_scores[s], fame_scores[s + 1]);
      }
    }
  }
}

// Moves a damaged board out of the way, whole; returns the name it is kept under.
std::string_view keep_damaged_board() {
  for (const std::string_view name : damaged_board_names) {
    if (services::set_aside(*machine, fame_file_name, name)) return name;
  }
  services::fatal("File already exists", "keep_damaged_board", std::string(damaged_board_names.back()));
}

// The board with this game's players merged in, as far as the sort.
struct Merged {
  bool enters = false;            // some player beats the twelfth record, or there are fewer
  std::string_view kept_damaged;  // where a damaged board went, if there was one
};

// Appends the end-of-list record, reads the board and, if the game enters, merges and sorts
// its players in. A damaged board is first looked for as it is, so that it is kept byte for
// byte, before the end-of-list record is added to it; one that only the added record makes
// unreadable (its last line cut short) is kept with that record.
Merged merge_players() {
  Merged merged;
  reset_fame_table();
  if (services::file_exists(*machine, fame_file_name) && !read_board(true)) {
    merged.kept_damaged = keep_damaged_board();
  }
  reset_fame_table();
  append_end_record();
  std::optional<int> slot = read_board(false);
  if (!slot) {
    merged.kept_damaged = keep_damaged_board();
    reset_fame_table();
    slot = 1;
  }
  if (*slot > board_lines && !any_player_qualifies()) {
    return merged;
  }
  merged.enters = true;
  sort_slots(enter_players(*slot));
  zero_empty_slots();
  return merged;
}

services::FileLock lock_board(int notice_column) {
  return services::lock_for_update(*machine, fame_file_name, {lock_notice_after, lock_give_up_after, [notice_column] {
                                                                services::tab_to(*machine, notice_column);
                                                                services::print_text(*machine, lock_notice, true);
                                                              }});
}

// The line that says where a damaged board was kept, in place of one empty line.
void print_damaged_notice(std::string_view kept_as) {
  services::tab_to(*machine, message_column);
  services::print_text(*machine, "DAMAGED SCORE BOARD KEPT AS ");
  services::print_text(*machine, kept_as, true);
}

void show_board(std::string_view kept_damaged) {
  services::set_screen_mode(*machine, 0, 1);
  services::set_text_width(*machine, 80);
  services::end_line(*machine);
  services::end_line(*machine);
  services::tab_to(*machine, 25);
  services::print_text(*machine, "Luma Memorial Hall of Fame", true);
  services::end_line(*machine);
  for (int i = 1; i <= board_lines; ++i) {
    services::tab_to(*machine, 15);
    services::print_number(*machine, i);
    services::print_text(*machine, ".  ");
    services::print_text(*machine, fame_names[i]);
    services::tab_to(*machine, 55);
    const float score = fame_scores[i];
    if (score == 0) {
      services::print_text(*machine, "PAR", true);
    } else {
      services::print_number(*machine, std::fabs(score));
      services::print_text(*machine, score < 0 ? "UNDER PAR" : "OVER PAR", true);
    }
  }
  services::end_line(*machine);
  if (kept_damaged.empty()) {
    services::end_line(*machine);
  } else {
    print_damaged_notice(kept_damaged);
  }
  services::end_line(*machine);
  services::tab_to(*machine, message_column);
  services::print_text(*machine, "PRESS ANY KEY TO CONTINUE", true);
}

// Writes slots 1-13 as the new board and puts it in the old one's place. A failure on the way
// stops the program as any file error does, with the old board untouched and the half-written
// new one dropped.
void save_board() {
  try {
    services::open_replacement(*machine, board_file, fame_file_name);
    for (int i = 1; i <= saved_records; ++i) {
      write_record(record_name_text(fame_names[i]), fame_scores[i]);
    }
    services::commit_replacement(*machine, board_file);
  } catch (const services::FatalError&) {
    services::close_file(*machine, board_file);
    throw;
  }
}

void back_to_play_screen() {
  services::set_screen_mode(*machine, 1, 0);
  select_course_colours();
  services::clear_screen(*machine);
}

}  // namespace

void reset_fame_table() {
  for (int i = 1; i <= fame_slots; ++i) {
    fame_names[i].assign(1, empty_name.front());
    fame_scores[i] = empty_score;
  }
}

bool any_player_qualifies() {
  const int players = static_cast<int>(state.player_count);
  for (int p = 1; p <= players; ++p) {
    if (state.player_total[p] < fame_scores[board_lines]) {
      return true;
    }
  }
  return false;
}

void zero_empty_slots() {
  for (int i = 1; i <= fame_slots; ++i) {
    if (fame_names[i] == empty_name) {
      fame_scores[i] = 0;
    }
  }
}

void show_hall_of_fame() {
  Merged shown;
  std::optional<std::string> shown_version;
  {
    // The play screen is cleared and has 40 columns: the notice starts the line.
    const services::FileLock lock = lock_board(1);
    shown = merge_players();
    shown_version = services::file_version(*machine, fame_file_name);
  }
  if (!shown.enters) {
    back_to_play_screen();
    return;
  }
  show_board(shown.kept_damaged);
  services::wait_keys(*machine, 1);
  services::end_line(*machine);
  services::tab_to(*machine, message_column);
  services::print_text(*machine, "SAVING SCORE BOARD, PLEASE WAIT...", true);
  {
    const services::FileLock lock = lock_board(message_column);
    // Another game may have changed the board while this one's was shown: then it is read
    // and merged again, so that both games' players stay on it.
    bool enters = true;
    if (services::file_version(*machine, fame_file_name) != shown_version) {
      const Merged saved = merge_players();
      if (!saved.kept_damaged.empty()) print_damaged_notice(saved.kept_damaged);
      enters = saved.enters;
    }
    if (enters) save_board();
  }
  reset_fame_table();
  back_to_play_screen();
}

}  // namespace golf
