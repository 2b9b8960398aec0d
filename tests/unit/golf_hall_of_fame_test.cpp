// The hall of fame: who enters, the order of the board, the board file as it is written and
// read again, and a save that fails on the way.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "golf/course.h"
#include "golf/flow.h"
#include "golf/hall_of_fame.h"
#include "golf/state.h"
#include "platform/headless/headless.h"
#include "services/error.h"
#include "services/screen.h"
#include "services/session.h"
#include "support/golf_scoring_support.h"
#include "support/test_support.h"
#include "tools/replay/replay_core.h"

namespace {

using golf_scoring_test::FirstWait;
using golf_scoring_test::text_row;

struct Player {
  std::string name;
  float total;
};

std::string repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

const std::string empty_record = " , 0 \r\n";      // an empty slot as first saved
const std::string read_empty_record = ", 0 \r\n";  // the same slot once read back and saved
const std::string end_record = "ENDOFSCORE, 99 \r\n";

// A board line as the screen shows it: the slot from column 15, the result from column 55.
std::string board_line(int slot, const std::string& name, const std::string& result) {
  std::string line = std::string(14, ' ') + " " + std::to_string(slot) + " .  " + name;
  if (line.size() < 54) line.resize(54, ' ');
  line += result;
  return line;
}
std::string at_par(int slot, const std::string& name = " ") { return board_line(slot, name, "PAR"); }

class GolfHallOfFame : public ::testing::Test {
 protected:
  void SetUp() override {
    services::set_screen_mode(m, 1, 0);
    golf::select_course_colours(game);
  }

  std::filesystem::path board_path() const { return dir.path() / "ZARIZ18.DAT"; }

  // The board file's text: everything before its end mark, after which only padding may follow.
  std::string board_text() const {
    const std::string bytes = test_support::read_file(board_path());
    const std::size_t mark = bytes.find('\x1A');
    EXPECT_NE(mark, std::string::npos) << "the file ends with its end mark";
    if (mark == std::string::npos) return bytes;
    EXPECT_LE(bytes.size() - mark, 128u) << "padding fills at most the last record";
    for (std::size_t i = mark + 1; i < bytes.size(); ++i) {
      EXPECT_EQ(bytes[i], '\0') << "only padding after the end mark, at " << i;
    }
    return bytes.substr(0, mark);
  }
  // The names in the game's folder, sorted.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void write_board(const std::string& text) const { test_support::write_file(board_path(), text + "\x1A"); }

  void set_players(const std::vector<Player>& players) {
    game.state.player_count = static_cast<int>(players.size());
    for (std::size_t i = 0; i < players.size(); ++i) {
      game.state.player_names[i + 1] = players[i].name;
      game.state.player_total[i + 1] = players[i].total;
    }
  }

  // Plays the end of a game with these players; the board's rows 1-25 if it was shown.
  std::optional<std::vector<std::string>> finish_game(const std::vector<Player>& players) {
    set_players(players);
    FirstWait wait(host);
    golf::show_hall_of_fame(game);
    const platform::Frame& after = services::frame(m);
    EXPECT_EQ(after.mode, 1);
    EXPECT_EQ(after.palette, (std::array<std::uint8_t, 4>{9, 10, 12, 14}));
    EXPECT_TRUE(std::all_of(after.pixels.begin(), after.pixels.end(), [](std::uint8_t p) { return p == 0; }));
    if (!wait.seen()) return std::nullopt;
    std::vector<std::string> rows(1);
    for (int row = 1; row <= 25; ++row) rows.push_back(text_row(wait.frame(), row));
    return rows;
  }

