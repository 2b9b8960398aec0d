// The sequential files against what the host may put in their place: FIFOs, devices, folders,
// links that lead elsewhere or nowhere, files far too large, and other programs updating the
// same file. Every refusal names the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "services/error.h"
#include "services/files.h"
#include "services/session.h"
#include "support/services_machine_fixture.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Failure {
  std::string message;
  std::string file;
};

Failure failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const services::FatalError& error) {
    return {error.message, error.file};
  }
  return {};
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class HostFilesTest : public services_test::FolderMachineTest {
 protected:
  void TearDown() override { services::close_all_files(m); }
  fs::path at(const std::string& name) const { return scratch_.path() / name; }
  void put(const std::string& name, const std::string& bytes) const { test_support::write_file(at(name), bytes); }
  std::string got(const std::string& name) const { return test_support::read_file(at(name)); }
  void write_replacement(const std::string& name, const std::string& text) {
    services::open_replacement(m, 1, name);
    services::write_fields(m, 1, {text}, true);
  }

 private:
};

// Opening must neither block on a FIFO nor take a device or a folder for a file.
TEST_F(HostFilesTest, OnlyARegularFileIsOpened) {
  ASSERT_EQ(mkfifo(at("FIFO.DAT").c_str(), 0666), 0);
  fs::create_symlink("/dev/null", at("NULL.DAT"));
  fs::create_symlink("/dev/zero", at("ZERO.DAT"));
  fs::create_directory(at("FOLDER.DAT"));
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> opens{
      {"input", [this](const std::string& name) { services::open_input(m, 1, name); }},
      {"output", [this](const std::string& name) { services::open_output(m, 1, name); }},
      {"append", [this](const std::string& name) { services::open_append(m, 1, name); }},
      {"replacement", [this](const std::string& name) { services::open_replacement(m, 1, name); }},
  };
  // A blocked open would hang the test: the alarm ends it as a failure instead.
  alarm(60);
  for (const std::string name : {"FIFO.DAT", "NULL.DAT", "ZERO.DAT", "FOLDER.DAT"}) {
    for (const auto& [mode, open] : opens) {
      const Failure f = failure_of([&, &open = open] { open(name); });
      EXPECT_EQ(f.message, "Path/File access error") << name << " for " << mode;
      EXPECT_EQ(f.file.rfind(name, 0), 0u) << f.file;
      services::close_all_files(m);
    }
  }
  alarm(0);
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"FIFO.DAT", "FOLDER.DAT", "NULL.DAT", "ZERO.DAT"}));
}

TEST_F(HostFilesTest, EveryRefusalNamesTheFile) {
  put("SHORT.DAT", "1\r\n");
  put("BIG.DAT", "");
  fs::resize_file(at("BIG.DAT"), std::uintmax_t{65} << 20);  // sparse: no disk is used
  fs::create_symlink(at("elsewhere") / "MISSING.DAT", at("GONE.DAT"));
  float n = 0;
  const struct {
    const char* what;
    std::function<void()> action;
    const char* message;
    const char* file;
  } cases[] = {
      {"missing", [this] { services::open_input(m, 1, "HOLE19.DAT"); }, "File not found", "HOLE19.DAT"},
      {"too large", [this] { services::open_input(m, 1, "BIG.DAT"); }, "File too large", "BIG.DAT"},
      {"past the end",
       [&] {
         services::open_input(m, 1, "SHORT.DAT");
         services::read_fields(m, 1, {&n, &n});
       },
       "Input past end", "SHORT.DAT"},
      {"overflow",
       [&] {
         put("HUGE.DAT", "9E99\r\n");
         services::open_input(m, 1, "HUGE.DAT");
         services::read_fields(m, 1, {&n});
       },
       "Overflow", "HUGE.DAT"},
  };
  for (const auto& c : cases) {
    const Failure f = failure_of(c.action);
    EXPECT_EQ(f.message, c.message) << c.what;
    EXPECT_EQ(f.file, c.file) << c.what;
    services::close_all_files(m);
  }
}

