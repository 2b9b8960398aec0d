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
// Another game's update of the board takes a few milliseconds; a wait this long is shown. The
// game waits on for as long as the other takes, and the player may give up with Esc: the
// score is then still owed, and a resume saves it.
constexpr auto lock_notice_after = std::chrono::seconds(1);
constexpr std::string_view lock_notice = "SCORE BOARD IN USE, PLEASE WAIT...";
constexpr int message_column = 25;

// The name of the end-of-list record; only an unquoted field of this text ends the list.
constexpr std::string_view end_of_list_name = "ENDOFSCORE";

void write_record(Game& game, std::string_view name, float score) {
  services::write_fields(game.m, board_file, {std::string_view(name), ",", score}, true);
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
void append_end_record(Game& game) {
  services::open_append(game.m, board_file, fame_file_name);
  write_record(game, end_of_list_name, empty_score);
  services::close_file(game.m, board_file);
}

// Reads the records before the first end-of-list record into slots 1, 2, ...; returns the slot
// after the last record read. Reading stops early when no room would be left for this game's
// players and the empty slot that follows them, and, if `text_end_ends_list`, at the end of
// the text after a whole record. Nothing when the text runs out within a record or before the
// list ends, or a score cannot be a number: the board is damaged.
std::optional<int> read_board(Game& game, bool text_end_ends_list) {
  const int players = game.state.player_count;
  const int last_free_slot = fame_slots - players;
  services::open_input(game.m, board_file, fame_file_name);
  int slot = 1;
  try {
    while (slot < last_free_slot) {
      if (text_end_ends_list && services::at_end(game.m, board_file)) {
        break;
      }
      services::TextField name;
      float score = 0;
      services::read_fields(game.m, board_file, {&name, &score});
      if (is_end_of_list(name)) {
        break;
      }
      game.fame.names[slot] = name.text;
      game.fame.scores[slot] = score;
      ++slot;
    }
  } catch (const services::FatalError&) {
    services::close_file(game.m, board_file);
    return std::nullopt;
  }
  services::close_file(game.m, board_file);
  return slot;
}

// Enters every player from `slot` on; returns the slot after the last one entered.
int enter_players(Game& game, int slot) {
  const int players = game.state.player_count;
  for (int p = 1; p <= players; ++p) {
    game.fame.names[slot] = game.state.player_names[p];
    game.fame.scores[slot] = game.state.player_total[p];
    ++slot;
  }
  return slot;
}

// Best first. Equal neighbours are exchanged too, which decides the order of tied games.
void sort_slots(Game& game, int last) {
  for (int pass = 1; pass <= last; ++pass) {
    for (int s = 1; s <= last - 1; ++s) {
      if (game.fame.scores[s] >= game.fame.scores[s + 1]) {
        std::swap(game.fame.names[s], game.fame.names[s + 1]);
        std::swap(game.fame.scores[s], game.fame.scores[s + 1]);
      }
    }
  }
}

// Moves a damaged board out of the way, whole; returns the name it is kept under.
std::string_view keep_damaged_board(Game& game) {
  for (const std::string_view name : damaged_board_names) {
    if (services::set_aside(game.m, fame_file_name, name)) return name;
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
Merged merge_players(Game& game) {
  Merged merged;
  reset_fame_table(game);
  if (services::file_exists(game.m, fame_file_name) && !read_board(game, true)) {
    merged.kept_damaged = keep_damaged_board(game);
  }
  reset_fame_table(game);
  append_end_record(game);
  std::optional<int> slot = read_board(game, false);
  if (!slot) {
    merged.kept_damaged = keep_damaged_board(game);
    reset_fame_table(game);
    slot = 1;
  }
  if (*slot > board_lines && !any_player_qualifies(game)) {
    return merged;
  }
  merged.enters = true;
  sort_slots(game, enter_players(game, *slot));
  zero_empty_slots(game);
  return merged;
}

services::FileLock lock_board(Game& game, int notice_column) {
  return services::lock_for_update(game.m, fame_file_name, {lock_notice_after, [&game, notice_column] {
                                                               services::tab_to(game.m, notice_column);
                                                               services::print_text(game.m, lock_notice, true);
                                                             }});
}

// The line that says where a damaged board was kept, in place of one empty line.
void print_damaged_notice(Game& game, std::string_view kept_as) {
  services::tab_to(game.m, message_column);
  services::print_text(game.m, "DAMAGED SCORE BOARD KEPT AS ");
  services::print_text(game.m, kept_as, true);
}

void show_board(Game& game, std::string_view kept_damaged) {
  enter_text_screen(game);
  services::end_line(game.m);
  services::end_line(game.m);
  services::tab_to(game.m, 25);
  services::print_text(game.m, "Luma Memorial Hall of Fame", true);
  services::end_line(game.m);
  for (int i = 1; i <= board_lines; ++i) {
    services::tab_to(game.m, 15);
    services::print_number(game.m, i);
    services::print_text(game.m, ".  ");
    services::print_text(game.m, game.fame.names[i]);
    services::tab_to(game.m, 55);
    const float score = game.fame.scores[i];
    if (score == 0) {
      services::print_text(game.m, "PAR", true);
    } else {
      services::print_number(game.m, std::fabs(score));
      services::print_text(game.m, score < 0 ? "UNDER PAR" : "OVER PAR", true);
    }
  }
  services::end_line(game.m);
  if (kept_damaged.empty()) {
    services::end_line(game.m);
  } else {
    print_damaged_notice(game, kept_damaged);
  }
  services::end_line(game.m);
  services::tab_to(game.m, message_column);
  services::print_text(game.m, "PRESS ANY KEY TO CONTINUE", true);
}

// Writes slots 1-13 as the new board and puts it in the old one's place. A failure on the way
// stops the program as any file error does, with the old board untouched and the half-written
// new one dropped.
void save_board(Game& game) {
  try {
    services::open_replacement(game.m, board_file, fame_file_name);
    for (int i = 1; i <= saved_records; ++i) {
      write_record(game, record_name_text(game.fame.names[i]), game.fame.scores[i]);
    }
    services::commit_replacement(game.m, board_file);
  } catch (const services::FatalError&) {
    services::close_file(game.m, board_file);
    throw;
  }
}

void back_to_play_screen(Game& game) {
  enter_course_screen(game);
  services::clear_screen(game.m);
}

}  // namespace

void reset_fame_table(Game& game) {
  for (int i = 1; i <= fame_slots; ++i) {
    game.fame.names[i].assign(1, empty_name.front());
    game.fame.scores[i] = empty_score;
  }
}

bool any_player_qualifies(Game& game) {
  const int players = game.state.player_count;
  for (int p = 1; p <= players; ++p) {
    if (game.state.player_total[p] < game.fame.scores[board_lines]) {
      return true;
    }
  }
  return false;
}

void zero_empty_slots(Game& game) {
  for (int i = 1; i <= fame_slots; ++i) {
    if (game.fame.names[i] == empty_name) {
      game.fame.scores[i] = 0;
    }
  }
}

void show_hall_of_fame(Game& game) {
  Merged shown;
  std::optional<std::string> shown_version;
  {
    // The play screen is cleared and has 40 columns: the notice starts the line.
    const services::FileLock lock = lock_board(game, 1);
    shown = merge_players(game);
    shown_version = services::file_version(game.m, fame_file_name);
  }
  if (!shown.enters) {
    back_to_play_screen(game);
    return;
  }
  show_board(game, shown.kept_damaged);
  services::wait_keys(game.m, 1);
  services::end_line(game.m);
  services::tab_to(game.m, message_column);
  services::print_text(game.m, "SAVING SCORE BOARD, PLEASE WAIT...", true);
  {
    const services::FileLock lock = lock_board(game, message_column);
    // Another game may have changed the board while this one's was shown: then it is read
    // and merged again, so that both games' players stay on it.
    bool enters = true;
    if (services::file_version(game.m, fame_file_name) != shown_version) {
      const Merged saved = merge_players(game);
      if (!saved.kept_damaged.empty()) print_damaged_notice(game, saved.kept_damaged);
      enters = saved.enters;
    }
    if (enters) save_board(game);
  }
  reset_fame_table(game);
  back_to_play_screen(game);
}

}  // namespace golf
