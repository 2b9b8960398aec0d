// Whole runs of minigolf up to the first hole's end: a hole in one with sound, a hole in two,
// and hole files that are missing or cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "golf/flow.h"
#include "support/test_support.h"
#include "tools/replay/replay_core.h"

namespace {

namespace fs = std::filesystem;

// The 25 rows of the screens.txt block with this label; rows[1] is the top row.
std::vector<std::string> block(const std::string& screens, const std::string& label) {
  std::istringstream in(screens);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("--- " + label + " ")) {
      std::vector<std::string> rows{""};
      for (int r = 1; r <= 25 && std::getline(in, line); ++r) rows.push_back(line);
      return rows;
    }
  }
  ADD_FAILURE() << "no block " << label;
  return std::vector<std::string>(26);
}

// The frequencies of tones.txt, rests left out.
std::vector<int> heard(const std::string& tones) {
  std::istringstream in(tones);
  std::vector<int> frequencies;
  long start = 0, length = 0;
  int frequency = 0;
  while (in >> start >> length >> frequency) {
    if (frequency != 0) frequencies.push_back(frequency);
  }
  return frequencies;
}

class GolfHolingReplay : public ::testing::Test {
 protected:
  void use_hole(const std::string& fixture) {
    test_support::write_file(dir_.path() / "HOLE1.DAT",
                             test_support::read_file(fs::path(TEST_SOURCE_DIR) / "fixtures/golf" / fixture));
  }
  // Past the title, the sound answer given, course 1, one player called ANN; then the strokes,
  // each typed when the aim has long been shown, and a snapshot a second after the last.
  tools::ReplayResult play(const std::string& sound, int strokes) {
    std::string script = "key space\nwait 500\ntype " + sound + "\nkey enter\ntype 1\nkey enter\n" +
                         "type 1\nkey enter\ntype ANN\nkey enter\n";
    for (int i = 0; i < strokes; ++i) script += "wait 3000\ntype 1\n";
    script += "wait 1000\nsnap holed\nwait 20000\n";
    tools::ReplayOptions options;
    options.script = script;
    options.dir = dir_.path();
    return tools::run_replay(golf::minigolf_main, options);
  }

  test_support::ScratchDir dir_;
};

TEST_F(GolfHolingReplay, AHoleInOneIsAnnouncedAndCelebratedWithTheTune) {
  use_hole("ace.dat");
  const auto result = play("Y", 1);
  EXPECT_EQ(result.status, 0) << result.reason;
  const auto rows = block(result.screens, "holed");
  EXPECT_EQ(rows[21], "");
  EXPECT_EQ(rows[22], "A HOLE IN ONE!!!");

  // The ball falls in fifteen tones and a last high one; then the tune.
  std::vector<int> expected;
  for (int f = 1000; f >= 510; f -= 35) expected.push_back(f);
  expected.push_back(1000);
  for (int f : {262, 262, 294, 294, 349, 294, 392, 392, 440, 349, 392}) expected.push_back(f);
  EXPECT_EQ(heard(result.tones), expected);
}

TEST_F(GolfHolingReplay, TwoStrokesAreCountedAndNothingSoundsWithSoundOff) {
  use_hole("two_putts.dat");
  const auto result = play("N", 2);
  EXPECT_EQ(result.status, 0) << result.reason;
  const auto rows = block(result.screens, "holed");
  EXPECT_EQ(rows[21], "THAT TOOK YOU 2 STROKES");
  EXPECT_EQ(rows[22], "");
  EXPECT_EQ(result.tones, "");
}

TEST_F(GolfHolingReplay, AMissingOrShortHoleFileStopsTheGame) {
  auto rows_of_end = [](const tools::ReplayResult& r) {
    std::string all;
    for (const auto& row : block(r.screens, "end")) all += row + "\n";
    return all;
  };
  const auto missing = play("N", 0);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(rows_of_end(missing).find("File not found"), std::string::npos) << rows_of_end(missing);

  use_hole("truncated.dat");
  const auto truncated = play("N", 0);
  EXPECT_EQ(truncated.status, 1);
  EXPECT_NE(rows_of_end(truncated).find("Input past end"), std::string::npos) << rows_of_end(truncated);
}

}  // namespace