  test_support::ScratchDir dir;
  platform::HeadlessPlatform host;
  services::Session session{host, dir.path()};
  services::Machine& m = session.machine();
  golf::Game game{m};
};

TEST_F(GolfHallOfFame, FirstGameEverWithOnePlayerOverPar) {
  const auto rows = finish_game({{"BOB", 5}});
  ASSERT_TRUE(rows);
  const std::vector<std::string>& r = *rows;
  EXPECT_EQ(r[1], "");
  EXPECT_EQ(r[2], "");
  EXPECT_EQ(r[3], std::string(24, ' ') + "Luma Memorial Hall of Fame");
  EXPECT_EQ(r[4], "");
  EXPECT_EQ(r[5], board_line(1, "BOB", " 5 OVER PAR"));
  for (int slot = 2; slot <= 12; ++slot) EXPECT_EQ(r[static_cast<std::size_t>(slot + 4)], at_par(slot));
  EXPECT_EQ(r[17], "");
  EXPECT_EQ(r[19], "");
  EXPECT_EQ(r[20], std::string(24, ' ') + "PRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(r[21], "");

  EXPECT_EQ(board_text(), "BOB, 5 \r\n" + repeat(empty_record, 12));
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"ZARIZ18.DAT", "ZARIZ18.LCK"}));
}

TEST_F(GolfHallOfFame, SecondGameUnderParPushesTheOverParEntryOff) {
  write_board("BOB, 5 \r\n" + repeat(empty_record, 12));
  const auto rows = finish_game({{"CAT", -2}});
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[5], board_line(1, "CAT", " 2 UNDER PAR"));
  for (int slot = 2; slot <= 12; ++slot) {
    EXPECT_EQ((*rows)[static_cast<std::size_t>(slot + 4)], at_par(slot, "")) << slot;
  }
  EXPECT_EQ(board_text(), "CAT,-2 \r\n" + repeat(read_empty_record, 12));
}

TEST_F(GolfHallOfFame, GamesThatOnlyEqualTheTwelfthDoNotEnter) {
  const std::string old = "BOB, 5 \r\n" + repeat(empty_record, 12);
  write_board(old);
  EXPECT_FALSE(finish_game({{"ANN", 0}, {"CAT", 0}}));
  EXPECT_EQ(board_text(), old + end_record);
  EXPECT_FALSE(finish_game({{"DAN", 7}}));
  EXPECT_EQ(board_text(), old + end_record + end_record);

  // The next game that enters reads up to the first end-of-list line and saves 13 records.
  const auto rows = finish_game({{"EVE", -1}});
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[5], board_line(1, "EVE", " 1 UNDER PAR"));
  EXPECT_EQ(board_text(), "EVE,-1 \r\n" + repeat(read_empty_record, 12));
}

TEST_F(GolfHallOfFame, TiedPlayersOfTheFirstGameListPlayerTwoFirst) {
  const auto rows = finish_game({{"ONE", 3}, {"TWO", 3}});
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[5], board_line(1, "TWO", " 3 OVER PAR"));
  EXPECT_EQ((*rows)[6], board_line(2, "ONE", " 3 OVER PAR"));
  EXPECT_EQ((*rows)[7], at_par(3));
  EXPECT_EQ(board_text(), "TWO, 3 \r\nONE, 3 \r\n" + repeat(empty_record, 11));
}

TEST_F(GolfHallOfFame, TotalOverNinetyNineSortsAfterTheEmptySlotBehindIt) {
  const auto rows = finish_game({{"BIG", 120}});
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[5], at_par(1));
  EXPECT_EQ((*rows)[6], board_line(2, "BIG", " 120 OVER PAR"));
  EXPECT_EQ((*rows)[7], at_par(3));
  EXPECT_EQ(board_text(), empty_record + "BIG, 120 \r\n" + repeat(empty_record, 11));
}

TEST_F(GolfHallOfFame, LongNamePushesItsResultToTheNextLine) {
  const std::string name(40, 'L');
  const auto rows = finish_game({{name, 5}});
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[5], std::string(14, ' ') + " 1 .  " + name);
  EXPECT_EQ((*rows)[6], std::string(54, ' ') + " 5 OVER PAR");
  EXPECT_EQ((*rows)[7], at_par(2));
  EXPECT_EQ((*rows)[17], at_par(12));
  EXPECT_EQ((*rows)[21], std::string(24, ' ') + "PRESS ANY KEY TO CONTINUE");
}