// A link to a missing file is an error, never a new file made at the link's target.
TEST_F(HostFilesTest, ADanglingLinkIsRefusedWithWhereItLeads) {
  const fs::path missing = at("elsewhere") / "MISSING.DAT";
  fs::create_directory(at("elsewhere"));
  fs::create_symlink(missing, at("GONE.DAT"));
  const std::vector<std::function<void()>> actions{
      [this] { services::open_input(m, 1, "GONE.DAT"); },
      [this] { services::open_output(m, 1, "GONE.DAT"); },
      [this] { services::open_append(m, 1, "GONE.DAT"); },
      [this] { services::open_replacement(m, 1, "GONE.DAT"); },
      [&] { [[maybe_unused]] const auto held = services::lock_for_update(m, "GONE.DAT", {}); },
      [this] { services::set_aside(m, "GONE.DAT", "GONE.BAD"); },
  };
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const Failure f = failure_of(actions[i]);
    EXPECT_EQ(f.message, "Path not found") << "action " << i;
    EXPECT_NE(f.file.find("GONE.DAT"), std::string::npos) << f.file;
    EXPECT_NE(f.file.find(missing.string()), std::string::npos) << f.file;
    services::close_all_files(m);
  }
  EXPECT_TRUE(fs::is_empty(at("elsewhere")));
}

TEST_F(HostFilesTest, AReplacementTakesThePlaceOfTheFileOnlyWhenCommitted) {
  put("BOARD.DAT", "old\r\n\x1a");
  write_replacement("BOARD.DAT", "dropped");
  EXPECT_EQ(names_in(scratch_.path()).size(), 2u) << "the new text has a file of its own";
  services::close_file(m, 1);
  EXPECT_EQ(got("BOARD.DAT"), "old\r\n\x1a");
  EXPECT_EQ(names_in(scratch_.path()), std::vector<std::string>{"BOARD.DAT"});

  write_replacement("BOARD.DAT", "new");
  services::commit_replacement(m, 1);
  EXPECT_EQ(got("BOARD.DAT"), "new\r\n\x1a");
  EXPECT_EQ(names_in(scratch_.path()), std::vector<std::string>{"BOARD.DAT"});

  // A program that ends before the commit leaves the old text.
  write_replacement("BOARD.DAT", "never");
  services::close_all_files(m);
  EXPECT_EQ(got("BOARD.DAT"), "new\r\n\x1a");
  EXPECT_EQ(names_in(scratch_.path()), std::vector<std::string>{"BOARD.DAT"});
}

// Whatever waits at names a save might once have used is neither written through nor removed.
TEST_F(HostFilesTest, AReplacementLeavesPlantedFilesAlone) {
  put("VICTIM", "kept");
  fs::create_symlink(at("VICTIM"), at("BOARD.TMP"));
  fs::create_symlink(at("VICTIM"), at("ZARIZ18.TMP"));
  for (const bool commit : {false, true}) {
    write_replacement("BOARD.DAT", "new");
    if (commit) {
      services::commit_replacement(m, 1);
    } else {
      services::close_file(m, 1);
    }
  }
  EXPECT_EQ(got("BOARD.DAT"), "new\r\n\x1a");
  EXPECT_EQ(got("VICTIM"), "kept");
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"BOARD.DAT", "BOARD.TMP", "VICTIM", "ZARIZ18.TMP"}));
}

