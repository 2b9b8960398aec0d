#pragma once
// Inside the service layer only: the back end the machine runs on, the adapter's memory, and
// the one way the services wait. Every wait hands the picture as drawn so far to the back end
// first (so a figure drawn and erased around a wait is seen) and moves keys that arrived meanwhile
// into the type-ahead buffer afterwards.
#include "platform/platform.h"

namespace services::machine {

platform::Platform& host();
platform::Frame& adapter();
// Every change of the adapter's picture goes through here: the back end shows a frame again only
// when its version has moved.
inline void picture_changed(platform::Frame& f) { ++f.version; }

platform::Counts now();
void sleep_until(platform::Counts deadline);  // present, sleep, take arrived keys
void wait_for_key();                          // present, wait, take arrived keys
void idle();                                  // present, yield, take arrived keys
void take_arrived_keys();                     // moves the back end's keys into the buffer

// Start states of each service, called when a Session opens.
void reset_screen();
void reset_keyboard();
void reset_graphics();
void reset_sound();
void reset_numbers();
void reset_files();

// At the end of a program: silence the speaker.
void silence();

// The graphics form of set_colors (mode 1: background colour and palette; an error in mode 2).
void set_graphics_colours(int background, int palette);
// After every change of the hardware mode into a graphics mode: the adapter's own colours.
void default_palette();

// Thrown by the line editor once it has printed "*Break*": the program ends as after a fatal
// error, with no further message.
struct BreakEnd {};

}  // namespace services::machine
