// The line editor: editing keys, the length limit, echo and wrapping, the cursor and the break.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"
#include "services/keyboard.h"
#include "services/line_input.h"
#include "services/screen.h"
#include "services/session.h"
#include "support/key_text.h"
#include "support/services_machine_fixture.h"

namespace {

using platform::Counts;
using platform::KeyEvent;
using services_test::forever;
using services_test::keys;
using services_test::MachineTest;
using services_test::pixel_at;
using services_test::row_text;
using services_test::row_trimmed;
using services_test::timed;

// Tests that call type_line more than once share one screen, clock and tone list. Each call prints
// its prompt at the current cursor, so a test that expects the text on row 1 has to clear the
// screen first.
class LineInputTest : public MachineTest {
 protected:
  // The keys arrive one timer count apart, so the type-ahead buffer never overflows.
  std::string type_line(std::string_view script, std::string_view prompt = "? ") {
    // The key times start from the current clock because it keeps running from one call to the
    // next. The open end lets the editor go on waiting after the last key instead of ending the
    // run.
    host.set_script(timed(script, 1, host.now()), forever);
    return services::input_line(m, prompt);
  }
  int warning_beeps() const {
    int beeps = 0;
    const auto& tones = host.tones();
    // A beep is a 1000 Hz entry directly followed by a 500 Hz one. The bound is written as i + 1 <
    // size so that an empty list gives no pass, where size() - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < tones.size(); ++i) {
      if (tones[i].frequency == 1000 && tones[i + 1].frequency == 500) ++beeps;
    }
    return beeps;
  }
};

// Each row gives the keys, the line they must return and the number of keys refused with a beep.
// The last row has four refused keys (up, F1, Home and Ctrl-L), and the letters around them still
// arrive.
TEST_F(LineInputTest, EditingKeys) {
  const struct {
    const char* script;
    std::string line;
    int beeps;
  } cases[] = {
      {"abc{left}{left}X{enter}", "aXc", 0},
      {"abc{left}{left}{ins}X{enter}", "aXbc", 0},
      {"abc{left}{left}{ctrl-r}XY{enter}", "aXYbc", 0},
      {"ab{left}{ins}{left}X{enter}", "Xb", 0},  // cursor keys end insert mode
      {"ace{left}{left}{ins}b{right}d{enter}", "abcd", 0},
      {"abc{left}{enter}", "abc", 0},  // Enter anywhere returns the whole line
      {"{enter}", "", 0},
      {" a, \"b\" {enter}", " a, \"b\" ", 0},  // nothing is trimmed
      {"ab{esc}cd{enter}", "cd", 0},
      {"abc{left}{left}{del}{enter}", "ac", 0},
      {"abc{del}{enter}", "abc", 0},
      {"abc{bs}{enter}", "ab", 0},
      {"{bs}a{enter}", "a", 0},
      {"abc{left}{bs}{enter}", "ac", 0},
      {"abc{left}{left}{end}d{enter}", "abcd", 0},
      {"abc{left}{left}{ctrl-n}d{enter}", "abcd", 0},
      {"abcd{left}{left}{ctrl-e}x{enter}", "abx", 0},
      {"abcd{left}{left}{ctrl-end}{enter}", "ab", 0},
      {"abc{left}{left}{left}{left}{right}Z{enter}", "aZc", 0},
      {"ab{ctrl-left-char}X{ctrl-right-char}{ctrl-right-char}Y{enter}", "aXY", 0},
      {"a{tab}b{enter}", "a    b", 0},  // from column 4 to column 8
      {"{tab}x{enter}", "     x", 0},
      {"a\x01"
       "b{enter}",
       "a\x01"
       "b",
       0},  // an unlisted control key is stored
      {"a{up}{f1}{home}{ctrl-l}b{enter}", "ab", 4},
  };
  for (const auto& c : cases) {
    // The tone list grows through all rows, so a row is judged by the entries it adds.
    const std::size_t tones_before = host.tones().size();
    services::clear_screen(m);
    EXPECT_EQ(type_line(c.script), c.line) << c.script;
    std::string shown = "? " + c.line;
    // row_trimmed drops trailing blanks, so the expected text must drop them too. An empty line
    // leaves just "?", and the question mark guarantees that find_last_not_of finds something.
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(row_trimmed(m, 1), shown) << c.script;
    // Enter leaves the cursor at the start of the next row, even when it was pressed in the middle
    // of the text.
    EXPECT_EQ(services::cursor_row(m), 2) << c.script;
    EXPECT_EQ(services::cursor_column(m), 1) << c.script;
    // One beep is two timeline entries, so four refused keys add eight.
    EXPECT_EQ(host.tones().size() - tones_before, static_cast<std::size_t>(2 * c.beeps)) << c.script;
  }
}

