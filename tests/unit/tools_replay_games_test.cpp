// Both games replayed by name, and two whole games at once on two threads: each machine is its
// own, so each run gives what it gives alone, screens, tones, pictures and sound byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <latch>
#include <map>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "tools/replay/replay_core.h"
#include "tools/replay/replay_games.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  const char* game;
  const char* script;  // in tests/replay
};

// A script of each game and a second minigolf one, so that two runs of one game also meet.
constexpr std::array<Run, 3> runs{{
    {"minigolf", "minigolf_first_hole.txt"},
    {"busjump", "busjump_win.txt"},
    {"minigolf", "minigolf_title.txt"},
}};

// What a run leaves: its result and every file it wrote.
struct Output {
  tools::ReplayResult result;
  std::map<std::string, std::string> files;
};

// Runs `run` in a folder of its own under `root`, holding a copy of the shipped hole files.
Output replay(const Run& run, const fs::path& root) {
  const fs::path dir = root / "dir";
  const fs::path out = root / "out";
  fs::create_directories(dir);
  fs::create_directories(out);
  for (const auto& entry : fs::directory_iterator(DATA_DIR)) fs::copy_file(entry.path(), dir / entry.path().filename());
  tools::ReplayOptions options;
  options.script = test_support::read_file(fs::path(TEST_SOURCE_DIR) / "replay" / run.script);
  options.dir = dir;
  options.outdir = out;
  options.wav = out / "sound.wav";
  Output output;
  output.result = tools::run_replay(tools::game_by_name(run.game), options);
  for (const auto& entry : fs::directory_iterator(out)) {
    output.files[entry.path().filename().string()] = test_support::read_file(entry.path());
  }
  return output;
}

void expect_same(const Output& alone, const Output& beside, const std::string& what) {
  EXPECT_EQ(beside.result.status, alone.result.status) << what;
  EXPECT_EQ(beside.result.reason, alone.result.reason) << what;
  EXPECT_EQ(beside.result.screens, alone.result.screens) << what;
  EXPECT_EQ(beside.result.tones, alone.result.tones) << what;
  EXPECT_EQ(beside.result.game_seconds, alone.result.game_seconds) << what;
  ASSERT_EQ(beside.files.size(), alone.files.size()) << what;
  for (const auto& [name, bytes] : alone.files) {
    const auto it = beside.files.find(name);
    ASSERT_NE(it, beside.files.end()) << what << ": " << name;
    EXPECT_TRUE(it->second == bytes) << what << ": " << name << " differs";
  }
}

TEST(ReplayGames, TwoGamesOnTwoThreadsEachGiveWhatTheyGiveAlone) {
  test_support::ScratchDir scratch;
  std::array<Output, runs.size()> alone;
  for (std::size_t i = 0; i < runs.size(); ++i)
    alone[i] = replay(runs[i], scratch.path() / ("alone" + std::to_string(i)));
  for (const auto& output : alone) {
    ASSERT_EQ(output.result.status, 0);
    ASSERT_FALSE(output.result.screens.empty());
    ASSERT_GT(output.files.size(), 2U);  // screens, tones, the sound and at least one picture
  }

  for (std::size_t first = 0; first < runs.size(); ++first) {
    const std::size_t second = (first + 1) % runs.size();
    const fs::path pair = scratch.path() / ("pair" + std::to_string(first));
    Output first_beside;
    Output second_beside;
    std::latch start(2);  // both runs set off together
    std::thread other([&] {
      start.arrive_and_wait();
      second_beside = replay(runs[second], pair / "second");
    });
    start.arrive_and_wait();
    first_beside = replay(runs[first], pair / "first");
    other.join();
    expect_same(alone[first], first_beside, runs[first].script);
    expect_same(alone[second], second_beside, runs[second].script);
  }
}

TEST(ReplayGames, OnlyTheTwoGamesHaveNames) {
  EXPECT_NE(tools::game_by_name("minigolf"), nullptr);
  EXPECT_NE(tools::game_by_name("busjump"), nullptr);
  EXPECT_EQ(tools::game_by_name("golf"), nullptr);
  EXPECT_EQ(tools::game_by_name(""), nullptr);
}

}  // namespace
