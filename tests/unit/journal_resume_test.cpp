// Resuming from a journal: a bus ride goes on with the same throttle, buses and position; a
// journal that cannot be resumed is refused and the folder left as it was; a journal the
// program does not follow stops a replay at the place where they part.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "busjump/game.h"
#include "busjump/state.h"
#include "golf/flow.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/journal_run.h"
#include "platform/journal/recorder.h"
#include "platform/journal/replayer.h"
#include "services/session.h"
#include "support/busjump_machine.h"
#include "support/test_support.h"
#include "tools/replay/replay_core.h"
#include "tools/replay/replay_core_script.h"
#include "tools/replay/replay_journal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace platform;

struct Ride {
  int throttle = 0, buses = 0, x = 0, y = 0;
  friend bool operator==(const Ride&, const Ride&) = default;
};

// One player, ANN, through 18 holes that each go in with one stroke of "1": the title, no sound,
// course 1, one player, the name, per hole the stroke and a key for the score card; then the
// key under the hall of fame and "N" at the play-again prompt.
std::string one_player_game() {
  std::string script =
      "key space\nwait 500\ntype N\nkey enter\ntype 1\nkey enter\ntype 1\nkey enter\ntype ANN\nkey enter\n";
  for (int hole = 1; hole <= 18; ++hole) script += "wait 3000\ntype 1\nwait 3000\nkey space\n";
  return script + "wait 3000\nkey space\nwait 1000\ntype N\nkey enter\nwait 1000\n";
}
// The keys of that game before its board is saved: 11 up to the name, 2 a hole, the one under
// the hall of fame. Before that key the game has added the end record to a board of none.
constexpr std::size_t keys_before_the_save = 11 + 2 * 18 + 1;
constexpr std::string_view board_of_none_with_its_end = "ENDOFSCORE, 99 \r\n\x1A";

// The requests to make written files durable in a game that enters a board of none: the end
// record added (before the key under the hall of fame), the new board written under its
// private name, the new board in place.
constexpr int requests_of_a_save = 3;

// minigolf as its main declares it, in a window titled "Minigolf".
JournalledProgram minigolf_program() { return {"minigolf", "test", "Minigolf", tools::journal_files("minigolf")}; }

// A resumed game's window is closed at the first call for a key it makes live once its board
// is saved (every request of the save made, replayed or live). `live` is set by the move into
// the player's folder, which the hand-over to the window makes.
class CloseWhenLive final : public Platform {
 public:
  CloseWhenLive(Platform& inner, const bool& live) : inner_(inner), live_(live) {}
  Counts now() override { return inner_.now(); }
  TimeOfDay time_of_day() override { return inner_.time_of_day(); }
  void present(const Frame& f) override { inner_.present(f); }
  std::optional<KeyEvent> take_key() override {
    close_if_live();
    return inner_.take_key();
  }
  void sleep_until(Counts d) override { inner_.sleep_until(d); }
  void wait_for_key() override {
    close_if_live();
    inner_.wait_for_key();
  }
  void idle() override { inner_.idle(); }
  void start_tone(const ToneEntry& e) override { inner_.start_tone(e); }
  void stop_tones(Counts at) override { inner_.stop_tones(at); }
  void hold_after_error() override { inner_.hold_after_error(); }
  SharedAnswer ask_file(SharedQuery q, const std::string& name, const std::function<SharedAnswer()>& ask) override {
    return inner_.ask_file(q, name, ask);
  }
  bool hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take, Counts after,
                       const std::function<void()>& notice) override {
    return inner_.hold_for_update(name, try_take, after, notice);
  }
  void update_ended(const std::string& name) override { inner_.update_ended(name); }
  void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) override {
    inner_.replacing(name, size, crc);
  }
  bool make_files_durable() override {
    ++requests_;
    return inner_.make_files_durable();
  }

 private:
  void close_if_live() {
    if (requests_ >= requests_of_a_save && live_) throw Stop{0, "the window was closed"};
  }
  Platform& inner_;
  const bool& live_;
  int requests_ = 0;
};