// A file linked to a shared place stays linked: everything lands on the target.
TEST_F(HostFilesTest, ALinkedFileIsUpdatedAtItsTarget) {
  const fs::path shared = at("shared");
  fs::create_directory(shared);
  test_support::write_file(shared / "board.txt", "old\r\n\x1a");
  fs::permissions(shared / "board.txt", fs::perms(0640));
  fs::create_symlink(shared / "board.txt", at("BOARD.DAT"));

  services::open_append(m, 1, "BOARD.DAT");
  services::write_fields(m, 1, {"more"}, true);
  services::close_file(m, 1);
  EXPECT_EQ(test_support::read_file(shared / "board.txt"), "old\r\nmore\r\n\x1a");

  {
    const services::FileLock lock = services::lock_for_update(m, "BOARD.DAT", {});
    write_replacement("BOARD.DAT", "new");
    services::commit_replacement(m, 1);
  }
  EXPECT_TRUE(fs::is_symlink(at("BOARD.DAT")));
  EXPECT_EQ(test_support::read_file(shared / "board.txt"), "new\r\n\x1a");
  EXPECT_EQ(fs::status(shared / "board.txt").permissions(), fs::perms(0640));
  EXPECT_EQ(names_in(shared), (std::vector<std::string>{"board.LCK", "board.txt"}));
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"BOARD.DAT", "shared"}));

  ASSERT_TRUE(services::set_aside(m, "BOARD.DAT", "BOARD.BAD"));
  EXPECT_EQ(test_support::read_file(shared / "BOARD.BAD"), "new\r\n\x1a");
  EXPECT_EQ(test_support::read_file(shared / "board.txt"), "");
  EXPECT_TRUE(fs::is_symlink(at("BOARD.DAT")));
}

