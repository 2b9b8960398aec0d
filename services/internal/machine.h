#pragma once
// Inside the service layer only: everything the emulated PC holds, the back end it runs on, and
// the one way the services wait. Every wait hands the picture as drawn so far to the back end
// first (so a figure drawn and erased around a wait is seen) and moves keys that arrived meanwhile
// into the type-ahead buffer afterwards.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "services/internal/disk_file.h"
#include "services/internal/field_reader.h"
#include "services/internal/text_cells.h"
#include "services/internal/tone_timeline.h"
#include "services/machine.h"

namespace services {

inline constexpr std::uint8_t white_on_black = 7;

// The text screen's own state beside the adapter's memory.
struct ScreenState {
  int colour_switch = 0;  // as last given to set_screen_mode
  std::uint8_t text_attribute = white_on_black;
  std::uint8_t fill_attribute = white_on_black;
  text::Cell cursor;
  std::uint64_t scrolls = 0;
  bool mark_drawn = false;  // the line editor's graphics cursor is on the screen
  text::Cell mark_cell;
  bool mark_insert = false;
};

// The graphics modes' colour choice.
struct Colours {
  int background = 0;
  int palette = 1;
  bool bright = true;
};

enum class Articulation { legato, normal, staccato };

struct MusicState {
  int octave = 4;
  int length = 4;
  int tempo = 120;
  Articulation articulation = Articulation::normal;
  timeline::Mode mode = timeline::Mode::foreground;
};

struct Speaker {
  platform::Counts tone_end = 0;
  // Start times of entries handed to the speaker that have not begun yet (background play).
  std::deque<platform::Counts> waiting;
};

enum class FileMode { input, output, append, replacement };

struct OpenFile {
  FileMode mode = FileMode::input;
  std::string name;  // as the program gave it, for the error line
  std::string host;
  fields::TextCursor text;    // input
  platform::host::File disk;  // output, append and replacement
  std::string pending;        // written but not yet handed to the system
  std::string temporary;      // replacement: the new text's private file
  std::string target;         // replacement: the file it replaces
  std::uint64_t written_size = 0;
  std::uint32_t written_crc = 0;  // of the bytes handed to the system so far
};

inline constexpr std::uint32_t random_start = 5;

// One emulated PC. A Session owns it; every service operation is given the machine it works on.
struct Machine {
  explicit Machine(platform::Platform& back_end, std::filesystem::path start_folder)
      : host(&back_end), folder(std::move(start_folder)) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  platform::Platform* host;
  std::filesystem::path folder;  // the program's current directory (empty: the process's own)
  platform::Frame adapter;
  ScreenState screen;
  Colours colours;
  // The BIOS buffer holds 15 keys; a key typed while it is full is lost. The break request
  // bypasses it.
  std::deque<platform::KeyEvent> type_ahead;
  bool break_pending = false;
  Speaker speaker;
  MusicState music;
  std::uint32_t random_state = random_start;
  std::map<int, OpenFile> open_files;
};

}  // namespace services

namespace services::machine {

platform::Platform& host(Machine& m);
platform::Frame& adapter(Machine& m);
// Every change of the adapter's picture goes through here: the back end shows a frame again only
// when its version has moved, and copies only the pixel rows [first_row, end_row) marked changed.
inline void picture_changed(platform::Frame& f) { platform::picture_changed(f); }
inline void pixel_rows_changed(platform::Frame& f, int first_row, int end_row) {
  platform::pixel_rows_changed(f, first_row, end_row);
}

platform::Counts now(Machine& m);
void sleep_until(Machine& m, platform::Counts deadline);  // present, sleep, take arrived keys
void wait_for_key(Machine& m);                            // present, wait, take arrived keys
void idle(Machine& m);                                    // present, yield, take arrived keys
void take_arrived_keys(Machine& m);                       // moves the back end's keys into the buffer

// Start states of each service, called when a Session opens.
void reset_screen(Machine& m);
void reset_keyboard(Machine& m);
void reset_graphics(Machine& m);
void reset_sound(Machine& m);
void reset_numbers(Machine& m);
void reset_files(Machine& m);

// At the end of a program: silence the speaker.
void silence(Machine& m);

// The graphics form of set_colors (mode 1: background colour and palette; an error in mode 2).
void set_graphics_colours(Machine& m, int background, int palette);
// After every change of the hardware mode into a graphics mode: the adapter's own colours.
void default_palette(Machine& m);

// Thrown by the line editor once it has printed "*Break*": the program ends as after a fatal
// error, with no further message.
struct BreakEnd {};

}  // namespace services::machine
