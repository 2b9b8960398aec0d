#pragma once
// The text form of a hole file, checked before the game's loader ever sees it.
#include <string>
#include <string_view>
#include <vector>

namespace tools::hole_check {

// CR LF line ends, no blank line, the file ending right after the last line end, seven whole
// header numbers, then H/V/D records of whole numbers whose cells lie on the 40 x 40 grid.
// Returns the problems found; empty when the text is good.
std::vector<std::string> check_text(std::string_view bytes);

}  // namespace tools::hole_check