// Ends the run at its `at`-th call for a key, keeping the ride as it was then.
class StopAtCall final : public Platform {
 public:
  StopAtCall(Platform& inner, std::uint64_t at) : inner_(inner), at_(at) {}
  std::optional<Ride> ride;
  const busjump::Game* game = nullptr;  // the game while it runs
  Counts now() override { return inner_.now(); }
  TimeOfDay time_of_day() override { return inner_.time_of_day(); }
  void present(const Frame& f) override { inner_.present(f); }
  std::optional<KeyEvent> take_key() override {
    if (++calls_ == at_) {
      const auto& s = game->state;
      ride = Ride{s.throttle, s.buses_cleared, s.bike_x, s.bike_y};
      throw Stop{0, "seen"};
    }
    return inner_.take_key();
  }
  void sleep_until(Counts d) override { inner_.sleep_until(d); }
  void wait_for_key() override { inner_.wait_for_key(); }
  void idle() override { inner_.idle(); }
  void start_tone(const ToneEntry& e) override { inner_.start_tone(e); }
  void stop_tones(Counts at) override { inner_.stop_tones(at); }
  void hold_after_error() override { inner_.hold_after_error(); }
  SharedAnswer ask_file(SharedQuery q, const std::string& name, const std::function<SharedAnswer()>& ask) override {
    return inner_.ask_file(q, name, ask);
  }
  bool hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take, Counts after,
                       const std::function<void()>& notice) override {
    return inner_.hold_for_update(name, try_take, after, notice);
  }
  void update_ended(const std::string& name) override { inner_.update_ended(name); }
  void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) override {
    inner_.replacing(name, size, crc);
  }

 private:
  Platform& inner_;
  std::uint64_t at_;
  std::uint64_t calls_ = 0;
};

class JournalResume : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Past the title and the instructions, the throttle opened three times while riding.
  static HeadlessPlatform ride_until(double seconds) {
    HeadlessPlatform host;
    std::vector<HeadlessPlatform::ScriptEvent> script;
    const auto at = [](double s) { return counts_from_ms(static_cast<std::int64_t>(s * 1000)); };
    script.push_back({at(0.5), KeyEvent::character(' '), ""});
    script.push_back({at(1.5), KeyEvent::character(' '), ""});
    for (double s : {2.0, 2.2, 2.4}) script.push_back({at(s), KeyEvent::character('6'), ""});
    host.set_script(script, at(seconds));
    return host;
  }

  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir())) files[e.path().filename()] = test_support::read_file(e.path());
    return files;
  }

  const fs::path& dir() const { return dir_.path(); }
  fs::path in_dir(const std::string& name) const { return dir() / name; }

  test_support::ScratchDir dir_;
};

TEST_F(JournalResume, ABusRideGoesOnWithItsThrottleBusesAndPosition) {
  std::uint64_t calls_at_the_stop = 0;
  {
    HeadlessPlatform host = ride_until(4);
    auto writer = journal::Writer::create(in_dir("busjump.journal"), {"busjump", "test", {}});
    JournalRecorder journalled(host, *writer, {"ZARIZ18.DAT"});
    busjump::busjump_main(journalled, dir());
    ASSERT_TRUE(journalled.stopped_by_host());  // by the script's end: no end mark, as after a kill
    calls_at_the_stop = journalled.key_calls();
  }
  ASSERT_FALSE(journal::parse(journal::read_file(in_dir("busjump.journal"))).finished());
  const std::uint64_t seen_at = calls_at_the_stop + 30;  // some frames on in the window

  HeadlessPlatform host = ride_until(60);
  StopAtCall uninterrupted(host, seen_at);
  busjump_test::run_busjump_seen(uninterrupted, dir(), &uninterrupted.game, nullptr);
  ASSERT_TRUE(uninterrupted.ride);
  EXPECT_EQ(uninterrupted.ride->throttle, 3);

  std::optional<Ride> resumed;
  services::ProgramRunner runner;
  bool live = false;
  const int status = run_journalled(
      {"busjump", "test", "Bus-Leaper", {}}, dir(), true,
      [&](Platform& journalled, const fs::path& folder) {
        StopAtCall probe(journalled, seen_at);
        const int s = busjump_test::run_busjump_seen(probe, folder, &probe.game, nullptr, &runner);
        resumed = probe.ride;
        return s;
      },
      [&](const fs::path& moved) {
        live = true;
        services::move_program_folder(runner, moved);
      });
  EXPECT_TRUE(live);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(resumed);
  EXPECT_EQ(*resumed, *uninterrupted.ride);
}

void put_ace_holes(const fs::path& folder) {
  const std::string ace = test_support::read_file(fs::path(TEST_SOURCE_DIR) / "fixtures/golf/ace.dat");
  for (int n = 1; n <= 18; ++n) test_support::write_file(folder / ("HOLE" + std::to_string(n) + ".DAT"), ace);
}

