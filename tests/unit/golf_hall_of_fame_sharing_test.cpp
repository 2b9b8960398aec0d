// The board when it is damaged, shared or busy: a board that cannot be read is kept aside and
// the game goes on; two games finishing together both enter; a board linked to a shared file
// stays linked; a game that finds the board busy says so and waits for it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "golf/course.h"
#include "golf/hall_of_fame.h"
#include "golf/state.h"
#include "platform/headless/headless.h"
#include "services/screen.h"
#include "services/session.h"
#include "support/golf_scoring_support.h"
#include "support/test_support.h"
#include "support/watching_platform.h"

namespace {

namespace fs = std::filesystem;
using golf_scoring_test::GameFolder;
using golf_scoring_test::text_row;

const std::string empty_record = " , 0 \r\n";
const std::string end_record = "ENDOFSCORE, 99 \r\n";

std::string repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

std::string board_text(const fs::path& file) {
  const std::string bytes = test_support::read_file(file);
  return bytes.substr(0, bytes.find('\x1A'));
}

// Writes a byte to `fd` at the first picture with anything drawn on the cleared play screen: the
// only thing the hall of fame draws there is its notice that the board is busy.
test_support::Watcher::Hook notice_watch(int fd) {
  return [fd](const platform::Frame& frame) mutable {
    const bool drawn =
        frame.mode == 1 && std::any_of(frame.pixels.begin(), frame.pixels.end(), [](std::uint8_t p) { return p != 0; });
    if (drawn && fd >= 0) {
      [[maybe_unused]] const auto sent = write(fd, "n", 1);
      fd = -1;
    }
  };
}

// The end of a game for one player, as a whole program in the game folder: its status.
int finish_game(const std::string& name, float total, int notice_fd = -1, std::vector<std::string>* rows = nullptr) {
  platform::HeadlessPlatform headless;
  // The key comes a second into the board's wait, which thus shows the board.
  const golf_scoring_test::FirstWait board(headless);
  test_support::Watcher host(headless, notice_watch(notice_fd));
  const int status = services::run_program(host, GameFolder::current(), [&](services::Machine& m) {
    golf::Game game(m);
    game.state.player_count = 1;
    game.state.player_names[1] = name;
    game.state.player_total[1] = total;
    services::set_screen_mode(m, 1, 0);
    golf::select_course_colours(game);
    golf::show_hall_of_fame(game);
  });
  if (rows != nullptr) {
    rows->assign(1, "");
    for (int row = 1; row <= 25; ++row) rows->push_back(board.seen() ? text_row(board.frame(), row) : "");
  }
  return status;
}

int exit_status_of(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class GolfFameSharing : public ::testing::Test {
 protected:
  fs::path board() const { return dir.path() / golf::fame_file_name; }
  test_support::ScratchDir dir;
  GameFolder in_dir{dir.path()};
};

// A board that does not read up to an end-of-list record is kept whole, the screen says where,
// and the game enters on an empty board. A second damaged board does not replace the first.
TEST_F(GolfFameSharing, ADamagedBoardIsKeptAsideAndTheGameEnters) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string kept;  // what the kept file holds
  };
  const std::string random_bytes("\x89\x02\xfe\"\x7f\x01,\r\x99\x00\xc3\x10 \xe9\"", 16);
  const std::vector<Case> cases{
      {"random bytes", random_bytes, random_bytes},
      {"lines without commas", "ANN -3 \r\nBOB 5 \r\n\x1A", "ANN -3 \r\nBOB 5 \r\n\x1A"},
      {"an unclosed quote", "\"ANN,-3 \r\nBOB, 5 \r\n", "\"ANN,-3 \r\nBOB, 5 \r\n"},
      {"a score too large", "ANN,9E99 \r\n", "ANN,9E99 \r\n"},
      // Whole records to its end, but the last one runs into the end-of-list record added
      // to it: kept with that record.
      {"no line ends", "ANN,-3 BOB,5", "ANN,-3 BOB,5" + end_record + "\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    test_support::write_file(board(), c.bytes);
    std::vector<std::string> rows;
    ASSERT_EQ(finish_game("PAT", -2, -1, &rows), 0);
    EXPECT_EQ(rows[5], std::string(14, ' ') + " 1 .  PAT" + std::string(31, ' ') + " 2 UNDER PAR");
    EXPECT_EQ(rows[17], "");
    EXPECT_EQ(rows[18], std::string(24, ' ') + "DAMAGED SCORE BOARD KEPT AS ZARIZ18.BAD");
    EXPECT_EQ(rows[19], "");
    EXPECT_EQ(rows[20], std::string(24, ' ') + "PRESS ANY KEY TO CONTINUE");
    EXPECT_EQ(test_support::read_file(dir.path() / "ZARIZ18.BAD"), c.kept);
    EXPECT_EQ(board_text(board()), "PAT,-2 \r\n" + repeat(empty_record, 12));
  }

  test_support::write_file(board(), "again, no comma\r\n");
  std::vector<std::string> rows;
  ASSERT_EQ(finish_game("SAM", -1, -1, &rows), 0);
  EXPECT_EQ(rows[18], std::string(24, ' ') + "DAMAGED SCORE BOARD KEPT AS ZARIZ18.BA1");
  EXPECT_EQ(test_support::read_file(dir.path() / "ZARIZ18.BA1"), "again, no comma\r\n");
  EXPECT_EQ(test_support::read_file(dir.path() / "ZARIZ18.BAD"), cases.back().kept);
}

// Two programs finishing their games at the same moment in one folder, many times over: every
// game's player is on the board.
TEST_F(GolfFameSharing, TwoGamesFinishingTogetherBothEnter) {
  constexpr int rounds = 40;
  int lost = 0;
  for (int round = 0; round < rounds; ++round) {
    const fs::path folder = dir.path() / std::to_string(round);
    fs::create_directory(folder);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (const char* name : {"ANN", "BOB"}) {
      const pid_t child = fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        close(go[1]);
        char start = 0;
        if (read(go[0], &start, 1) != 0) _exit(20);
        const GameFolder in_round(folder);
        _exit(finish_game(name, -5));
      }
      children.push_back(child);
    }
    close(go[0]);
    close(go[1]);  // both start as the pipe closes
    for (const pid_t child : children) EXPECT_EQ(exit_status_of(child), 0) << "round " << round;
    const std::string text = board_text(folder / golf::fame_file_name);
    const bool both = text.find("ANN,-5 \r\n") != std::string::npos && text.find("BOB,-5 \r\n") != std::string::npos;
    if (!both) {
      ++lost;
      ADD_FAILURE() << "round " << round << ":\n" << text;
    }
  }
  EXPECT_EQ(lost, 0) << "rounds of " << rounds << " that lost an entry";
}

