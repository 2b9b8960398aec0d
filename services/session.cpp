#include "services/session.h"

#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "services/error.h"
#include "services/files.h"
#include "services/internal/machine.h"
#include "services/internal/screen.h"
#include "services/screen.h"

namespace services {
namespace {

platform::Platform* bound_host = nullptr;
std::filesystem::path session_folder;
platform::Frame the_adapter;
std::string program_name;

void close_files_after_error() {
  try {
    close_all_files();
  } catch (const FatalError&) {
    // The error being reported is the first one; a file that will not close adds nothing.
  }
}

int end_normally(platform::Platform& host) {
  end_line();
  close_all_files();
  hide_key_line();
  text::restore_start_mode();
  text::show_cursor_at_end();
  machine::silence();
  host.present(the_adapter);
  return 0;
}

// The screen mode is left as it is so that the message stays readable. Standard error also
// names the file, which the machine's own message never does.
int end_after_error(platform::Platform& host, const std::string& message, bool print_message,
                    const std::string& file = "") {
  constexpr int error_status = 1;
  try {
    if (print_message) {
      end_line();
      print_text(message, true);
    }
    close_files_after_error();
    machine::silence();
    host.present(the_adapter);
    if (!program_name.empty()) std::cerr << program_name << ": ";
    std::cerr << message;
    if (!file.empty()) std::cerr << ": " << file;
    std::cerr << '\n';
    host.hold_after_error();
  } catch (const platform::Stop&) {
    // The window was closed while it held the message.
  }
  return error_status;
}

int end_after_stop(platform::Platform& host, const platform::Stop& stop) {
  close_files_after_error();
  machine::silence();
  try {
    host.present(the_adapter);
  } catch (const platform::Stop&) {
    // The back end is already gone (a closed window): there is nobody left to show it to.
  }
  return stop.status;
}

}  // namespace

namespace machine {

platform::Platform& host() {
  if (bound_host == nullptr) throw std::logic_error("the machine is used outside a Session");
  return *bound_host;
}

platform::Frame& adapter() { return the_adapter; }

platform::Counts now() { return host().now(); }

void sleep_until(platform::Counts deadline) {
  auto& back_end = host();
  back_end.present(the_adapter);
  back_end.sleep_until(deadline);
  take_arrived_keys();
}

void wait_for_key() {
  auto& back_end = host();
  back_end.present(the_adapter);
  back_end.wait_for_key();
  take_arrived_keys();
}

void idle() {
  auto& back_end = host();
  back_end.present(the_adapter);
  back_end.idle();
  take_arrived_keys();
}

}  // namespace machine

void set_program_name(std::string name) { program_name = std::move(name); }

Session::Session(platform::Platform& host, std::filesystem::path folder) {
  if (bound_host != nullptr) throw std::logic_error("a machine Session is already open");
  bound_host = &host;
  session_folder = std::move(folder);
  try {
    machine::reset_screen();
    machine::reset_keyboard();
    machine::reset_graphics();
    machine::reset_sound();
    machine::reset_numbers();
    machine::reset_files();
  } catch (...) {
    bound_host = nullptr;
    session_folder.clear();
    throw;
  }
}

Session::~Session() {
  bound_host = nullptr;
  session_folder.clear();
}

const std::filesystem::path& current_folder() { return session_folder; }

void move_session_folder(std::filesystem::path folder) {
  if (bound_host == nullptr) throw std::logic_error("the machine is used outside a Session");
  session_folder = std::move(folder);
}

int run_program(platform::Platform& host, const std::function<void()>& body) { return run_program(host, {}, body); }

int run_program(platform::Platform& host, const std::filesystem::path& folder, const std::function<void()>& body) {
  const Session session(host, folder);
  try {
    try {
      body();
    } catch (const ProgramEnd&) {
      // The games' end operation: the same as running off the end of the program.
    }
    return end_normally(host);
  } catch (const FatalError& error) {
    std::string message = error.message;
    if (!error.location.empty()) message += " in " + error.location;
    return end_after_error(host, message, true, error.file);
  } catch (const machine::BreakEnd&) {
    return end_after_error(host, "*Break*", false);
  } catch (const platform::Stop& stop) {
    return end_after_stop(host, stop);
  }
}

}  // namespace services
