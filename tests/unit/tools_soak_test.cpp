// Long runs of both games through the replay engine with random keys: no crash, no run past its
// time limit, and memory that stays flat from one run to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tools/replay/replay_core.h"
#include "tools/replay/replay_games.h"

namespace {

namespace fs = std::filesystem;

// AddressSanitizer keeps freed memory in quarantine, so resident memory grows under it whatever
// the program does; leaks are its LeakSanitizer's to find there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memory_is_measurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memory_is_measurable = false;
#else
constexpr bool memory_is_measurable = true;
#endif
#else
constexpr bool memory_is_measurable = true;
#endif

// Resident memory of this process now, in kB.
long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// How much resident memory of this process grew since `before` (kB), 0 where it cannot be told.
long growth_kb(long before) { return memory_is_measurable ? resident_kb() - before : 0; }

// A script of `count` keys drawn from every key the golf game reads at its prompts, at the shot
// keys and on the boss screen, with the editing keys of the line editor, spaced 20-400 ms apart.
// "q" is left out so a run plays on instead of quitting at the first shot.
std::string random_golf_script(unsigned seed, int count) {
  static const std::vector<std::string> keys = {
      "type 1",    "type 2",    "type 3",    "type 5",        "type 9",  "type 0",   "type ,",
      "type .",    "type ,",    "type .",    "type Y",        "type N",  "type C",   "type c",
      "type y",    "type r",    "type R",    "type %",        "type a",  "type Z",   "key enter",
      "key enter", "key enter", "key space", "key backspace", "key esc", "key left", "key right",
      "key del",   "key ins",   "key tab",   "key end",       "key up",  "key f1",   "type é"};
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
  std::uniform_int_distribution<int> gap(20, 400);
  std::ostringstream script;
  for (int i = 0; i < count; ++i) {
    script << "wait " << gap(random) << "\n" << keys[pick(random)] << "\n";
  }
  script << "wait 1000\n";
  return script.str();
}

// An hour of the bus game with the throttle keys (and now and then another key) at random times.
std::string random_bus_script(unsigned seed, int seconds) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> gap(50, 3000);
  std::uniform_int_distribution<int> kind(0, 9);
  std::ostringstream script;
  script << "key space\nwait 200\nkey space\n";
  for (int t = 0; t < seconds * 1000;) {
    const int g = gap(random);
    t += g;
    const int k = kind(random);
    script << "wait " << g << "\n" << (k < 6 ? "type 6" : k < 9 ? "type 4" : "key up") << "\n";
  }
  return script.str();
}

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(DATA_DIR)) {
      fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
  }
  test_support::ScratchDir dir;
};

TEST_F(Soak, ThousandsOfRandomKeysIntoMinigolf) {
  const auto entry = tools::game_by_name("minigolf");
  ASSERT_NE(entry, nullptr);
  long after_first = 0;
  int keys = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    tools::ReplayOptions options;
    options.dir = dir.path();
    options.limit_seconds = 4 * 3600;
    options.script = "key space\n" + random_golf_script(seed, 600);
    keys += 600;
    const auto result = tools::run_replay(entry, options);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + result.reason);
    // The game read its keys all the way: it waited for keys hundreds of times.
    EXPECT_GT(std::count(result.screens.begin(), result.screens.end(), '\n'), 26 * 100);
    // The script ran out (status 0) or the game ended normally; never a fatal error or the limit.
    EXPECT_EQ(result.status, 0);
    if (seed == 1) after_first = resident_kb();
  }
  EXPECT_GE(keys, 3000);
  EXPECT_LT(growth_kb(after_first), 4096) << "memory grew from run to run";
}

TEST_F(Soak, AnHourOfBusjumpWithRandomThrottle) {
  const auto entry = tools::game_by_name("busjump");
  ASSERT_NE(entry, nullptr);
  long after_first = 0;
  double total_seconds = 0;
  // A random rider may win before the hour is out; the next run goes on from there.
  for (unsigned seed = 1; total_seconds < 3600 && seed <= 50; ++seed) {
    tools::ReplayOptions options;
    options.dir = dir.path();
    options.limit_seconds = 3700;
    options.script = random_bus_script(seed, 3600);
    const auto result = tools::run_replay(entry, options);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + result.reason);
    EXPECT_EQ(result.status, 0);
    EXPECT_LT(result.game_seconds, 3700);
    total_seconds += result.game_seconds;
    if (seed == 1) after_first = resident_kb();
  }
  EXPECT_GE(total_seconds, 3600);
  EXPECT_LT(growth_kb(after_first), 4096) << "memory grew from run to run";
}

}  // namespace