// A save removes the private files that saves stopped by a crash left beside the file; one that
// a running program holds, and files of other names, stay.
TEST_F(HostFilesTest, AReplacementRemovesPrivateFilesLeftByACrash) {
  put("BOARD.DAT", "old\r\n\x1a");
  for (const char* name : {"BOARD-0a1b2c.TMP", "BOARD-ffffff.TMP", "BOARD-x.TMP", "OTHER-0a1b2c.TMP"}) put(name, "");
  const int held = open(at("BOARD-ffffff.TMP").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  write_replacement("BOARD.DAT", "new");
  services::commit_replacement(m, 1);
  close(held);
  EXPECT_EQ(got("BOARD.DAT"), "new\r\n\x1a");
  EXPECT_EQ(names_in(scratch_.path()),
            (std::vector<std::string>{"BOARD-ffffff.TMP", "BOARD-x.TMP", "BOARD.DAT", "OTHER-0a1b2c.TMP"}));
}

TEST_F(HostFilesTest, SettingAsideNeverReplacesAKeptFile) {
  put("BOARD.DAT", "first");
  ASSERT_TRUE(services::set_aside(m, "BOARD.DAT", "BOARD.BAD"));
  EXPECT_EQ(got("BOARD.BAD"), "first");
  EXPECT_EQ(got("BOARD.DAT"), "");
  put("BOARD.DAT", "second");
  EXPECT_FALSE(services::set_aside(m, "BOARD.DAT", "BOARD.BAD"));
  EXPECT_EQ(got("BOARD.BAD"), "first");
  EXPECT_EQ(got("BOARD.DAT"), "second");
}

// The hold is shared with every other holder of the lock file (an open file of the test stands
// in for another program here): a second update waits on the machine's clock for as long as the
// other holds it, says so once, and takes the hold once the other lets go; Esc gives up.
// The back end's clock only: the headless back end itself waits in real time for another program.
class VirtualClock final : public platform::Platform {
 public:
  explicit VirtualClock(platform::HeadlessPlatform& inner) : inner_(inner) {}
  platform::Counts now() override { return inner_.now(); }
  platform::TimeOfDay time_of_day() override { return inner_.time_of_day(); }
  void present(const platform::Frame& f) override { inner_.present(f); }
  std::optional<platform::KeyEvent> take_key() override { return inner_.take_key(); }
  void sleep_until(platform::Counts d) override {
    ++sleeps;
    inner_.sleep_until(d);
  }
  void wait_for_key() override { inner_.wait_for_key(); }
  void idle() override { inner_.idle(); }
  void start_tone(const platform::ToneEntry& e) override { inner_.start_tone(e); }
  void stop_tones(platform::Counts at) override { inner_.stop_tones(at); }
  void hold_after_error() override {}

  int sleeps = 0;

 private:
  platform::HeadlessPlatform& inner_;
};

TEST(HostFilesWait, ASecondUpdateWaitsAsLongAsTheFirstHoldsItOrTheUserGivesUp) {
  const test_support::ScratchDir scratch;
  const auto at = [&](const std::string& name) { return scratch.path() / name; };
  platform::HeadlessPlatform host;
  VirtualClock clock(host);
  services::Session session(clock, scratch.path());
  auto& m = session.machine();
  int notices = 0;
  const services::LockWait wait{std::chrono::milliseconds(1000), [&notices] { ++notices; }};
  int other = open(at("BOARD.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const platform::Counts released_at = platform::counts_from_ms(8000);
  host.set_script({{released_at, std::nullopt, "release"}}, services_test::forever);
  int sleeps_while_held = 0;
  host.set_block_sink([&](const std::string& label, platform::Counts, const platform::Frame&) {
    if (label != "release") return;
    sleeps_while_held = clock.sleeps;
    close(std::exchange(other, -1));
  });
  {
    const services::FileLock second = services::lock_for_update(m, "BOARD.DAT", wait);
    EXPECT_GE(host.now(), released_at);
    EXPECT_LT(host.now(), released_at + platform::counts_from_ms(100));
    EXPECT_EQ(notices, 1);
    // The wait was made in the back end's sleeps, in which a window keeps drawing.
    EXPECT_GT(sleeps_while_held, 0);
  }

  other = open(at("BOARD.LCK").c_str(), O_RDWR);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const platform::Counts esc_at = host.now() + platform::counts_from_ms(3000);
  host.set_script({{esc_at, platform::KeyEvent::character(platform::give_up_key), ""}}, services_test::forever);
  try {
    [[maybe_unused]] const auto given_up = services::lock_for_update(m, "BOARD.DAT", wait);
    ADD_FAILURE() << "the wait ended without the hold or an Esc";
  } catch (const platform::Stop& stop) {
    EXPECT_NE(stop.reason.find("given up"), std::string::npos) << stop.reason;
  }
  EXPECT_GE(host.now(), esc_at);
  EXPECT_EQ(notices, 2);
  close(other);
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"BOARD.LCK"});
}

// A lock file that is no plain file, or a folder that takes no new lock file, stops the update
// with a message that names the lock file, not the file to update.
TEST_F(HostFilesTest, ALockFileThatCannotBeHeldIsNamed) {
  fs::create_directory(at("BOARD.LCK"));
  const Failure folder =
      failure_of([&] { [[maybe_unused]] const auto held = services::lock_for_update(m, "BOARD.DAT", {}); });
  EXPECT_EQ(folder.message, "Path/File access error");
  EXPECT_EQ(folder.file, "BOARD.LCK (not a plain file)");
  fs::remove(at("BOARD.LCK"));
  ASSERT_EQ(mkfifo(at("BOARD.LCK").c_str(), 0644), 0);
  const Failure fifo =
      failure_of([&] { [[maybe_unused]] const auto held = services::lock_for_update(m, "BOARD.DAT", {}); });
  EXPECT_EQ(fifo.file, "BOARD.LCK (not a plain file)");
  fs::remove(at("BOARD.LCK"));
  if (geteuid() != 0) {  // root may write into any folder
    fs::permissions(scratch_.path(), fs::perms(0555));
    const Failure read_only =
        failure_of([&] { [[maybe_unused]] const auto held = services::lock_for_update(m, "BOARD.DAT", {}); });
    fs::permissions(scratch_.path(), fs::perms(0755));
    EXPECT_EQ(read_only.message, "Path/File access error");
    EXPECT_EQ(read_only.file, "BOARD.LCK");
  }
}

// A lock file that this user may not write (made by another player) still locks.
TEST_F(HostFilesTest, AReadOnlyLockFileStillLocks) {
  put("BOARD.LCK", "");
  fs::permissions(at("BOARD.LCK"), fs::perms(0444));
  const services::FileLock held = services::lock_for_update(m, "BOARD.DAT", {});
  const int other = open(at("BOARD.LCK").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

}  // namespace
