// The score card: its rows as the text screen shows them while it waits for a key, and the
// play screen it goes back to.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "golf/course.h"
#include "golf/score_card.h"
#include "golf/state.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/session.h"
#include "support/golf_scoring_support.h"

namespace {

using golf_scoring_test::FirstWait;
using golf_scoring_test::text_row;

// Names get six columns, holes and IN two, OUT and PAR three, BOTH four. IN adds up holes 1 to 9
// and OUT holes 10 to 18.
const std::string header = "HOLE  │ 1│ 2│ 3│ 4│ 5│ 6│ 7│ 8│ 9│IN│10│11│12│13│14│15│16│17│18│OUT│BOTH│PAR│";
const std::string separator = "══════╪══╪══╪══╪══╪══╪══╪══╪══╪══╪══╪══╪══╪══╪══╪══╪══╪══╪══╪══╪═══╪════╪═══╡";
const std::string bottom = "══════╧══╧══╧══╧══╧══╧══╧══╧══╧══╧══╧══╧══╧══╧══╧══╧══╧══╧══╧══╧═══╧════╧═══╛";

class GolfScoreCard : public ::testing::Test {
 protected:
  // The game starts on the play screen, so the card has a screen to leave and to come back to.
  void SetUp() override {
    services::set_screen_mode(m, 1, 0);
    golf::select_course_colours(game);
  }

  // Shows the card and returns its rows 1-25 as UTF-8.
  std::vector<std::string> card() {
    // The watcher must exist before the call: once show_score_card returns, the card has already
    // given way to the play screen.
    FirstWait wait(host);
    golf::show_score_card(game);
    EXPECT_TRUE(wait.seen()) << "the card waits for a key";
    std::vector<std::string> rows(1);
    // Without a captured frame only the unused row 0 is returned, so callers assert 26 rows before
    // they index any.
    if (!wait.seen()) return rows;
    EXPECT_EQ(wait.frame().mode, 0);
    EXPECT_EQ(wait.frame().text_width, 80);
    for (int row = 1; row <= 25; ++row) {
      // The screen holds code page 437 bytes; converting them lets the rows be compared with the
      // UTF-8 box lines above.
      rows.push_back(platform::utf8_from_cp437(text_row(wait.frame(), row)));
    }
    return rows;
  }

  // The order of these members matters, since each is built from the one before it.
  platform::HeadlessPlatform host;
  services::Session session{host};
  services::Machine& m = session.machine();
  golf::Game game{m};
};

TEST_F(GolfScoreCard, OnePlayerAfterTheFirstHole) {
  game.state.player_count = 1;
  game.state.player_names[1] = "ANN";
  game.state.par_table[1] = 3;
  game.state.strokes_table[1][1] = 5;
  // The PAR column shows this stored total; it is not worked out from the strokes and pars.
  game.state.player_total[1] = 2;
  const auto rows = card();
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(rows[1], header);
  // Holes with a zero stay blank, but the sums print their 0, as OUT does here.
  EXPECT_EQ(rows[2], "PAR   │ 3│  │  │  │  │  │  │  │  │ 3│  │  │  │  │  │  │  │  │  │  0│   3│  0│");
  EXPECT_EQ(rows[3], separator);
  EXPECT_EQ(rows[4], "ANN   │ 5│  │  │  │  │  │  │  │  │ 5│  │  │  │  │  │  │  │  │  │  0│   5│  2│");
  EXPECT_EQ(rows[5], bottom);
  for (int row = 6; row <= 25; ++row) EXPECT_EQ(rows[static_cast<std::size_t>(row)], "") << row;

  // Back on the play screen: mode 1 with its colours, cleared, the key taken.
  const platform::Frame& f = services::frame(m);
  EXPECT_EQ(f.mode, 1);
  EXPECT_EQ(f.palette, (std::array<std::uint8_t, 4>{9, 10, 12, 14}));
  EXPECT_EQ(services::cursor_row(m), 1);
  EXPECT_EQ(services::cursor_column(m), 1);
  EXPECT_TRUE(std::all_of(f.pixels.begin(), f.pixels.end(), [](std::uint8_t p) { return p == 0; }));
  // An empty answer shows that the key which ended the card is not left for the next prompt.
  EXPECT_EQ(services::poll_key(m), "");
}

TEST_F(GolfScoreCard, TenPlayersWithLongShortAndEmptyNamesAndWideValues) {
  game.state.player_count = 10;
  for (int hole = 1; hole <= 18; ++hole) game.state.par_table[hole] = 3;
  game.state.player_names[1] = "ABCDEFGHIJ";  // cut to six
  game.state.player_names[2] = "AL";          // padded
  game.state.player_names[3] = "";            // six blanks
  for (int hole = 1; hole <= 18; ++hole) game.state.strokes_table[1][hole] = 12;
  game.state.player_total[1] = -3;
  game.state.strokes_table[2][1] = 105;  // too wide for its cell
  game.state.strokes_table[2][18] = 1;
  game.state.player_total[2] = -12;
  game.state.player_total[3] = -105;  // loses its sign
  // Player p has p strokes on hole p alone, so P8 counts under IN and P10 under OUT, with totals
  // of 5 and 7.
  for (int p = 4; p <= 10; ++p) {
    game.state.player_names[p] = "P" + std::to_string(p);
    game.state.strokes_table[p][p] = static_cast<std::int16_t>(p);
    game.state.player_total[p] = static_cast<float>(p - 3);
  }
  const auto rows = card();
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(rows[1], header);
  EXPECT_EQ(rows[2], "PAR   │ 3│ 3│ 3│ 3│ 3│ 3│ 3│ 3│ 3│27│ 3│ 3│ 3│ 3│ 3│ 3│ 3│ 3│ 3│ 27│  54│  0│");
  // Nine twelves make 108. The two columns of IN keep only the last digits, 08, while OUT has room
  // for 108 and BOTH for 216.
  EXPECT_EQ(rows[4], "ABCDEF│12│12│12│12│12│12│12│12│12│08│12│12│12│12│12│12│12│12│12│108│ 216│ -3│");
  // The cut is made only when printing: 105 shows as 05, yet BOTH still adds 105 and 1 to 106.
  EXPECT_EQ(rows[6], "AL    │05│  │  │  │  │  │  │  │  │05│  │  │  │  │  │  │  │  │ 1│  1│ 106│-12│");
  EXPECT_EQ(rows[8], "      │  │  │  │  │  │  │  │  │  │ 0│  │  │  │  │  │  │  │  │  │  0│   0│105│");
  EXPECT_EQ(rows[18], "P8    │  │  │  │  │  │  │  │ 8│  │ 8│  │  │  │  │  │  │  │  │  │  0│   8│  5│");
  EXPECT_EQ(rows[22], "P10   │  │  │  │  │  │  │  │  │  │ 0│10│  │  │  │  │  │  │  │  │ 10│  10│  7│");
  // Player p stands on row 2p + 2 with a separator above, so ten players end on row 22 and the
  // bottom line follows on row 23.
  for (int p = 1; p <= 10; ++p) EXPECT_EQ(rows[static_cast<std::size_t>(2 * p + 1)], separator) << p;
  EXPECT_EQ(rows[23], bottom);
  EXPECT_EQ(rows[24], "");
  EXPECT_EQ(rows[25], "");
}

}  // namespace
