#pragma once
// What a replay records of the run as text: the screens read off the picture and the tones.
#include <span>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/platform.h"

namespace tools {

// The 25 rows of the screen as UTF-8, trailing blanks cut. In the graphics modes a cell reads
// as a character only when its pixels are exactly that character's glyph in one colour on
// colour 0; anything else reads as a blank.
std::vector<std::string> screen_rows(const platform::Frame& frame);
// A block of screens.txt: "--- LABEL t=MS mode=M width=W", then the 25 rows.
std::string screen_block(const std::string& label, platform::Counts at, const platform::Frame& frame);
// tones.txt: "START LENGTH FREQUENCY" a line, times in sub-ticks.
std::string tones_text(std::span<const platform::ToneEntry> tones);

}  // namespace tools
