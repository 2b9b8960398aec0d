// The holecheck program as a user runs it: what it refuses and how it says so, the strokes it
// prints (played again in the game itself), and the atlas of the holes it checked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "golf/flow.h"
#include "support/test_support.h"
#include "tools/holecheck/hole_check.h"
#include "tools/holecheck/hole_check_all.h"
#include "tools/holecheck/hole_check_cli.h"
#include "tools/replay/replay_core.h"
#include "tools/replay/replay_core_screens.h"

namespace {

namespace fs = std::filesystem;
using tools::hole_check::status_fault;
using tools::hole_check::status_good;
using tools::hole_check::status_usage;

const fs::path fixtures = fs::path(TEST_SOURCE_DIR) / "fixtures/golf";

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs holecheck in a thread of its own; a hole is played through hundreds of thousands of
// times, which takes minutes in a sanitizer build on a busy machine. A run that blocks on a FIFO
// is let go by opening the FIFO's other end once the generous time-out has passed, so the test
// fails instead of hanging.
Outcome holecheck(std::vector<std::string> args, const fs::path& scratch) {
  auto run = std::async(std::launch::async, [args = std::move(args)] {
    Outcome r;
    std::ostringstream out, err;
    r.status = tools::hole_check::run_holecheck(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  });
  if (run.wait_for(std::chrono::seconds(900)) != std::future_status::ready) {
    ADD_FAILURE() << "holecheck did not finish";
    for (const auto& entry : fs::directory_iterator(scratch)) {
      if (entry.is_fifo()) ::close(::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK));
    }
  }
  return run.get();
}

TEST(HoleCheckCommand, InputsItCannotUseAreNamedWithTheirFaultAndStatus) {
  test_support::ScratchDir dir;
  const fs::path scratch = dir.path();
  const std::string good = test_support::read_file(fixtures / "dogleg.dat");
  fs::create_directory(scratch / "course");
  test_support::write_file(scratch / "course/HOLE1.DAT", good);
  ASSERT_EQ(::mkfifo((scratch / "pipe.dat").c_str(), 0600), 0);
  // A good hole followed by padding: only its size is wrong.
  test_support::write_file(scratch / "huge.dat", good + std::string(std::size_t{1} << 20, '\x1a'));
  test_support::write_file(scratch / "far.dat", good + "H,1,30000,3\r\n");
  test_support::write_file(scratch / "wide.dat", "301,3,30,10,1,10,123456\r\n");
  const std::string missing = (scratch / "nowhere").string();

  struct Case {
    std::string what;
    std::vector<std::string> args;
    int status;
    std::string out_has;  // in the report on standard output, when not empty
    std::string err;      // standard error, exactly
  };
  const std::vector<Case> cases = {
      {"a folder named as a file",
       {(scratch / "course").string()},
       status_fault,
       (scratch / "course/HOLE1.DAT").string() + "  ref 301  par 3  fewest 10:2  human 2.1 spread 0.0  ok",
       ""},
      {"a missing folder", {"--dir", missing}, status_usage, "", "holecheck: " + missing + ": no such folder\n"},
      {"a missing folder named as a folder",
       {missing + "/"},
       status_usage,
       "",
       "holecheck: " + missing + "/: no such folder\n"},
      {"a file given as the folder",
       {"--dir", (scratch / "far.dat").string()},
       status_usage,
       "",
       "holecheck: " + (scratch / "far.dat").string() + ": not a folder\n"},
      {"a missing file", {missing}, status_fault, "nowhere  FAIL; cannot be read: no such file", ""},
      {"a FIFO",
       {(scratch / "pipe.dat").string()},
       status_fault,
       "cannot be read: it is a FIFO, not a regular file",
       ""},
      {"an endless device",
       {"/dev/zero"},
       status_fault,
       "/dev/zero  FAIL; cannot be read: it is a device, not a regular file",
       ""},
      {"a file above a megabyte",
       {(scratch / "huge.dat").string()},
       status_fault,
       "cannot be read: more than 1048576 bytes, too large for a hole file",
       ""},
      {"a wall far off the grid",
       {(scratch / "far.dat").string()},
       status_fault,
       "record H at field 28 draws off the grid: 30000 is out of range (cells are 0 to 39)",
       ""},
      {"a header number beyond 16 bits",
       {(scratch / "wide.dat").string()},
       status_fault,
       "header field 7 \"123456\" is out of range (-32768 to 32767)",
       ""},
  };
  for (const Case& c : cases) {
    const Outcome r = holecheck(c.args, scratch);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, c.err) << c.what;
    if (c.out_has.empty()) {
      EXPECT_EQ(r.out, "") << c.what;
    } else {
      EXPECT_NE(r.out.find(c.out_has), std::string::npos) << c.what << " gave:\n" << r.out;
    }
  }
}