std::map<std::string, std::string> files_of(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename()] = test_support::read_file(e.path());
  return files;
}

// The journal as far as the `nth` record of `kind` after its `keys`-th key (0: the key itself).
std::string journal_cut(const std::string& whole, std::size_t keys, journal::RecordKind kind, int nth) {
  const journal::Journal j = journal::parse(whole);
  std::size_t seen = 0;
  std::size_t i = 0;
  for (; i < j.records.size() && seen < keys; ++i) {
    if (j.records[i].kind == journal::RecordKind::key) ++seen;
  }
  EXPECT_EQ(seen, keys);
  std::size_t end = j.records[i - 1].end;
  for (int found = 0; found < nth && i < j.records.size(); ++i) {
    if (j.records[i].kind == kind && ++found == nth) end = j.records[i].end;
  }
  return whole.substr(0, end);
}

std::string names_of(const std::string& board) {
  std::string names;
  for (std::size_t at = 0; at < board.size(); at = board.find('\n', at) + 1) {
    if (board[at] == '\x1A') break;
    const std::size_t comma = board.find(',', at);
    if (comma != at && comma != std::string::npos) names += board.substr(at, comma - at) + " ";
    if (board.find('\n', at) == std::string::npos) break;
  }
  return names;
}

// Resumes the journal in `folder` until the game is live with its save made; its status.
int resume_in(const fs::path& folder) {
  services::ProgramRunner runner;
  bool live = false;
  return run_journalled(
      minigolf_program(), folder, true,
      [&](Platform& host, const fs::path& in) {
        CloseWhenLive closing(host, live);
        return golf::run_minigolf(closing, in, runner);
      },
      [&](const fs::path& moved) {
        live = true;
        services::move_program_folder(runner, moved);
      });
}

// The child process of the crash test below: it resumes the folder it is given, and the
// preloaded library kills it on the way.
TEST(ResumeChild, ResumesTheFolderItIsGiven) {
  const char* folder = std::getenv("RESUME_CHILD_FOLDER");
  if (folder == nullptr) GTEST_SKIP() << "run by the crash test only";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::_Exit(resume_in(folder));
}

class AroundTheSave : public JournalResume {
 protected:
  // One whole game of ANN, its folder as it ended and its journal.
  static void SetUpTestSuite() {
    JournalResume::SetUpTestSuite();
    const test_support::ScratchDir uninterrupted;
    put_ace_holes(uninterrupted.path());
    const tools::Script script = tools::parse_script(one_player_game());
    HeadlessPlatform host;
    host.set_script(script.events, script.end);
    {
      auto writer = journal::Writer::create(
          uninterrupted.path() / "minigolf.journal",
          {"minigolf", "test", journal::folder_files(uninterrupted.path(), minigolf_program().files)});
      JournalRecorder journalled(host, *writer, {"ZARIZ18.DAT"});
      ASSERT_EQ(golf::minigolf_main(journalled, uninterrupted.path()), 0);
      journalled.finish();
    }
    finished_ = files_of(uninterrupted.path());
  }
  static const std::string& whole() { return finished_.at("minigolf.journal"); }
  static const std::string& saved_board() { return finished_.at("ZARIZ18.DAT"); }

  static int resume(const fs::path& folder) { return resume_in(folder); }

  static std::map<std::string, std::string> finished_;
};
std::map<std::string, std::string> AroundTheSave::finished_;

