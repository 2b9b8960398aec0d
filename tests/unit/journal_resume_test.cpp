// Resuming from a journal: a bus ride goes on with the same throttle, buses and position; a
// journal that cannot be resumed is refused and the folder left as it was; a journal the
// program does not follow stops a replay at the place where they part.
#include <gtest/gtest.h>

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
#include "platform/journal/journal.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/journal_run.h"
#include "services/session.h"
#include "support/busjump_machine.h"
#include "support/test_support.h"
#include "tools/replay/replay_core.h"
#include "tools/replay/replay_core_script.h"
#include "tools/replay/replay_journal.h"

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

// A resumed game's window is closed at the first call for a key it makes live once its board
// is saved (every request of the save made, replayed or live).
class CloseWhenLive final : public Platform {
 public:
  explicit CloseWhenLive(JournalPlatform& inner) : inner_(inner) {}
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
  bool make_files_durable() override {
    ++requests_;
    return inner_.make_files_durable();
  }

 private:
  void close_if_live() {
    if (requests_ >= requests_of_a_save && inner_.live()) throw Stop{0, "the window was closed"};
  }
  JournalPlatform& inner_;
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
    JournalPlatform journalled(host, *writer);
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
  const int status = run_journalled(
      {"busjump", "test", "Bus-Leaper", {}}, dir(), true,
      [&](Platform& journalled, const fs::path& folder) {
        StopAtCall probe(journalled, seen_at);
        const int s = busjump_test::run_busjump_seen(probe, folder, &probe.game, nullptr, &runner);
        resumed = probe.ride;
        EXPECT_TRUE(dynamic_cast<JournalPlatform&>(journalled).live());
        return s;
      },
      [&runner](const fs::path& moved) { services::move_program_folder(runner, moved); });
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

// The journal's header and its records up to and including the `keys`-th key, and `more`
// records after that one.
std::string journal_cut_after_key(const std::string& whole, std::size_t keys, std::size_t more) {
  const journal::Journal j = journal::parse(whole);
  std::string out = journal::encode_header(j.header);
  std::size_t seen = 0;
  std::size_t i = 0;
  for (; i < j.records.size() && seen < keys; ++i) {
    out += journal::encode_record(j.records[i]);
    if (j.records[i].kind == journal::RecordKind::key) ++seen;
  }
  EXPECT_EQ(seen, keys);
  for (std::size_t n = 0; n < more && i < j.records.size(); ++n, ++i) {
    EXPECT_EQ(j.records[i].kind, journal::RecordKind::files_durable) << "record " << i;
    out += journal::encode_record(j.records[i]);
  }
  return out;
}

// A game interrupted around the save of its board, and resumed, enters its player once: the
// board, and every other file of the folder, end as those of the game never interrupted.
TEST_F(JournalResume, AGameStoppedAroundTheSaveOfItsBoardEntersOnce) {
  const test_support::ScratchDir uninterrupted;
  put_ace_holes(uninterrupted.path());
  {
    const tools::Script script = tools::parse_script(one_player_game());
    HeadlessPlatform host;
    host.set_script(script.events, script.end);
    auto writer =
        journal::Writer::create(uninterrupted.path() / "minigolf.journal",
                                {"minigolf", "test", journal::folder_files(uninterrupted.path(), {"ZARIZ18.DAT"})});
    JournalPlatform journalled(host, *writer);
    ASSERT_EQ(golf::minigolf_main(journalled, uninterrupted.path()), 0);
    journalled.finish();
  }
  const auto finished = files_of(uninterrupted.path());
  ASSERT_NE(finished.at("ZARIZ18.DAT").find("ANN,-18"), std::string::npos);
  const std::string whole = finished.at("minigolf.journal");

  struct Case {
    const char* what;
    std::size_t keys;           // the journal holds this many keys,
    std::size_t durable_after;  // and this many requests for durable files after the last
    bool board_saved;           // whether the interrupted game's folder holds the new board
  };
  const std::vector<Case> cases{
      {"killed between the key and the save", keys_before_the_save, 0, false},
      {"killed in the save, the new board in place but not confirmed", keys_before_the_save, 1, false},
      {"closed at the play-again prompt", keys_before_the_save, 2, true},
  };
  for (const auto& c : cases) {
    const test_support::ScratchDir player;
    if (c.board_saved) {
      for (const auto& [name, bytes] : finished) test_support::write_file(player.path() / name, bytes);
    } else {
      put_ace_holes(player.path());
      test_support::write_file(player.path() / "ZARIZ18.DAT", std::string(board_of_none_with_its_end));
    }
    test_support::write_file(player.path() / "minigolf.journal", journal_cut_after_key(whole, c.keys, c.durable_after));

    services::ProgramRunner runner;
    const int status = run_journalled(
        {"minigolf", "test", "Minigolf", {"ZARIZ18.DAT"}}, player.path(), true,
        [&](Platform& host, const fs::path& folder) {
          CloseWhenLive closing(dynamic_cast<JournalPlatform&>(host));
          return golf::run_minigolf(closing, folder, runner);
        },
        [&runner](const fs::path& moved) { services::move_program_folder(runner, moved); });
    EXPECT_EQ(status, 0) << c.what;
    auto resumed = files_of(player.path());
    const std::string board = resumed["ZARIZ18.DAT"];
    EXPECT_EQ(board, finished.at("ZARIZ18.DAT")) << c.what;
    EXPECT_EQ(std::count(board.begin(), board.end(), 'A'), 1) << c.what << ": " << board;
    resumed.erase("minigolf.journal");
    auto expected = finished;
    expected.erase("minigolf.journal");
    const auto names = [](const std::map<std::string, std::string>& files) {
      std::vector<std::string> out;
      for (const auto& [name, bytes] : files) out.push_back(name);
      return out;
    };
    EXPECT_EQ(names(resumed), names(expected)) << c.what;
  }
}

TEST_F(JournalResume, AJournalThatCannotBeResumedIsRefusedAndTheFolderLeftAlone) {
  test_support::write_file(in_dir("HOLE1.DAT"), "301,2,20,20,1,20,30\n");
  test_support::write_file(in_dir("ZARIZ18.DAT"), "ANN,-3 \n");
  const auto folder_files = journal::folder_files(dir(), {"ZARIZ18.DAT"});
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
      {"damaged", "CGA-GAMES JOURNAL 1\n\x08minigolf\x04test\x01", "cut short"},
      {"cut short", good.substr(0, good.size() - 1), "cut short in key"},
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
        {"minigolf", "test", "Minigolf", {"ZARIZ18.DAT"}}, dir(), true,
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

TEST_F(JournalResume, AReplayStopsWhereTheProgramAndTheJournalPart) {
  test_support::write_file(in_dir("HOLE1.DAT"), "301,2,20,20,1,20,30\n");
  // The title page asks for keys before it reads the clock: a journal that starts with the
  // time of day is not this program's.
  test_support::write_file(in_dir("minigolf.journal"),
                           journal::encode_header({"minigolf", "test", journal::folder_files(dir(), {})}) +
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