TEST(HoleCheckCommand, AFolderIsCheckedForEveryHoleFileTheGameReads) {
  test_support::ScratchDir dir;
  test_support::write_file(dir.path() / "HOLE36.DAT", test_support::read_file(fixtures / "dogleg.dat"));
  const Outcome r = holecheck({dir.path().string()}, dir.path());
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 36u + 1u) << r.out;  // 36 report lines and one tee's strokes
  EXPECT_EQ(lines[0], (dir.path() / "HOLE1.DAT").string() + "  FAIL; cannot be read: no such file");
  EXPECT_TRUE(lines[35].ends_with("HOLE36.DAT  ref 301  par 3  fewest 10:2  human 2.1 spread 0.0  ok")) << lines[35];
  EXPECT_EQ(r.status, status_fault);
}

TEST(HoleCheckCommand, CommandLinesItCannotUseGiveTheUsageAndStatus2) {
  test_support::ScratchDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--bogus", "x.dat"}, {"--dir"}, {"x.dat", "--atlas"}}) {
    const Outcome r = holecheck(args, dir.path());
    EXPECT_EQ(r.status, status_usage) << r.err;
    EXPECT_NE(r.err.find("usage: holecheck"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// "  tee 10: WSW 8, SW 1  (human 2.1)" as the keys a player presses for each stroke: the putter turned from
// its start (the ball aimed north) with "." or ",", whichever is fewer presses, then the key.
std::vector<std::string> keys_for(const std::string& shot_line) {
  static const std::vector<std::string> compass = {"N", "NNW", "NW", "WNW", "W", "WSW", "SW", "SSW",
                                                   "S", "SSE", "SE", "ESE", "E", "ENE", "NE", "NNE"};
  std::vector<std::string> strokes;
  // The strokes stand between the tee's colon and the human estimate in brackets.
  const std::size_t from = shot_line.find(':') + 1;
  std::istringstream in(shot_line.substr(from, shot_line.find("  (") - from));
  std::string point, key;
  while (in >> point >> key) {
    if (key.back() == ',') key.pop_back();
    int turns = -1;
    for (std::size_t d = 0; d < compass.size(); ++d) {
      if (compass[d] == point) turns = static_cast<int>(d);
    }
    EXPECT_GE(turns, 0) << "no compass point " << point;
    const bool left = turns > 8;
    strokes.push_back(std::string(static_cast<std::size_t>(left ? 16 - turns : turns), left ? ',' : '.') + key);
  }
  return strokes;
}

TEST(HoleCheckCommand, TheStrokesItPrintsHoleTheBallWhenPlayedInTheGame) {
  test_support::ScratchDir dir;
  const fs::path hole = dir.path() / "HOLE1.DAT";
  test_support::write_file(hole, test_support::read_file(fixtures / "dogleg.dat"));
  const Outcome r = holecheck({hole.string()}, dir.path());
  ASSERT_EQ(r.status, status_good) << r.out;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  ASSERT_TRUE(lines[1].starts_with("  tee 10: ")) << lines[1];
  const std::vector<std::string> strokes = keys_for(lines[1]);
  ASSERT_EQ(strokes.size(), 2u) << lines[1];

  // Sound off, course 1, one player; each key typed once the game has read the one before.
  std::string script =
      "key space\nwait 500\ntype N\nkey enter\ntype 1\nkey enter\ntype 1\nkey enter\n"
      "type ANN\nkey enter\n";
  for (const std::string& stroke : strokes) {
    script += "wait 4000\n";
    for (char k : stroke) script += std::string("type ") + k + "\nwait 200\n";
  }
  script += "wait 10000\n";
  tools::ReplayOptions options;
  options.script = script;
  options.dir = dir.path();
  const tools::ReplayResult game = tools::run_replay(golf::minigolf_main, options);
  EXPECT_EQ(game.status, 0) << game.reason;
  // The score card after the first hole: ANN took as many strokes as were printed.
  EXPECT_NE(game.screens.find("ANN   │ 2│"), std::string::npos) << game.screens;
}

// An atlas named as a FIFO is refused with a line, instead of a holecheck blocked for ever.
TEST(HoleCheckCommand, AnAtlasThatIsAFifoIsRefused) {
  test_support::ScratchDir dir;
  const fs::path hole = dir.path() / "dogleg.dat";
  test_support::write_file(hole, test_support::read_file(fixtures / "dogleg.dat"));
  const fs::path fifo = dir.path() / "atlas.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const Outcome r = holecheck({"--atlas", fifo.string(), hole.string()}, dir.path());
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("it is a FIFO, not a file"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "refused before any hole is checked";
}

TEST(HoleCheckCommand, TheAtlasHasOneLabelledPictureOfEachHoleChecked) {
  test_support::ScratchDir dir;
  const fs::path hole = dir.path() / "dogleg.dat";
  test_support::write_file(hole, test_support::read_file(fixtures / "dogleg.dat"));
  const fs::path atlas = dir.path() / "atlas.png";
  // Seven holes take two rows of six tiles of 320 x 200, with a 4-pixel gap round each. A hole
  // whose text is wrong has its tile too; only the good one is searched, which takes long.
  const fs::path cut_short = dir.path() / "cut_short.dat";
  test_support::write_file(cut_short, "101,2,20,31\r\n");
  const std::vector<std::string> args = {"--atlas",          atlas.string(),     hole.string(),
                                         cut_short.string(), cut_short.string(), cut_short.string(),
                                         cut_short.string(), cut_short.string(), (dir.path() / "none.dat").string()};
  const Outcome r = holecheck(args, dir.path());
  EXPECT_EQ(r.status, status_fault) << r.out << r.err;
  const std::string png = test_support::read_file(atlas);
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  const auto be32 = [&png](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  EXPECT_EQ(be32(16), 6u * 324u + 4u);
  EXPECT_EQ(be32(20), 2u * 204u + 4u);

  // A tile is the course screen as the game draws it, labelled below the course.
  const std::vector<fs::path> files{hole, dir.path() / "none.dat"};
  const auto reports = tools::hole_check::check_all(files, tools::hole_check::Pictures::drawn);
  ASSERT_TRUE(reports[0].picture && reports[1].picture);
  const platform::Frame& tile = *reports[0].picture;
  EXPECT_EQ(tile.mode, 1);
  const auto pixel = [&tile](int col, int row) {
    return tile.pixels[static_cast<std::size_t>(4 * row * 320 + 8 * col)];
  };
  EXPECT_EQ(pixel(20, 6), 3) << "the wall at column 20";
  EXPECT_EQ(pixel(30, 10), 1) << "the cup";
  EXPECT_EQ(pixel(25, 20), 0) << "open course";
  const auto rows = tools::screen_rows(tile);
  EXPECT_EQ(rows[20], "dogleg.dat");
  EXPECT_EQ(rows[21], "REF 301  PAR 3  FEWEST 2");
  EXPECT_EQ(rows[22], "HUMAN 2.1  TEE SPREAD 0.0");
  EXPECT_EQ(rows[23], "OK");
  const auto missing_rows = tools::screen_rows(*reports[1].picture);
  EXPECT_EQ(missing_rows[21], "NOT LOADED");
  EXPECT_EQ(missing_rows[22], "FAULT: cannot be read: no such file");
}

}  // namespace
