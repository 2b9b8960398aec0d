#pragma once
// The holecheck program's command line and output, apart from main so that tests run it.
#include <iosfwd>
#include <span>
#include <string>

namespace tools::hole_check {

inline constexpr int status_good = 0;   // every hole is fine
inline constexpr int status_fault = 1;  // some hole has a fault
inline constexpr int status_usage = 2;  // a command line, folder or atlas it cannot use

// Runs holecheck on its arguments (the program name left out): one report line per file and
// its strokes to `out`, messages about the command line to `err`. Returns the exit status.
int run_holecheck(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace tools::hole_check