// A game interrupted around the save of its board, and resumed, enters its player once: the
// board, and every other file of the folder, end as those of the game never interrupted.
TEST_F(AroundTheSave, AGameStoppedAroundTheSaveOfItsBoardEntersOnce) {
  ASSERT_NE(saved_board().find("ANN,-18"), std::string::npos);
  using journal::RecordKind;
  struct Case {
    const char* what;
    RecordKind kind;  // the journal holds the key under the board and up to the nth record of this kind
    int nth;
    bool board_saved;  // whether the interrupted game's folder holds the new board
  };
  const std::vector<Case> cases{
      {"killed between the key and the save", RecordKind::key, 0, false},
      {"killed holding the board", RecordKind::update_begun, 1, false},
      {"killed with the new board written, not in place", RecordKind::files_durable, 1, false},
      {"killed with the new board in place but not confirmed", RecordKind::replacing, 1, true},
      {"killed letting the board go", RecordKind::files_durable, 2, true},
      {"closed at the play-again prompt", RecordKind::update_ended, 1, true},
  };
  for (const auto& c : cases) {
    const test_support::ScratchDir player;
    if (c.board_saved) {
      for (const auto& [name, bytes] : finished_) test_support::write_file(player.path() / name, bytes);
    } else {
      put_ace_holes(player.path());
      test_support::write_file(player.path() / "ZARIZ18.DAT", std::string(board_of_none_with_its_end));
    }
    const std::string cut = journal_cut(whole(), keys_before_the_save, c.kind, c.nth);
    test_support::write_file(player.path() / "minigolf.journal", cut);

    EXPECT_EQ(resume(player.path()), 0) << c.what;
    auto resumed = files_of(player.path());
    const std::string board = resumed["ZARIZ18.DAT"];
    EXPECT_EQ(board, saved_board()) << c.what;
    EXPECT_EQ(std::count(board.begin(), board.end(), 'A'), 1) << c.what << ": " << board;
    const std::string journal_now = resumed["minigolf.journal"];
    resumed.erase("minigolf.journal");
    auto expected = finished_;
    expected.erase("minigolf.journal");
    const auto names = [](const std::map<std::string, std::string>& files) {
      std::vector<std::string> out;
      for (const auto& [name, bytes] : files) out.push_back(name);
      return out;
    };
    EXPECT_EQ(names(resumed), names(expected)) << c.what;

    // The resumed game's journal replays to the same board, and resumes again as often. The
    // test's window closes above the journal, which takes the game for ended: it is not.
    const journal::Journal resumed_journal = journal::parse(journal_now);
    ASSERT_TRUE(resumed_journal.finished()) << c.what;
    test_support::write_file(player.path() / "minigolf.journal",
                             journal_now.substr(0, resumed_journal.records.back().start));
    tools::JournalReplayOptions options;
    options.journal = player.path() / "minigolf.journal";
    options.dir = player.path();
    options.outdir = player.path() / "out";
    const auto replayed = tools::run_journal_replay("minigolf", options);
    EXPECT_EQ(replayed.status, 0) << c.what << ": " << replayed.reason;
    EXPECT_EQ(test_support::read_file(options.outdir / "ZARIZ18.DAT"), saved_board()) << c.what;
    fs::remove_all(options.outdir);
    EXPECT_EQ(resume(player.path()), 0) << c.what;
    EXPECT_EQ(test_support::read_file(player.path() / "ZARIZ18.DAT"), saved_board()) << c.what;
  }
}

