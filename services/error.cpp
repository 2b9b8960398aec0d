/*
 * Throws the exceptions that end a program; the two-argument fatal leaves the file name empty, so
 * that a caller such as read_fields can fill it in on the way.
 */
#include "services/error.h"

#include <utility>

namespace services {

void fatal(std::string message, std::string location) { throw FatalError{std::move(message), std::move(location), {}}; }

void fatal(std::string message, std::string location, std::string file) {
  throw FatalError{std::move(message), std::move(location), std::move(file)};
}

void illegal_function_call(std::string location) { fatal("Illegal function call", std::move(location)); }

void overflow(std::string location) { fatal("Overflow", std::move(location)); }

void end_program() { throw ProgramEnd{}; }

}  // namespace services