// Names that an unquoted field would not give back are written so that they come back whole,
// and the rest of the board with them.
TEST_F(GolfHallOfFame, NamesComeBackAsEnteredAtTheNextGame) {
  struct Case {
    std::string entered;
    std::string first_line;  // as the first game writes it
    std::string read_back;   // as the second game shows it
  };
  const std::vector<Case> cases{
      {"SMITH, JOHN", "\"SMITH, JOHN\",-1 \r\n", "SMITH, JOHN"},
      {"ENDOFSCORE", "\"ENDOFSCORE\",-1 \r\n", "ENDOFSCORE"},
      {" ENDOFSCORE ", " \"ENDOFSCORE\" ,-1 \r\n", "ENDOFSCORE"},
      // A double quote cannot stand inside quotes; it becomes a single quote.
      {"O\"NEIL, PAT", "\"O'NEIL, PAT\",-1 \r\n", "O'NEIL, PAT"},
      {"\"QUOTED", "\"'QUOTED\",-1 \r\n", "'QUOTED"},
      // The end-of-text byte would cut the board at the next reading.
      {"AB\x1A"
       "C",
       "AB C,-1 \r\n", "AB C"},
      // Nothing to mend: written as entered.
      {"O\"NEIL", "O\"NEIL,-1 \r\n", "O\"NEIL"},
      {"  AL  ", "  AL  ,-1 \r\n", "AL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    std::filesystem::remove(board_path());
    ASSERT_TRUE(finish_game({{c.entered, -1}}));
    EXPECT_EQ(board_text(), c.first_line + repeat(empty_record, 12));

    const auto rows = finish_game({{"ZED", -3}});
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[5], board_line(1, "ZED", " 3 UNDER PAR"));
    EXPECT_EQ((*rows)[6], board_line(2, c.read_back, " 1 UNDER PAR"));
    EXPECT_EQ((*rows)[7], at_par(3, ""));
    const std::string text = board_text();
    EXPECT_EQ(text.rfind("ZED,-3 \r\n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
  }
}

TEST_F(GolfHallOfFame, BoardLongerThanTheListIsReadUntilTheListIsFull) {
  test_support::write_file(
      board_path(), test_support::read_file(std::filesystem::path(TEST_SOURCE_DIR) / "fixtures/fame/long_board.DAT"));
  std::vector<Player> players{{"TOP", -45}};
  for (int p = 2; p <= 10; ++p) players.push_back({"P" + std::to_string(p), 0});
  const auto rows = finish_game(players);
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[5], board_line(1, "TOP", " 45 UNDER PAR"));
  for (int slot = 2; slot <= 12; ++slot) {
    char name[8];
    std::snprintf(name, sizeof name, "R%02d", slot - 1);
    EXPECT_EQ((*rows)[static_cast<std::size_t>(slot + 4)],
              board_line(slot, name, " " + std::to_string(42 - slot) + " UNDER PAR"));
  }
  std::string expected = "TOP,-45 \r\n";
  for (int r = 1; r <= 12; ++r) {
    char line[32];
    std::snprintf(line, sizeof line, "R%02d,-%d \r\n", r, 41 - r);
    expected += line;
  }
  EXPECT_EQ(board_text(), expected);
}

// The save writes the new board beside the old one; a write that fails (the file size limit
// stands in for a full disk) stops the program with the error and leaves the old board whole.
TEST_F(GolfHallOfFame, FailedSaveLeavesTheOldBoardWhole) {
  const std::string old = "ANN,-3 \r\nBOB, 5 \r\n" + repeat(empty_record, 11);
  write_board(old);
  // A name the save once used for its new board, planted as a link: the save leaves it alone.
  const auto victim = dir.path() / "VICTIM";
  test_support::write_file(victim, "kept");
  std::filesystem::create_symlink(victim, dir.path() / "ZARIZ18.TMP");
  const auto old_size = std::filesystem::file_size(board_path());
  set_players({{std::string(255, 'X'), -5}, {std::string(255, 'Y'), -6}});

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    host.queue_keys({platform::KeyEvent::character(' ')});
    std::signal(SIGXFSZ, SIG_IGN);
    // Room for the end-of-list line added to the old board, not for the new board.
    const rlim_t limit = static_cast<rlim_t>(old_size + 160);
    const rlimit small{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(20);
    try {
      golf::show_hall_of_fame(game);
    } catch (const services::FatalError&) {
      _exit(10);
    } catch (...) {
      _exit(11);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10) << "the failed write is a fatal error";
  EXPECT_EQ(board_text(), old + end_record);
  const std::vector<std::string> after_failure{"VICTIM", "ZARIZ18.DAT", "ZARIZ18.LCK", "ZARIZ18.TMP"};
  EXPECT_EQ(folder_names(), after_failure) << "the half-written board is gone";

  // Without the limit the same game saves.
  ASSERT_TRUE(finish_game({{"CAT", -4}}));
  EXPECT_EQ(board_text().rfind("CAT,-4 \r\nANN,-3 \r\n", 0), 0u);
  EXPECT_EQ(folder_names(), after_failure);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "ZARIZ18.TMP"));
  EXPECT_EQ(test_support::read_file(victim), "kept");
}