// A resume's private folder lives in the user's runtime folder and goes when the resume ends;
// one that a killed resume left there goes at the next resume, one that a running resume holds
// stays.
TEST_F(AroundTheSave, AResumeLeavesNoPrivateFolderBehind) {
  const test_support::ScratchDir runtime;
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept_runtime = before != nullptr ? before : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  for (const char* name : {"minigolf-resume-dead01", "minigolf-resume-live01"}) {
    fs::create_directories(runtime.path() / name);
    test_support::write_file(runtime.path() / name / ".held", "");
    test_support::write_file(runtime.path() / name / "HOLE1.DAT", "x");
  }
  const int live = open((runtime.path() / "minigolf-resume-live01" / ".held").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);

  const test_support::ScratchDir player;
  put_ace_holes(player.path());
  test_support::write_file(player.path() / "ZARIZ18.DAT", std::string(board_of_none_with_its_end));
  test_support::write_file(player.path() / "minigolf.journal",
                           journal_cut(whole(), keys_before_the_save, journal::RecordKind::key, 0));
  EXPECT_EQ(resume(player.path()), 0);
  close(live);
  if (before != nullptr) {
    setenv("XDG_RUNTIME_DIR", kept_runtime.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(runtime.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"minigolf-resume-live01"});
}

// A game resumed at the hall of fame, killed at each call that changes a file of its folder in
// turn (the journal's records, the board's lock, end record, new board and its rename), then
// resumed again: its player is entered once, and its journal replays to the same board.
TEST_F(AroundTheSave, AResumedSaveKilledAtEveryFileChangeEntersOnce) {
  constexpr int most_calls = 400;
  int crashes = 0;
  for (int at = 1; at <= most_calls; ++at) {
    const test_support::ScratchDir scratch;
    const fs::path player = fs::canonical(scratch.path());
    put_ace_holes(player);
    test_support::write_file(player / "ZARIZ18.DAT", std::string(board_of_none_with_its_end));
    test_support::write_file(player / "minigolf.journal",
                             journal_cut(whole(), keys_before_the_save, journal::RecordKind::key, 0));

    // The child's own settings take the place of any the test runs with: a name given twice is
    // read at its first place. The sanitizers' options keep the run's own and allow the
    // preloaded library before their runtime.
    std::vector<std::string> env_strings;
    std::string asan_options = "verify_asan_link_order=0";
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      if (entry.starts_with("ASAN_OPTIONS=")) {
        asan_options = std::string(entry.substr(entry.find('=') + 1)) + ":" + asan_options;
      } else if (!entry.starts_with("LD_PRELOAD=")) {
        env_strings.emplace_back(entry);
      }
    }
    for (const std::string& extra :
         {std::string("LD_PRELOAD=") + CRASH_AT_CALL, "CRASH_DIR=" + player.string(), "CRASH_AT=" + std::to_string(at),
          "RESUME_CHILD_FOLDER=" + player.string(), "ASAN_OPTIONS=" + asan_options}) {
      env_strings.push_back(extra);
    }
    std::vector<std::string> arg_strings{"/proc/self/exe", "--gtest_filter=ResumeChild.*"};
    const auto pointers = [](std::vector<std::string>& strings) {
      std::vector<char*> out;
      for (auto& text : strings) out.push_back(text.data());
      out.push_back(nullptr);
      return out;
    };
    auto argv = pointers(arg_strings);
    auto envp = pointers(env_strings);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the resume ran through";
      break;  // no call left to kill it at
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << at;
    ++crashes;

    testing::internal::CaptureStderr();
    const int resumed = resume_in(player);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(resumed, 0) << "killed at call " << at << ": " << said;
    ASSERT_EQ(test_support::read_file(player / "ZARIZ18.DAT"), saved_board()) << "killed at call " << at;

    const std::string journal_now = test_support::read_file(player / "minigolf.journal");
    const journal::Journal j = journal::parse(journal_now);
    test_support::write_file(player / "minigolf.journal",
                             j.finished() ? journal_now.substr(0, j.records.back().start) : journal_now);
    tools::JournalReplayOptions options;
    options.journal = player / "minigolf.journal";
    options.dir = player;
    options.outdir = player / "out";
    const auto replayed = tools::run_journal_replay("minigolf", options);
    ASSERT_EQ(replayed.status, 0) << "killed at call " << at << ": " << replayed.reason;
    ASSERT_EQ(test_support::read_file(options.outdir / "ZARIZ18.DAT"), saved_board()) << "killed at call " << at;
  }
  EXPECT_GE(crashes, 10) << "the save makes that many changes at least";
}

// A replay writes only into a folder of its own: the game's folder (the journal's, the hole
// files', one holding a hall of fame no replay wrote, or a link to a shared one) is refused
// before anything is written, and a folder a replay wrote before takes the next one.
TEST_F(AroundTheSave, AReplayNeverWritesIntoAGamesFolder) {
  const test_support::ScratchDir player;
  for (const auto& [name, bytes] : finished_) test_support::write_file(player.path() / name, bytes);
  const fs::path other = player.path() / "other";
  fs::create_directories(other);
  test_support::write_file(other / "zariz18.dat", "BOB,-1 \r\n\x1A");
  const fs::path linked = player.path() / "linked";
  fs::create_directories(linked);
  fs::create_symlink(player.path() / "ZARIZ18.DAT", linked / "ZARIZ18.DAT");
  test_support::write_file(linked / "screens.txt", "");
  const auto before = files_of(player.path());
  for (const fs::path& outdir : {player.path(), other, linked}) {
    tools::JournalReplayOptions options;
    options.journal = player.path() / "minigolf.journal";
    options.dir = player.path();
    options.outdir = outdir;
    EXPECT_THROW(tools::run_journal_replay("minigolf", options), std::runtime_error) << outdir;
    EXPECT_EQ(files_of(player.path()), before) << outdir;
    EXPECT_EQ(test_support::read_file(other / "zariz18.dat"), "BOB,-1 \r\n\x1A");
  }
  tools::JournalReplayOptions options;
  options.journal = player.path() / "minigolf.journal";
  options.dir = player.path();
  options.outdir = player.path() / "out";
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(tools::run_journal_replay("minigolf", options).status, 0) << run;
    EXPECT_EQ(test_support::read_file(options.outdir / "ZARIZ18.DAT"), saved_board()) << run;
  }
}

