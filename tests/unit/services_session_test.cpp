/*
 * Runs small program bodies through run_program on a headless back end and checks how each run
 * ends: its status, its standard error and the last frame shown. The expected status is 0 for a
 * normal end or a script that has run out, 1 for a fatal error and 3 for a time limit. A normal
 * end returns to the starting text mode and shows the cursor, whereas an error leaves the mode and
 * picture in place and adds its message. The last test uses Session directly, to check that two
 * machines can live side by side.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/headless/headless.h"
#include "services/error.h"
#include "services/files.h"
#include "services/internal/machine.h"
#include "services/keyboard.h"
#include "services/numbers.h"
#include "services/screen.h"
#include "services/session.h"
#include "support/services_machine_fixture.h"
#include "support/test_support.h"

namespace {

using services_test::row_trimmed;

// Runs `body` as a whole program and keeps what it wrote to standard error.
struct Ended {
  // No test expects -1, so a status that was never filled in cannot pass for a real one.
  int status = -1;
  std::string error_output;
};

// Capture begins just before the program and is read right after it, so the body's own output is
// all that is kept. run_program has to return even when the body fails: an exception passing
// through here would leave the capture open and break the next one.
template <typename Body>
Ended run(platform::HeadlessPlatform& host, Body body, const std::filesystem::path& folder = {},
          services::ProgramRunner* runner = nullptr) {
  Ended result;
  testing::internal::CaptureStderr();
  result.status = services::run_program(host, folder, body, runner);
  result.error_output = testing::internal::GetCapturedStderr();
  return result;
}

TEST(RunProgram, ANormalEndEndsOneMoreLineAndShowsTheCursor) {
  // Calling end_program and simply returning from the body must give the same result. Each pass
  // gets a fresh host, so no frame is carried over.
  for (const bool by_end_program : {true, false}) {
    platform::HeadlessPlatform host;
    const Ended r = run(host, [by_end_program](services::Machine& m) {
      services::print_text(m, "bye");
      if (by_end_program) services::end_program();
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error_output, "");
    const auto& shown = host.last_frame();
    EXPECT_EQ(row_trimmed(host.last_frame(), 1), "bye");
    EXPECT_TRUE(shown.cursor.shown);
    // "bye" leaves the cursor on row 1, column 4; the one extra line end brings it to row 2,
    // column 1.
    EXPECT_EQ(shown.cursor.row, 2);
    EXPECT_EQ(shown.cursor.column, 1);
  }
}

TEST(RunProgram, ANormalEndRestoresTheStartingTextMode) {
  platform::HeadlessPlatform host;
  const Ended r = run(host, [](services::Machine& m) {
    services::set_screen_mode(m, 1);
    services::print_text(m, "in graphics");
    services::end_program();
  });
  EXPECT_EQ(r.status, 0);
  const auto& shown = host.last_frame();
  EXPECT_EQ(shown.mode, 0);
  EXPECT_EQ(shown.text_width, 80);
  EXPECT_TRUE(shown.colour);
  // Going back to text mode clears the screen, so nothing printed in graphics is left, and the
  // cursor is on row 1 rather than a line further down.
  EXPECT_EQ(row_trimmed(host.last_frame(), 1), "");
  EXPECT_TRUE(shown.cursor.shown);
  EXPECT_EQ(shown.cursor.row, 1);
}

TEST(RunProgram, AFatalErrorPrintsItsMessageAndKeepsTheScreen) {
  platform::HeadlessPlatform host;
  const Ended r = run(host, [](services::Machine& m) {
    services::print_text(m, "abc");
    // Row 30 is out of range. The message starts on the line after "abc", and its last part names
    // the service that refused.
    services::locate(m, 30);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(row_trimmed(host.last_frame(), 1), "abc");
  EXPECT_EQ(row_trimmed(host.last_frame(), 2), "Illegal function call in locate");
  EXPECT_EQ(r.error_output, "Illegal function call in locate\n");
  // Unlike a normal end, a fatal one leaves the cursor hidden.
  EXPECT_FALSE(host.last_frame().cursor.shown);
}

TEST(RunProgram, AFatalErrorLeavesAGraphicsModeInPlace) {
  platform::HeadlessPlatform host;
  const Ended r = run(host, [](services::Machine& m) {
    services::set_screen_mode(m, 1);
    // round_to_int is given no machine, yet its error still ends the program that called it with
    // the usual status and message.
    services::round_to_int(1e6);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(host.last_frame().mode, 1);
  EXPECT_EQ(r.error_output, "Overflow in round_to_int\n");
}

TEST(RunProgram, AMessageWithoutLocationIsPrintedAlone) {
  platform::HeadlessPlatform host;
  const Ended r = run(host, [](services::Machine&) { services::fatal("File not found", ""); });
  EXPECT_EQ(r.status, 1);
  // Nothing was printed before the error, but the message is still on row 2: the current line is
  // ended first even when it is empty.
  EXPECT_EQ(row_trimmed(host.last_frame(), 2), "File not found");
  EXPECT_EQ(r.error_output, "File not found\n");
}

// The screen keeps the machine's own words; standard error names the program and the file.
TEST(RunProgram, TheErrorLineNamesTheProgramAndTheFile) {
  test_support::ScratchDir dir;
  platform::HeadlessPlatform host;
  services::ProgramRunner runner{"minigolf"};
  // The scratch folder holds no such file, so the open fails. The runner supplies the name put in
  // front on standard error.
  const Ended r = run(
      host, [](services::Machine& m) { services::open_input(m, 1, "HOLE19.DAT"); }, dir.path(), &runner);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(row_trimmed(host.last_frame(), 2), "File not found in open_input");
  EXPECT_EQ(r.error_output, "minigolf: File not found in open_input: HOLE19.DAT\n");
}

TEST(RunProgram, AStopFromTheBackEndGivesItsStatus) {
  platform::HeadlessPlatform script_over;
  // The host has no script, so waiting for a key finds no more input, and the run counts as
  // finished rather than failed.
  EXPECT_EQ(run(script_over, [](services::Machine& m) { services::wait_keys(m, 1); }).status, 0);

  platform::HeadlessPlatform time_limit;
  // The limit of 500 ms falls inside the pause of 1000 ms, so the run is stopped while a service
  // is waiting. No message is written and the graphics mode stays.
  time_limit.set_limit(platform::counts_from_ms(500));
  const Ended r = run(time_limit, [](services::Machine& m) {
    services::set_screen_mode(m, 1);
    services::pause_ms(m, 1000);
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.error_output, "");
  EXPECT_EQ(time_limit.last_frame().mode, 1);
}

TEST(RunProgram, EveryEndClosesTheFiles) {
  test_support::ScratchDir dir;
  platform::HeadlessPlatform host;
  const Ended r = run(
      host,
      [](services::Machine& m) {
        services::open_output(m, 1, "OUT.DAT");
        services::write_fields(m, 1, {"kept"}, true);
        // Row 0 is refused while file 1 is still open, and the body never closes it.
        services::locate(m, 0);
      },
      dir.path());
  EXPECT_EQ(r.status, 1);
  // Finding the field on disk shows that the fatal end wrote out and closed what was open.
  EXPECT_NE(test_support::read_file(dir.path() / "OUT.DAT").find("kept"), std::string::npos);
}

// Each session has a machine of its own on its own back end: what one program does is not seen
// by the other.
TEST(Session, TwoSessionsAtOnceShareNothing) {
  // The hosts are declared before the sessions, so they are destroyed after them and outlive the
  // machines that use them.
  platform::HeadlessPlatform first_host;
  platform::HeadlessPlatform second_host;
  services::Session first(first_host);
  services::Session second(second_host);
  auto& a = first.machine();
  auto& b = second.machine();
  EXPECT_EQ(&services::machine::host(a), &first_host);
  EXPECT_EQ(&services::machine::host(b), &second_host);

  // The changes go to one machine only; the other must still have its starting width and a blank
  // first row.
  services::set_text_width(a, 40);
  services::print_text(a, "first");
  services::seed_random(a, 77);
  EXPECT_EQ(services::text_width(b), 80);
  EXPECT_EQ(row_trimmed(b, 1), "");
  const float first_draw = services::random_unit(a);
  EXPECT_NE(services::random_unit(b), first_draw);
  EXPECT_EQ(row_trimmed(a, 1), "first");
}

}  // namespace
