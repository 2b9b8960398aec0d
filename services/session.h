#pragma once
// The emulated machine's lifetime. A program (or a test) opens one Session on a back end; every
// service operation works on that machine until the session closes. The session also carries
// the folder the program sees as its current directory: every file name is looked up there.
// The process's own current directory is never changed.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "services/machine.h"

namespace services {

class Session {
 public:
  // Puts a machine in its start state (80-column colour text, cursor hidden, silent speaker,
  // random generator at 5, no open files) on `host`, with `folder` as the program's current
  // directory (empty: the process's own). Each session has a machine of its own.
  explicit Session(platform::Platform& host, std::filesystem::path folder = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Machine& machine() { return *machine_; }

 private:
  std::unique_ptr<Machine> machine_;
};

// The program itself, given the machine it runs on.
using ProgramBody = std::function<void(Machine&)>;

// Who runs a program and follows it: the program's name, which starts its lines on standard
// error ("minigolf: File not found in open_input: HOLE19.DAT"; without one the lines start with
// the message), and the machine it runs on while it runs (null before and after), through which
// the runner moves the folder it sees.
struct ProgramRunner {
  std::string program_name;
  Machine* machine = nullptr;
};

// Runs a whole program on `host` and returns its exit status: 0 after a normal end (one more
// line ended, files closed, the starting text mode restored), 1 after a fatal error (the line
// ended, the message and its location printed, files closed, the screen left as it is, the
// message also written to standard error, with the file it was about and the picture held until a key), or the status
// of a platform::Stop (files closed as at a normal end).
int run_program(platform::Platform& host, const ProgramBody& body);
// The same with `folder` as the program's current directory, followed by `runner` if given.
int run_program(platform::Platform& host, const std::filesystem::path& folder, const ProgramBody& body,
                ProgramRunner* runner = nullptr);

// The folder the machine's program sees as its current directory; empty for the process's own.
const std::filesystem::path& current_folder(const Machine& m);

// From now on the machine's program sees `folder` as its current directory; the names it
// opens later are looked up there. A resumed game, replayed in a folder of its own, goes on in
// the player's folder this way.
void move_session_folder(Machine& m, std::filesystem::path folder);
// The same for the program `runner` follows; a program that is not running has no folder to move.
void move_program_folder(const ProgramRunner& runner, std::filesystem::path folder);

}  // namespace services