// A journal whose last record was never finished, cut at every byte of it: the resume says so
// in a line, goes on from the whole record before it, and the game enters once.
TEST_F(AroundTheSave, AJournalTornInItsLastRecordResumesFromTheOneBefore) {
  const journal::Journal j = journal::parse(whole());
  const std::string to_the_save = journal_cut(whole(), keys_before_the_save, journal::RecordKind::update_ended, 1);
  std::size_t last = 0;
  while (j.records[last].end != to_the_save.size()) ++last;
  const journal::Record& torn = j.records[last + 1];
  for (std::size_t cut = torn.start + 1; cut < torn.end; ++cut) {
    const test_support::ScratchDir player;
    for (const auto& [name, bytes] : finished_) test_support::write_file(player.path() / name, bytes);
    test_support::write_file(player.path() / "minigolf.journal", whole().substr(0, cut));
    testing::internal::CaptureStderr();
    const int status = resume(player.path());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << cut;
    EXPECT_NE(
        said.find("was never finished; the game resumes from the one before it, at byte " + std::to_string(torn.start)),
        std::string::npos)
        << cut << ": " << said;
    EXPECT_EQ(test_support::read_file(player.path() / "ZARIZ18.DAT"), saved_board()) << cut;
    const journal::Journal after = journal::parse(test_support::read_file(player.path() / "minigolf.journal"));
    EXPECT_FALSE(after.torn) << cut;
  }
}

// The board changed by another game between the interruption and the resume: the resumed
// save merges into the board as it is by then, in place, so both games' players stay. So it
// is for a plain board, a board linked to a shared one (which stays a link, and keeps its
// permissions), and a board far larger than a journal carries.
TEST_F(AroundTheSave, AResumedSaveKeepsARivalsEntry) {
  const std::string rival = "RIV,-30 \r\n" + [] {
    std::string empties;
    for (int i = 0; i < 12; ++i) empties += " , 0 \r\n";
    return empties;
  }();
  struct Case {
    const char* what;
    bool linked;
    int end_lines;  // end-of-list lines after the records, as games that did not enter leave them
  };
  const std::vector<Case> cases{
      {"a plain board", false, 0},
      {"a linked board", true, 0},
      {"a board over 1 MB", false, 85000},
  };
  for (const auto& c : cases) {
    const test_support::ScratchDir player;
    put_ace_holes(player.path());
    const fs::path shared = player.path() / "shared" / "board.txt";
    const fs::path board = c.linked ? shared : player.path() / "ZARIZ18.DAT";
    fs::create_directories(shared.parent_path());
    test_support::write_file(board, std::string(board_of_none_with_its_end));
    if (c.linked) fs::create_symlink(shared, player.path() / "ZARIZ18.DAT");
    test_support::write_file(player.path() / "minigolf.journal",
                             journal_cut(whole(), keys_before_the_save, journal::RecordKind::files_durable, 1));
    // The rival's save, made while the game was down.
    std::string end_lines;
    for (int i = 0; i < c.end_lines; ++i) end_lines += "ENDOFSCORE, 99 \r\n";
    test_support::write_file(board, rival + end_lines + "\x1A");
    fs::permissions(board, fs::perms(0664));

    EXPECT_EQ(resume(player.path()), 0) << c.what;
    const std::string after = test_support::read_file(board);
    EXPECT_EQ(names_of(after), "RIV ANN ") << c.what << ": " << after.substr(0, 400);
    EXPECT_FALSE(fs::exists(player.path() / "ZARIZ18.BAD")) << c.what;
    EXPECT_EQ(fs::is_symlink(player.path() / "ZARIZ18.DAT"), c.linked) << c.what;
    EXPECT_EQ(fs::status(board).permissions(), fs::perms(0664)) << c.what;
  }
}

