#pragma once
// The PC speaker: tones that wait for each other, and the music notation.
#include <string_view>

namespace services {

// `frequency` Hz (37-32767) for `ticks` clock ticks (18.2 a second, may be fractional).
void play_tone(int frequency, double ticks);
void play_music(std::string_view text);
// The short beep of the bell character and the line editor's warning.
void beep();

}  // namespace services
