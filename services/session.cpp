#include "services/session.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "services/error.h"
#include "services/files.h"
#include "services/internal/machine.h"
#include "services/internal/screen.h"
#include "services/screen.h"
#include "platform/host_files.h"

namespace services {
namespace {

void close_files_after_error(Machine& m) {
  try {
    close_all_files(m);
  } catch (const FatalError&) {
    // The error being reported is the first one; a file that will not close adds nothing.
  }
}

int end_normally(Machine& m) {
  end_line(m);
  close_all_files(m);
  text::restore_start_mode(m);
  text::show_cursor_at_end(m);
  machine::silence(m);
  m.host->present(m.adapter);
  return 0;
}

// The screen mode is left as it is so that the message stays readable. Standard error also
// names the file, which the machine's own message never does.
int end_after_error(Machine& m, const std::string& program_name, const std::string& message, bool print_message,
                    const std::string& file = "") {
  constexpr int error_status = 1;
  try {
    if (print_message) {
      end_line(m);
      print_text(m, message, true);
    }
    close_files_after_error(m);
    machine::silence(m);
    m.host->present(m.adapter);
    std::string line = program_name.empty() ? std::string() : program_name + ": ";
    line += message;
    if (!file.empty()) line += ": " + file;
    platform::host::write_error_line(line);
    m.host->hold_after_error();
  } catch (const platform::Stop&) {
    // The window was closed while it held the message.
  }
  return error_status;
}

int end_after_stop(Machine& m, const platform::Stop& stop) {
  close_files_after_error(m);
  machine::silence(m);
  try {
    m.host->present(m.adapter);
  } catch (const platform::Stop&) {
    // The back end is already gone (a closed window): there is nobody left to show it to.
  }
  return stop.status;
}

// The runner sees the machine only while the program runs on it.
class RunnerWatch {
 public:
  RunnerWatch(ProgramRunner* runner, Machine& m) : runner_(runner) {
    if (runner_ != nullptr) runner_->machine = &m;
  }
  ~RunnerWatch() {
    if (runner_ != nullptr) runner_->machine = nullptr;
  }
  RunnerWatch(const RunnerWatch&) = delete;
  RunnerWatch& operator=(const RunnerWatch&) = delete;

 private:
  ProgramRunner* runner_;
};

}  // namespace

namespace machine {

platform::Platform& host(Machine& m) { return *m.host; }

platform::Frame& adapter(Machine& m) { return m.adapter; }

platform::Counts now(Machine& m) { return host(m).now(); }

void sleep_until(Machine& m, platform::Counts deadline) {
  auto& back_end = host(m);
  back_end.present(m.adapter);
  back_end.sleep_until(deadline);
  take_arrived_keys(m);
}

void wait_for_key(Machine& m) {
  auto& back_end = host(m);
  back_end.present(m.adapter);
  back_end.wait_for_key();
  take_arrived_keys(m);
}

void idle(Machine& m) {
  auto& back_end = host(m);
  back_end.present(m.adapter);
  back_end.idle();
  take_arrived_keys(m);
}

}  // namespace machine

Session::Session(platform::Platform& host, std::filesystem::path folder)
    : machine_(std::make_unique<Machine>(host, std::move(folder))) {
  auto& m = *machine_;
  machine::reset_screen(m);
  machine::reset_keyboard(m);
  machine::reset_graphics(m);
  machine::reset_sound(m);
  machine::reset_numbers(m);
  machine::reset_files(m);
}

Session::~Session() = default;

const std::filesystem::path& current_folder(const Machine& m) { return m.folder; }

void move_session_folder(Machine& m, std::filesystem::path folder) { m.folder = std::move(folder); }

void move_program_folder(const ProgramRunner& runner, std::filesystem::path folder) {
  if (runner.machine == nullptr) throw std::logic_error("the folder of a program that is not running");
  move_session_folder(*runner.machine, std::move(folder));
}

int run_program(platform::Platform& host, const ProgramBody& body) { return run_program(host, {}, body); }

int run_program(platform::Platform& host, const std::filesystem::path& folder, const ProgramBody& body,
                ProgramRunner* runner) {
  Session session(host, folder);
  auto& m = session.machine();
  const RunnerWatch watch(runner, m);
  const std::string program_name = runner != nullptr ? runner->program_name : std::string();
  try {
    try {
      body(m);
    } catch (const ProgramEnd&) {
      // The games' end operation: the same as running off the end of the program.
    }
    return end_normally(m);
  } catch (const FatalError& error) {
    std::string message = error.message;
    if (!error.location.empty()) message += " in " + error.location;
    return end_after_error(m, program_name, message, true, error.file);
  } catch (const machine::BreakEnd&) {
    return end_after_error(m, program_name, "*Break*", false);
  } catch (const platform::Stop& stop) {
    return end_after_stop(m, stop);
  }
}

}  // namespace services