// A whole game for one player, from the title to the play-again prompt, on 18 copies of a hole
// where the first stroke straight up drops the ball: the board the game leaves behind.
TEST(GolfWholeGame, OnePlayerFromTheTitleToPlayAgainSavesTheBoard) {
  test_support::ScratchDir game_dir;
  const std::string hole =
      test_support::read_file(std::filesystem::path(TEST_SOURCE_DIR) / "fixtures/fame/straight_hole.DAT");
  for (int n = 1; n <= 18; ++n) {
    test_support::write_file(game_dir.path() / ("HOLE" + std::to_string(n) + ".DAT"), hole);
  }
  std::string script =
      "key space\nwait 100\n"          // ends the title
      "type N\nkey enter\nwait 100\n"  // no sound
      "type 1\nkey enter\nwait 100\n"  // the first course
      "type 1\nkey enter\nwait 100\n"  // one player
      "type ann\nkey enter\nwait 2000\n";
  for (int n = 1; n <= 18; ++n) {
    script += "type 1\nwait 3000\n";  // the stroke, then time for the roll and the hole pause
    script += "type x\nwait 3000\n";  // past the score card
  }
  script += "type x\nwait 3000\n";  // past the hall of fame
  tools::ReplayOptions options;
  options.script = script;
  options.dir = game_dir.path();
  const tools::ReplayResult result = tools::run_replay(&golf::minigolf_main, options);

  EXPECT_EQ(result.reason, "script over");
  const std::string& screens = result.screens;
  EXPECT_NE(screens.find("ANN   │ 1│ 1│ 1│ 1│ 1│ 1│ 1│ 1│ 1│ 9│ 1│ 1│ 1│ 1│ 1│ 1│ 1│ 1│ 1│  9│  18│-18│"),
            std::string::npos)
      << "the last score card";
  EXPECT_NE(screens.find(board_line(1, "ANN", " 18 UNDER PAR")), std::string::npos) << "the board";
  const std::size_t end_block = screens.rfind("--- end");
  ASSERT_NE(end_block, std::string::npos);
  EXPECT_NE(screens.find("Do You Want To Play Again? (Y/N)", end_block), std::string::npos);

  const std::string bytes = test_support::read_file(game_dir.path() / "ZARIZ18.DAT");
  EXPECT_EQ(bytes, "ANN,-18 \r\n" + repeat(empty_record, 12) + "\x1A");
}

}  // namespace