// The prompt is empty, so the text starts at column 1. The 256th x is refused with a beep, and
// Enter is still accepted when the line is full.
TEST_F(LineInputTest, TheLineHoldsAtMost255Characters) {
  const std::string line = type_line(std::string(256, 'x') + "{enter}", "");
  EXPECT_EQ(line, std::string(255, 'x'));
  // The warning beep: 1000 Hz for one tick, then 500 Hz for one tick right after it.
  const auto& tones = host.tones();
  ASSERT_EQ(tones.size(), 2U);
  EXPECT_EQ(tones[0].frequency, 1000);
  EXPECT_EQ(tones[0].length, platform::counts_per_tick);
  EXPECT_EQ(tones[1].frequency, 500);
  EXPECT_EQ(tones[1].length, platform::counts_per_tick);
  EXPECT_EQ(tones[1].start, tones[0].start + platform::counts_per_tick);
  // 255 characters fill three rows of 80 and 15 columns of the fourth. The blank in column 16
  // shows that the refused key was not echoed.
  EXPECT_EQ(row_text(m, 4).substr(0, 16), std::string(15, 'x') + ' ');
}

// Tab fills with blanks up to column 8, 16 and so on. After 250 characters the cursor is in column
// 11, and five blanks would make exactly 255, which is already refused. After 246 it is in column
// 7, and one blank gives 247. The beep count covers both runs, so it stays at 1.
TEST_F(LineInputTest, ATabThatWouldReachTheLimitIsRefused) {
  EXPECT_EQ(type_line(std::string(250, 'x') + "{tab}{enter}", ""), std::string(250, 'x'));
  EXPECT_EQ(warning_beeps(), 1);
  services::clear_screen(m);
  EXPECT_EQ(type_line(std::string(246, 'x') + "{tab}{enter}", ""), std::string(246, 'x') + ' ');
  EXPECT_EQ(warning_beeps(), 1);
}

// Three columns are left on row 1, so "Nam" fills them and the rest of the prompt runs on into row
// 2 instead of moving there whole.
TEST_F(LineInputTest, ThePromptIsPrintedWithoutFitting) {
  services::locate(m, 1, 78);
  EXPECT_EQ(type_line("x{enter}", "Name? "), "x");
  EXPECT_EQ(row_text(m, 1).substr(77), "Nam");
  EXPECT_EQ(row_trimmed(m, 2), "e? x");
}

// The prompt takes columns 77 and 78 of row 24, a and b take 79 and 80, and c wraps. The marks r5
// and r25 show how far the text scrolled and that row 25 stayed in place.
TEST_F(LineInputTest, EchoWrapsAndScrollsAndEditsFollowTheLine) {
  services::locate(m, 5, 1);
  services::print_text(m, "r5");
  services::locate(m, 25, 1);
  services::print_text(m, "r25");
  services::locate(m, 24, 77);
  // These eight keys fit the type-ahead buffer and are ready at once, while Enter comes one count
  // later. The editor therefore has to wait with the edits done, and the sink sees the screen at
  // that moment.
  host.queue_keys(keys("abcd{left}{left}{left}{del}"));
  host.set_script(timed("{enter}", 1), forever);
  std::string shown_while_waiting;
  host.set_block_sink([&](const std::string&, Counts, const platform::Frame&) {
    shown_while_waiting = row_text(m, 23).substr(76) + "|" + row_trimmed(m, 24);
  });
  EXPECT_EQ(services::input_line(m, "? "), "acd");
  // One scroll for the wrap at column 80 of row 24; the redraw after Del did not add another.
  EXPECT_EQ(shown_while_waiting, "? ac|d");
  // Enter ends the line behind its last character: one more scroll.
  EXPECT_EQ(row_trimmed(m, 3), "r5");
  EXPECT_EQ(row_text(m, 22).substr(76), "? ac");
  EXPECT_EQ(row_trimmed(m, 23), "d");
  EXPECT_EQ(row_trimmed(m, 24), "");
  // Row 25 lies outside the scrolled area, so its mark survives both scrolls.
  EXPECT_EQ(row_trimmed(m, 25), "r25");
  EXPECT_EQ(services::cursor_row(m), 24);
  EXPECT_EQ(services::cursor_column(m), 1);
}

