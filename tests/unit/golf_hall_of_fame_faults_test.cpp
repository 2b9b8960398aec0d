// The board under faults of the host: a folder the game may not write in, and a process killed
// at random moments while it saves board after board. The board file is always either the old
// board or the new one, whole; a failed save is reported on the screen and standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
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

namespace {

namespace fs = std::filesystem;
using golf_scoring_test::text_row;

const std::string empty_record = " , 0 \r\n";
const std::string end_record = "ENDOFSCORE, 99 \r\n";

// Runs the end of a game for one player with `total` in the game folder, as a whole program
// on the headless machine; returns its exit status, and the screen it left in `screen`.
int finish_game_program(float total, std::vector<std::string>* screen = nullptr) {
  platform::HeadlessPlatform host;
  host.queue_keys({platform::KeyEvent::character(' ')});
  const int status =
      services::run_program(host, golf_scoring_test::GameFolder::current(), [total](services::Machine& m) {
        golf::Game game(m);
        game.state.player_count = 1;
        game.state.player_names[1] = "PAT";
        game.state.player_total[1] = total;
        services::set_screen_mode(m, 1, 0);
        golf::select_course_colours(game);
        golf::show_hall_of_fame(game);
      });
  if (screen != nullptr) {
    for (int row = 1; row <= 25; ++row) screen->push_back(text_row(host.last_frame(), row));
  }
  return status;
}

// Checks that `bytes` is a whole board: 13 record lines of a name, a comma and a number, then
// nothing but end-of-list lines, then the end mark. The mark may be missing: a process killed
// while it adds the end-of-list line may leave the text without it, which readers accept.
::testing::AssertionResult is_whole_board(const std::string& bytes) {
  std::size_t mark = bytes.find('\x1A');
  if (mark == std::string::npos) mark = bytes.size();
  std::istringstream text(bytes.substr(0, mark));
  std::string line;
  int records = 0;
  while (std::getline(text, line)) {
    if (line.empty() || line.back() != '\r') return ::testing::AssertionFailure() << "cut line: " << line;
    line.pop_back();
    if (line + "\r\n" == end_record) continue;
    if (records == 13) return ::testing::AssertionFailure() << "a record after the 13th: " << line;
    const std::size_t comma = line.rfind(',');
    if (comma == std::string::npos || line.back() != ' ') {
      return ::testing::AssertionFailure() << "not a record: " << line;
    }
    ++records;
  }
  if (records != 13) return ::testing::AssertionFailure() << records << " records";
  if (bytes.substr(0, mark).size() >= 2 && bytes.substr(mark - 2, 2) != "\r\n") {
    return ::testing::AssertionFailure() << "text does not end with a line end";
  }
  return ::testing::AssertionSuccess();
}

class GolfFameFaults : public ::testing::Test {
 protected:
  fs::path board() const { return dir.path() / golf::fame_file_name; }
  test_support::ScratchDir dir;
  golf_scoring_test::GameFolder in_dir{dir.path()};
};

// A folder the game may read but not write in: the new board cannot be made beside the old one.
// The program stops with the error on its screen and standard error; the old board stays.
TEST_F(GolfFameFaults, ReadOnlyFolderKeepsTheOldBoardAndReportsTheError) {
  ASSERT_EQ(finish_game_program(4), 0);
  const std::string old = test_support::read_file(board());
  ASSERT_TRUE(is_whole_board(old));

  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    dup2(err_pipe[1], STDERR_FILENO);
    // The board itself may still take the end-of-list line; the folder takes no new file.
    chmod(board().c_str(), 0666);
    chmod(dir.path().c_str(), 0555);
    if (geteuid() == 0 && setuid(65534) != 0) _exit(20);  // root would ignore the folder's mode
    std::vector<std::string> screen;
    const int status = finish_game_program(-9, &screen);
    bool shown = false;
    for (const auto& row : screen) shown = shown || row.find("error") != std::string::npos;
    _exit(status == 1 && shown ? 0 : 30 + status);
  }
  close(err_pipe[1]);
  std::string err;
  char buffer[256];
  for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) > 0;) err.append(buffer, std::size_t(n));
  close(err_pipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(dir.path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save failed with its message on the screen";
  EXPECT_NE(err.find("error"), std::string::npos) << "standard error: " << err;
  EXPECT_EQ(test_support::read_file(board()).substr(0, old.size() - 1), old.substr(0, old.size() - 1));
  EXPECT_TRUE(is_whole_board(test_support::read_file(board())));
}

// A process killed anywhere in a loop of saves leaves a whole board, the last one saved.
TEST_F(GolfFameFaults, KilledDuringSavesLeavesAWholeBoard) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> delay_us(200, 20000);
  ASSERT_EQ(finish_game_program(50), 0);  // the board that the first save replaces
  for (int round = 0; round < 25; ++round) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // Every game beats the twelfth record, so every game saves a new board.
      for (int game = 1;; ++game) finish_game_program(static_cast<float>(-game - 100 * round));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string bytes = test_support::read_file(board());
    ASSERT_TRUE(is_whole_board(bytes)) << "round " << round << ":\n" << bytes;
    // The next game reads the board the kill left (and, not beating it, only adds its mark).
    ASSERT_EQ(finish_game_program(1000), 0);
  }
}

}  // namespace
