/*
 * Runs three tiny programs through run_replay and checks the outcome: status and reason, recorded
 * screens and tones, the files written and the working directory afterwards. Script keys reach a
 * program through its keyboard waits, on game time, so run lengths can be checked to the
 * millisecond. The fixture gives each test its own folders and notes the starting directory. Two
 * of the programs leave the folder they ran in in seen_dir, since their signature has no other way
 * to hand it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "services/error.h"
#include "services/keyboard.h"
#include "services/line_input.h"
#include "services/screen.h"
#include "services/session.h"
#include "services/sound.h"
#include "support/test_support.h"
#include "tools/replay/replay_core.h"

namespace fs = std::filesystem;

namespace {

fs::path seen_dir;

// A tiny program: asks a name, greets, sounds a tone, waits for one key and ends.
int greeter(platform::Platform& host, const fs::path& folder) {
  return services::run_program(host, folder, [](services::Machine& m) {
    seen_dir = services::current_folder(m);
    const std::string name = services::input_line(m, "NAME? ");
    services::print_text(m, "HELLO " + name, true);
    services::play_tone(m, 1000, 2);
    const std::string key = services::wait_keys(m, 1);
    services::print_text(m, "GOT " + key, true);
    services::end_program();
  });
}

// Nothing in the script used with it presses a key, so the run is ended by the script running out
// or by the time limit, not by the program.
int never_returns_to_the_keyboard(platform::Platform& host, const fs::path& folder) {
  return services::run_program(host, folder, [](services::Machine& m) {
    services::print_text(m, "WAITING");
    services::wait_keys(m, 1);
  });
}

// Throws without going through run_program, so the exception reaches run_replay itself.
int throws_outside_the_machine(platform::Platform&, const fs::path& folder) {
  seen_dir = folder;
  throw std::runtime_error("broken");
}

class ReplayRun : public ::testing::Test {
 protected:
  void SetUp() override { start_dir = fs::current_path(); }
  fs::path start_dir;
  test_support::ScratchDir game_dir;
  test_support::ScratchDir out_dir;
};

TEST_F(ReplayRun, RecordsScreensTonesAndPictures) {
  tools::ReplayOptions options;
  // BOB and enter arrive at 0, the picture is taken at 100 ms, and x arrives at 100 + 200 = 300
  // ms, which lets the program end.
  options.script =
      "type BOB\n"
      "key enter\n"
      "wait 100\n"
      "snap greeted\n"
      "wait 200\n"
      "type x\n";
  options.dir = game_dir.path();
  options.outdir = out_dir.path();
  options.wav = out_dir.path() / "sound.wav";
  const auto r = tools::run_replay(&greeter, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.reason, "");
  // Both sides are resolved first because one folder can be reached by paths that differ, for
  // example through a symbolic link.
  EXPECT_EQ(fs::canonical(seen_dir), fs::canonical(game_dir.path()));
  EXPECT_EQ(fs::current_path(), start_dir);

  // The program waits for the last key from t=0 (the tone starts at once), the snapshot shows
  // the greeting at 100 ms, and the end block the whole run.
  const std::string wait_block = "--- wait 1 t=0 mode=0 width=80\nNAME? BOB\nHELLO BOB\n";
  EXPECT_EQ(r.screens.rfind(wait_block, 0), 0u) << r.screens;
  EXPECT_NE(r.screens.find("--- greeted t=100 mode=0 width=80\nNAME? BOB\nHELLO BOB\n\n"), std::string::npos)
      << r.screens;
  EXPECT_NE(r.screens.find("--- end t=300 mode=0 width=80\nNAME? BOB\nHELLO BOB\nGOT x\n"), std::string::npos)
      << r.screens;
  EXPECT_EQ(r.tones, "0 64 1000\n");
  EXPECT_NEAR(r.game_seconds, 0.3, 0.001);

  EXPECT_EQ(test_support::read_file(out_dir.path() / "screens.txt"), r.screens);
  EXPECT_EQ(test_support::read_file(out_dir.path() / "tones.txt"), r.tones);
  for (const char* png : {"greeted.png", "end.png"}) {
    // A PNG file begins with the byte 0x89, then the letters PNG.
    EXPECT_EQ(test_support::read_file(out_dir.path() / png).substr(1, 3), "PNG") << png;
  }
  EXPECT_FALSE(fs::exists(out_dir.path() / "wait 1.png"));

  const std::string wav = test_support::read_file(out_dir.path() / "sound.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav.substr(36, 4), "data");
  // After the 44-byte header come two-byte samples; at 44100 a second, 0.3 s needs at least 13230
  // of them. The size is asserted above because this unsigned subtraction would wrap on a shorter
  // file.
  const std::size_t samples = (wav.size() - 44) / 2;
  EXPECT_GE(samples, 44100u * 3 / 10);  // the whole run, 0.3 s
  bool sound = false;
  for (std::size_t i = 44; i + 1 < wav.size() && !sound; i += 2) sound = wav[i] != 0 || wav[i + 1] != 0;
  EXPECT_TRUE(sound);
}

TEST_F(ReplayRun, ScriptOverAndTimeLimit) {
  tools::ReplayOptions options;
  options.script = "wait 5000\n";
  auto r = tools::run_replay(&never_returns_to_the_keyboard, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.reason, "script over");
  EXPECT_NEAR(r.game_seconds, 5.0, 0.001);
  EXPECT_NE(r.screens.find("--- end t=5000 mode=0 width=80\nWAITING\n"), std::string::npos) << r.screens;

  // The script still lasts 5 s, so the 2 s limit comes first; that gives status 3, where running
  // out of script gave 0.
  options.limit_seconds = 2;
  r = tools::run_replay(&never_returns_to_the_keyboard, options);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.reason, "time limit of 2 s reached");
  EXPECT_NEAR(r.game_seconds, 2.0, 0.001);
}

TEST_F(ReplayRun, DirectoryIsRestoredWhenTheRunFails) {
  tools::ReplayOptions options;
  options.dir = game_dir.path();
  EXPECT_THROW(tools::run_replay(&throws_outside_the_machine, options), std::runtime_error);
  EXPECT_EQ(fs::canonical(seen_dir), fs::canonical(game_dir.path()));
  EXPECT_EQ(fs::current_path(), start_dir);

  options.script = "key nokey";
  EXPECT_THROW(tools::run_replay(&greeter, options), std::invalid_argument);
  options.script = "";
  // The bad script is replaced first, so this throw comes from the clock, whose hour is past 23.
  options.clock = "25:00:00.00";
  EXPECT_THROW(tools::run_replay(&greeter, options), std::invalid_argument);
}

}  // namespace
