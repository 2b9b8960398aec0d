#pragma once
// The emulated machine's lifetime. A program (or a test) opens one Session on a back end; every
// service operation works on that machine until the session closes. The session also carries
// the folder the program sees as its current directory: every file name is looked up there.
// The process's own current directory is never changed.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace services {

class Session {
 public:
  // Puts the machine in its start state (80-column colour text, cursor hidden, silent speaker,
  // random generator at 5, no open files) on `host`, with `folder` as the program's current
  // directory (empty: the process's own).
  explicit Session(platform::Platform& host, std::filesystem::path folder = {});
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
// message also written to standard error, with the file it was about and the picture held until a key), or the status
// of a platform::Stop (files closed as at a normal end).
int run_program(platform::Platform& host, const std::function<void()>& body);
// The same with `folder` as the program's current directory.
int run_program(platform::Platform& host, const std::filesystem::path& folder, const std::function<void()>& body);

// The folder the open session's program sees as its current directory; empty for the
// process's own.
const std::filesystem::path& current_folder();

// From now on the open session's program sees `folder` as its current directory; the names it
// opens later are looked up there. A resumed game, replayed in a folder of its own, goes on in
// the player's folder this way.
void move_session_folder(std::filesystem::path folder);

}  // namespace services
