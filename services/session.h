#pragma once
// The emulated machine's lifetime. A program (or a test) opens one Session on a back end; every
// service operation works on that machine until the session closes.
#include <functional>
#include <string>

#include "platform/platform.h"

namespace services {

class Session {
 public:
  // Puts the machine in its start state (80-column colour text, cursor hidden, silent speaker,
  // random generator at 5, no open files) on `host`.
  explicit Session(platform::Platform& host);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

// The program's name, which starts its lines on standard error ("minigolf: File not found in
// open_input: HOLE19.DAT"); without one the lines start with the message.
void set_program_name(std::string name);

// Runs a whole program on `host` and returns its exit status: 0 after a normal end (one more
// line ended, files closed, the starting text mode restored), 1 after a fatal error (the line
// ended, the message and its location printed, files closed, the screen left as it is, the
// message also written to standard error, with the file it was about and the picture held until a key), or the status of
// a platform::Stop (files closed as at a normal end).
int run_program(platform::Platform& host, const std::function<void()>& body);

}  // namespace services