// While another program holds the board, a game says so on its screen after a second and waits
// on, however long the other takes: held eight seconds (longer than any bound a game might give
// up at), the board is then let go and the game enters.
TEST_F(GolfFameSharing, AGameWaitingForTheBoardSaysSoAndEntersWhenItIsLetGo) {
  constexpr auto held_for = std::chrono::seconds(8);
  const std::string old = "OLD,-1 \r\n" + repeat(empty_record, 12);
  test_support::write_file(board(), old + "\x1A");
  const int lock = open((dir.path() / "ZARIZ18.LCK").c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  int notice[2];
  ASSERT_EQ(pipe(notice), 0);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close(notice[0]);
    close(lock);
    _exit(finish_game("NEW", -4, notice[1]));
  }
  close(notice[1]);
  pollfd waiting{notice[0], POLLIN, 0};
  ASSERT_EQ(poll(&waiting, 1, 30'000), 1) << "the notice was shown";
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // The other program's hold lasts this long: it is the case under test, not a wait for the game.
  std::this_thread::sleep_until(start + held_for);
  EXPECT_EQ(board_text(board()), old) << "the game did not write while the board was held";
  close(lock);
  EXPECT_EQ(exit_status_of(child), 0);
  close(notice[0]);
  EXPECT_EQ(board_text(board()), "NEW,-4 \r\nOLD,-1 \r\n" + repeat(", 0 \r\n", 11));
}

// Boards of two folders linked to one shared file: both games land on the shared board and
// both links stay links. A link to a missing board stops the game with an error.
TEST_F(GolfFameSharing, LinkedBoardsShareOneFile) {
  const fs::path shared = dir.path() / "shared";
  fs::create_directories(shared);
  for (const char* folder : {"a", "b"}) {
    fs::create_directory(dir.path() / folder);
    fs::create_symlink(shared / "board.dat", dir.path() / folder / golf::fame_file_name);
  }
  test_support::write_file(shared / "board.dat", "");
  {
    const GameFolder in_a(dir.path() / "a");
    ASSERT_EQ(finish_game("ANN", -3), 0);
  }
  {
    const GameFolder in_b(dir.path() / "b");
    ASSERT_EQ(finish_game("BOB", -4), 0);
  }
  EXPECT_EQ(board_text(shared / "board.dat"), "BOB,-4 \r\nANN,-3 \r\n" + repeat(", 0 \r\n", 11));
  for (const char* folder : {"a", "b"}) {
    EXPECT_TRUE(fs::is_symlink(dir.path() / folder / golf::fame_file_name)) << folder;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / folder), fs::directory_iterator()), 1);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 2)
      << "the board and its lock file";

  fs::remove(shared / "board.dat");
  const GameFolder in_a(dir.path() / "a");
  testing::internal::CaptureStderr();
  const int status = finish_game("CAT", -5);
  const std::string error = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(error.find("Path not found in lock_file: ZARIZ18.DAT (a link to "), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(shared / "board.dat"));
}

}  // namespace