// The prompt and abcd fill row 3 up to column 80, and efgh stands on row 4. Escape has to clear
// both rows and go back to column 77, where the z then appears.
TEST_F(LineInputTest, EscapeErasesAWrappedLine) {
  services::locate(m, 3, 75);
  EXPECT_EQ(type_line("abcdefgh{esc}z{enter}"), "z");
  EXPECT_EQ(row_trimmed(m, 3), std::string(74, ' ') + "? z");
  EXPECT_EQ(row_trimmed(m, 4), "");
}

TEST(LineInputCursor, TheTextCursorIsShownOnlyWhileWaiting) {
  platform::HeadlessPlatform host;
  const Counts step = platform::counts_from_ms(100);
  // Three keys one step apart give three waits, and the sink records the cursor at each of them.
  host.set_script(timed("a{ins}{enter}", step), 4 * step);
  std::vector<std::string> cursors;  // shown, row, column, insert at each wait
  host.set_block_sink([&](const std::string&, Counts, const platform::Frame& frame) {
    const auto& c = frame.cursor;
    cursors.push_back(std::to_string(c.shown) + " " + std::to_string(c.row) + "," + std::to_string(c.column) +
                      (c.insert ? " insert" : ""));
  });
  services::Session session(host);
  auto& m = session.machine();
  EXPECT_EQ(services::input_line(m, "? "), "a");
  EXPECT_EQ(cursors, (std::vector<std::string>{"1 1,3", "1 1,4", "1 1,4 insert"}));
  EXPECT_FALSE(services::frame(m).cursor.shown);
}

TEST(LineInputCursor, GraphicsModesShowAnExclusiveOrMark) {
  platform::HeadlessPlatform host;
  const Counts step = platform::counts_from_ms(100);
  host.set_script(timed("{ins}{enter}", step), 3 * step);
  std::vector<std::vector<int>> marks;  // the cell's left pixel column at each wait
  host.set_block_sink([&](const std::string&, Counts, const platform::Frame& frame) {
    std::vector<int> column;
    // The printed "a" fills pixel columns 0 to 7, so x = 8 is the left edge of the cell where the
    // cursor waits. Pixels are stored row by row.
    for (int y = 0; y < 8; ++y) column.push_back(frame.pixels[static_cast<std::size_t>(y * frame.pixel_width() + 8)]);
    marks.push_back(column);
  });
  services::Session session(host);
  auto& m = session.machine();
  for (const int mode : {1, 2}) {
    marks.clear();
    services::set_screen_mode(m, mode);
    services::print_text(m, "a");
    // The first mode used up the script and moved the clock on, so the second mode needs new keys
    // timed from now.
    if (mode == 2) host.set_script(timed("{ins}{enter}", step, host.now()), forever);
    EXPECT_EQ(services::input_line(m, ""), "");
    // The mark is drawn over an empty cell of value 0, so the pixels read there are the mark's own
    // value: 3 in mode 1 and 1 in mode 2. Insert mode keeps just the lower four pixel rows.
    const int mark = mode == 1 ? 3 : 1;
    ASSERT_EQ(marks.size(), 2U) << "mode " << mode;
    EXPECT_EQ(marks[0], std::vector<int>(8, mark)) << "mode " << mode;
    EXPECT_EQ(marks[1], (std::vector<int>{0, 0, 0, 0, mark, mark, mark, mark})) << "mode " << mode;
    for (int y = 0; y < 8; ++y) EXPECT_EQ(pixel_at(m, 8, y), 0) << "mode " << mode;  // removed again
  }
}

TEST(LineInputBreak, BreakEndsTheProgramAsAFatalError) {
  for (const char* stop : {"{break}", "{ctrl-c}"}) {
    platform::HeadlessPlatform host;
    host.set_script(timed(std::string("abc{left}") + stop, 1), forever);
    // Stays false if the break leaves input_line without returning to the program body.
    bool returned = false;
    testing::internal::CaptureStderr();
    const int status = services::run_program(host, [&](services::Machine& m) {
      services::set_screen_mode(m, 0, 1);
      services::input_line(m, "? ");
      returned = true;
    });
    const std::string error_output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << stop;
    EXPECT_FALSE(returned);
    // The cursor stood on the c when the break came, yet the message goes to the next row and the
    // typed text stays whole.
    EXPECT_EQ(row_trimmed(host.last_frame(), 1), "? abc");
    EXPECT_EQ(row_trimmed(host.last_frame(), 2), "*Break*");
    EXPECT_EQ(row_trimmed(host.last_frame(), 3), "");
    EXPECT_EQ(error_output, "*Break*\n");
  }
}

}  // namespace