TEST_F(JournalResume, AJournalThatCannotBeResumedIsRefusedAndTheFolderLeftAlone) {
  test_support::write_file(in_dir("HOLE1.DAT"), "301,2,20,20,1,20,30\n");
  test_support::write_file(in_dir("ZARIZ18.DAT"), "ANN,-3 \n");
  const auto folder_files = journal::folder_files(dir(), minigolf_program().files);
  const std::string good = journal::encode_header({"minigolf", "test", folder_files}) +
                           journal::encode_record({journal::RecordKind::key, 4, KeyEvent::character(' '), {}});
  auto changed = folder_files;
  changed[0].crc ^= 1;
  struct Case {
    const char* what;
    std::string journal;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"damaged", "CGA-GAMES JOURNAL 2\n\x08minigolf\x04test\x01", "cut short"},
      {"of the earlier format", "CGA-GAMES JOURNAL 1\n\x08minigolf\x04test\x01", "earlier build"},
      {"a changed byte", good.substr(0, good.size() - 5) + "x" + good.substr(good.size() - 4),
       "checksum does not match"},
      {"not a journal", "hello", "not a journal"},
      {"another game's", journal::encode_header({"busjump", "test", {}}), "journal of busjump"},
      {"other holes", journal::encode_header({"minigolf", "test", changed}), "HOLE1.DAT has changed"},
  };
  for (const auto& c : cases) {
    test_support::write_file(in_dir("minigolf.journal"), c.journal);
    const auto before = folder();
    bool played = false;
    testing::internal::CaptureStderr();
    const services::ProgramRunner runner;
    const int status = run_journalled(
        minigolf_program(), dir(), true,
        [&](Platform&, const fs::path&) {
          played = true;
          return 0;
        },
        [&runner](const fs::path& moved) { services::move_program_folder(runner, moved); });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_FALSE(played) << c.what;
    EXPECT_NE(said.find("cannot resume"), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(folder(), before) << c.what;
  }
}

// A FIFO, or a folder, in the place of the journal: a new game is played all the same, saying
// once that it keeps no journal, and never waits on the FIFO; a resume refuses it.
TEST_F(JournalResume, AJournalThatCannotBeKeptCostsOnlyTheJournal) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    const fs::path journal = in_dir("minigolf.journal");
    fs::remove_all(journal);
    if (fifo) {
      ASSERT_EQ(mkfifo(journal.c_str(), 0644), 0);
    } else {
      fs::create_directory(journal);
    }
    bool played = false;
    const auto game = [&](Platform&, const fs::path&) {
      played = true;
      return 0;
    };
    const JournalledProgram minigolf = minigolf_program();
    const services::ProgramRunner runner;
    const auto move = [&runner](const fs::path& moved) { services::move_program_folder(runner, moved); };
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_journalled(minigolf, dir(), false, game, move), 0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(played);
    EXPECT_NE(said.find("this game keeps no journal"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    played = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_journalled(minigolf, dir(), true, game, move), 1);
    said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(played);
    EXPECT_NE(said.find("cannot resume"), std::string::npos) << said;
  }
}

// Two games in one folder keep a journal each: the second does not cut the first's, and a
// resume takes the unfinished journal that no running game holds, saying which.
TEST_F(JournalResume, TwoGamesInOneFolderKeepAJournalEach) {
  const JournalledProgram minigolf = minigolf_program();
  const journal::Header header{"minigolf", "test", journal::folder_files(dir(), minigolf.files)};
  auto running = journal::Writer::create(in_dir("minigolf.journal"), header);
  running->add({journal::RecordKind::key, 2, KeyEvent::character('a'), {}});
  const std::string first_journal = test_support::read_file(in_dir("minigolf.journal"));

  // The second game reads the time of day and is closed: its journal is unfinished.
  const auto closed_after_the_clock = [](Platform& p, const fs::path&) -> int {
    p.time_of_day();
    throw Stop{0, "closed"};
  };
  EXPECT_THROW(run_journalled(minigolf, dir(), false, closed_after_the_clock, [](const fs::path&) {}), Stop);
  EXPECT_EQ(test_support::read_file(in_dir("minigolf.journal")), first_journal);
  const auto second = journal::parse(test_support::read_file(in_dir("minigolf-2.journal")));
  ASSERT_EQ(second.records.size(), 1U);
  EXPECT_FALSE(second.finished());

  // Resumed while the first game still runs: the second's is the one to go on with.
  int clock_reads = 0;
  const auto reads_the_clock_twice = [&](Platform& p, const fs::path&) {
    p.time_of_day();
    p.time_of_day();
    clock_reads = 2;
    return 0;
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_journalled(minigolf, dir(), true, reads_the_clock_twice, [](const fs::path&) {}), 0);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(clock_reads, 2);
  EXPECT_NE(said.find("resuming the game kept in " + in_dir("minigolf-2.journal").string()), std::string::npos) << said;
  EXPECT_TRUE(journal::parse(test_support::read_file(in_dir("minigolf-2.journal"))).finished());
  EXPECT_EQ(test_support::read_file(in_dir("minigolf.journal")), first_journal);

  // Once the first game is gone, its unfinished journal is the one a resume takes.
  running.reset();
  const auto takes_a_key = [](Platform& p, const fs::path&) -> int {
    p.take_key();
    throw Stop{0, "closed"};
  };
  testing::internal::CaptureStderr();
  EXPECT_THROW(run_journalled(minigolf, dir(), true, takes_a_key, [](const fs::path&) {}), Stop);
  said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("minigolf-2"), std::string::npos) << said;
}

