#pragma once
// How the emulated machine stops a program: a fatal error with its message, or the games' own
// end. Both are exceptions so that they unwind to the program's main from any depth.
#include <string>

namespace services {

// A fatal error of the service layer ("Illegal function call", "Overflow", "File not found", ...).
struct FatalError {
  std::string message;   // the machine's own words
  std::string location;  // the operation that failed, shown after the message
  std::string file;      // the file it was about, if any: named on standard error only
};

// The games' normal end of the program.
struct ProgramEnd {};

[[noreturn]] void fatal(std::string message, std::string location);
[[noreturn]] void fatal(std::string message, std::string location, std::string file);
[[noreturn]] void illegal_function_call(std::string location);
[[noreturn]] void overflow(std::string location);
[[noreturn]] void end_program();

}  // namespace services
