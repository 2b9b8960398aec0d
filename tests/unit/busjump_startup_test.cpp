// The opening: the title screen, the instructions and the two waits for a key.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/screen.h"
#include "support/busjump_machine.h"

namespace busjump_test {
namespace {

using platform::KeyEvent;

struct Placed {
  int row;
  int column;
  std::string_view text;
};

// A text-only picture built by hand: each text at its own row and column.
Pixels picture_of(services::Machine& m, const std::vector<Placed>& texts) {
  services::clear_screen(m);
  for (const Placed& t : texts) {
    services::locate(m, t.row, t.column);
    services::print_text(m, t.text);
  }
  return screen_pixels(services::frame(m));
}

class StartUpTest : public BusMachine {
 protected:
  // Runs the opening with two keys typed at 1 s and 2 s, and the pictures at 0.5 s and 1.5 s.
  void run_start_up(KeyEvent first, KeyEvent second) {
    host.set_block_sink([this](const std::string& label, platform::Counts, const platform::Frame& f) {
      shown_[label] = screen_pixels(f);
      modes_[label] = f.mode;
    });
    auto at = [](int ms) { return platform::counts_from_ms(ms); };
    host.set_script({{at(500), std::nullopt, "title"},
                     {at(1000), first, ""},
                     {at(1500), std::nullopt, "instructions"},
                     {at(2000), second, ""}},
                    far_future);
    busjump::start_up(game);
    host.set_block_sink(nullptr);
  }

  std::map<std::string, Pixels> shown_;
  std::map<std::string, int> modes_;
};

TEST_F(StartUpTest, TitleThenInstructionsThenABlankScreen) {
  run_start_up(KeyEvent::character('a'), KeyEvent::character(' '));
  const Pixels after = screen_pixels(services::frame(m));
  EXPECT_EQ(services::screen_mode(m), 1);
  EXPECT_EQ(services::text_width(m), 40);
  EXPECT_EQ(after, Pixels(screen_width * screen_height, 0));
  EXPECT_EQ(game.state.tone_frequency, 40);
  EXPECT_GE(host.now(), platform::counts_from_ms(2000));

  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(modes_["title"], 1);
  // Centred at round(20 - length / 2): 10 characters from column 15, 23 from 9 (8.5 rounded
  // up), 26 from 7, 29 from 6 (5.5 rounded up).
  EXPECT_EQ(shown_["title"], picture_of(m, {{2, 15, "BUS-LEAPER"},
                                            {3, 9, "A ONE-SCREEN STUNT RIDE"},
                                            {5, 7, "Jump the buses, land clean"},
                                            {8, 6, "Keys 4 and 6 set the throttle"},
                                            {24, 1, "Press any key ...."}}));
  EXPECT_EQ(shown_["instructions"], picture_of(m, {{1, 1, "Keys for use are :"},
                                                   {3, 1, "4 = decrease throttle 1 notch"},
                                                   {4, 1, "6 = increase throttle 1 notch"},
                                                   {6, 1, "There are 9 buses."},
                                                   {8, 1, "good luck!"},
                                                   {25, 1, "Press any key ...."}}));
}

TEST_F(StartUpTest, ExtendedKeysEndTheWaitsToo) {
  run_start_up(KeyEvent::extended(platform::scan::f1), KeyEvent::extended(platform::scan::up));
  EXPECT_EQ(shown_.size(), 2u);
  EXPECT_EQ(screen_pixels(services::frame(m)), Pixels(screen_width * screen_height, 0));
}

TEST_F(StartUpTest, TheFirstKeyEndsOnlyTheTitleWait) {
  auto at = [](int ms) { return platform::counts_from_ms(ms); };
  host.set_script({{at(1000), KeyEvent::character('6'), ""}}, at(5000));
  // With no second key the back end stops the program once its script is over.
  EXPECT_THROW(busjump::start_up(game), platform::Stop);
  EXPECT_GE(host.now(), at(5000));
}

}  // namespace
}  // namespace busjump_test