// A journal checks the files its program declares and no other: minigolf's hole files, none of
// busjump's. After a hole file changed, busjump goes on, even from a journal of an earlier build
// that checked every hole file, and minigolf is refused.
TEST_F(JournalResume, AJournalChecksOnlyTheFilesItsProgramDeclares) {
  const std::string hole = "301,2,20,20,1,20,30\n";
  test_support::write_file(in_dir("HOLE1.DAT"), hole);
  test_support::write_file(in_dir("HOLE2.DAT"), hole);
  const JournalledProgram busjump{"busjump", "test", "Bus-Leaper", tools::journal_files("busjump")};
  const std::string earlier_busjump_journal =
      journal::encode_header({"busjump", "test", journal::folder_files(dir(), {{"HOLE1.DAT", "HOLE2.DAT"}, {}})}) +
      journal::encode_record({journal::RecordKind::time_of_day, 0, {}, {12, 0, 0, 0}});
  struct Case {
    const char* what;
    JournalledProgram program;
    std::optional<std::string> journal;  // else one this build writes
    std::vector<std::string> checked;    // the files its header checks
    int status;
    const char* said;
  };
  const std::vector<Case> cases{
      {"busjump", busjump, std::nullopt, {}, 0, ""},
      {"busjump, an earlier build's journal", busjump, earlier_busjump_journal, {"HOLE1.DAT", "HOLE2.DAT"}, 0, ""},
      {"minigolf",
       minigolf_program(),
       std::nullopt,
       {"HOLE1.DAT", "HOLE2.DAT"},
       1,
       "HOLE2.DAT has changed since the game began"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::write_file(in_dir("HOLE2.DAT"), hole);
    const fs::path kept = in_dir(c.program.name + ".journal");
    if (c.journal) {
      test_support::write_file(kept, *c.journal);
    } else {
      const auto reads_the_clock = [](Platform& p, const fs::path&) -> int {
        p.time_of_day();
        throw Stop{0, "closed"};
      };
      EXPECT_THROW(run_journalled(c.program, dir(), false, reads_the_clock, [](const fs::path&) {}), Stop);
    }
    std::vector<std::string> checked;
    for (const auto& f : journal::parse(test_support::read_file(kept)).header.files) checked.push_back(f.name);
    EXPECT_EQ(checked, c.checked);

    test_support::write_file(in_dir("HOLE2.DAT"), "301,3,20,20,1,20,30\n");
    bool live = false;
    const auto goes_on = [](Platform& p, const fs::path&) {
      p.time_of_day();  // from the journal
      p.take_key();     // in the window
      return 0;
    };
    testing::internal::CaptureStderr();
    const int status = run_journalled(c.program, dir(), true, goes_on, [&](const fs::path&) { live = true; });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << said;
    EXPECT_EQ(live, c.status == 0);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(journal::parse(test_support::read_file(kept)).finished(), c.status == 0);
    fs::remove(kept);
  }
}

TEST_F(JournalResume, AReplayStopsWhereTheProgramAndTheJournalPart) {
  test_support::write_file(in_dir("HOLE1.DAT"), "301,2,20,20,1,20,30\n");
  // The title page asks for keys before it reads the clock: a journal that starts with the
  // time of day is not this program's.
  test_support::write_file(
      in_dir("minigolf.journal"),
      journal::encode_header({"minigolf", "test", journal::folder_files(dir(), minigolf_program().files)}) +
          journal::encode_record({journal::RecordKind::key, 3, KeyEvent::character(' '), {}}) +
          journal::encode_record({journal::RecordKind::time_of_day, 2, {}, {12, 0, 0, 0}}) +
          journal::encode_record({journal::RecordKind::time_of_day, 0, {}, {12, 0, 0, 0}}));
  tools::JournalReplayOptions options;
  options.journal = in_dir("minigolf.journal");
  options.dir = dir();
  options.outdir = in_dir("out");
  const auto result = tools::run_journal_replay("minigolf", options);
  EXPECT_EQ(result.status, journal_divergence_status);
  EXPECT_NE(result.reason.find("record 2 of 3"), std::string::npos) << result.reason;
  EXPECT_TRUE(fs::exists(in_dir("out") / "screens.txt"));
}

}  // namespace
