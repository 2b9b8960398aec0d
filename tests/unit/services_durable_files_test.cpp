// A back end whose files live in a store of its own (the browser's) is told when a written or
// renamed file is complete, and the file operation does not return before it has stored it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "services/error.h"
#include "services/files.h"
#include "services/session.h"
#include "support/services_machine_fixture.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using services_test::fatal_message;

// The headless machine, with a store that copies the program's folder each time it is asked to.
class StoringHost final : public platform::Platform {
 public:
  platform::Counts now() override { return inner.now(); }
  platform::TimeOfDay time_of_day() override { return inner.time_of_day(); }
  void present(const platform::Frame& frame) override { inner.present(frame); }
  std::optional<platform::KeyEvent> take_key() override { return inner.take_key(); }
  void sleep_until(platform::Counts deadline) override { inner.sleep_until(deadline); }
  void wait_for_key() override { inner.wait_for_key(); }
  void idle() override { inner.idle(); }
  void start_tone(const platform::ToneEntry& entry) override { inner.start_tone(entry); }
  void stop_tones(platform::Counts at) override { inner.stop_tones(at); }
  void hold_after_error() override {}
  bool make_files_durable() override {
    std::map<std::string, std::string> copy;
    for (const auto& entry : fs::directory_iterator(folder)) {
      copy[entry.path().filename().string()] = test_support::read_file(entry.path());
    }
    stored.push_back(std::move(copy));
    return accepts;
  }

  platform::HeadlessPlatform inner;
  fs::path folder;
  bool accepts = true;
  std::vector<std::map<std::string, std::string>> stored;  // the folder at each store
};

class DurableFilesTest : public ::testing::Test {
 protected:
  DurableFilesTest() { host.folder = scratch_.path(); }
  void TearDown() override {
    try {
      services::close_all_files(m);
    } catch (const services::FatalError&) {
      // A test that made the store refuse has seen its error already.
    }
  }

  test_support::ScratchDir scratch_;
  StoringHost host;
  services::Session session{host, scratch_.path()};
  services::Machine& m = session.machine();
};

const std::string end_mark(1, '\x1a');

TEST_F(DurableFilesTest, AClosedFileIsStoredWholeBeforeCloseReturns) {
  services::open_output(m, 1, "ZARIZ18.TMP");
  services::write_fields(m, 1, {"ANN", ",", 2}, true);
  EXPECT_TRUE(host.stored.empty()) << "nothing is complete before the close";
  services::close_file(m, 1);
  ASSERT_EQ(host.stored.size(), 1u);
  EXPECT_EQ(host.stored[0].at("ZARIZ18.TMP"), "ANN, 2 \r\n" + end_mark);

  // Reading changes nothing that needs storing.
  services::open_input(m, 2, "ZARIZ18.TMP");
  services::close_file(m, 2);
  EXPECT_EQ(host.stored.size(), 1u);
}

TEST_F(DurableFilesTest, AReplacedFileIsStoredBeforeTheReplacementReturns) {
  services::open_output(m, 1, "ZARIZ18.DAT");
  services::write_fields(m, 1, {"OLD"}, true);
  services::close_file(m, 1);
  const auto stores_before = host.stored.size();
  services::open_replacement(m, 1, "ZARIZ18.DAT");
  services::write_fields(m, 1, {"NEW"}, true);
  services::commit_replacement(m, 1);
  ASSERT_GT(host.stored.size(), stores_before);
  const auto& last = host.stored.back();
  EXPECT_EQ(last.at("ZARIZ18.DAT"), "NEW\r\n" + end_mark);
  EXPECT_EQ(last.size(), 1u) << "only the board itself is left in the store";
}

TEST_F(DurableFilesTest, AStoreThatRefusesIsADiskFull) {
  host.accepts = false;
  services::open_output(m, 1, "ZARIZ18.TMP");
  services::write_fields(m, 1, {"ANN"}, true);
  EXPECT_EQ(fatal_message([&] { services::close_file(m, 1); }), "Disk full");
}

}  // namespace
