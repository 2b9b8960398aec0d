// The keyboard service: polling and waiting for keys, the type-ahead buffer and its flush.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/session.h"
#include "support/key_text.h"
#include "support/services_machine_fixture.h"

namespace {

using platform::Counts;
using platform::KeyEvent;
using services_test::forever;
using services_test::keys;
using services_test::MachineTest;
using services_test::row_trimmed;
using services_test::timed;

class KeyboardTest : public MachineTest {
 protected:
  // Keeps the script open so that polls find nothing instead of ending the run.
  void SetUp() override { host.set_script({}, forever); }
};

TEST_F(KeyboardTest, PollKeyGivesCharactersAndExtendedKeysWithoutWaiting) {
  EXPECT_EQ(services::poll_key(m), "");
  EXPECT_GT(host.now(), 0);  // an empty poll lets the back end's time pass
  host.queue_keys(keys("a{up}{break}"));
  EXPECT_EQ(services::poll_key(m), "\x03");  // the break request comes before the buffer
  EXPECT_EQ(services::poll_key(m), "a");
  EXPECT_EQ(services::poll_key(m), std::string({'\0', 72}));
  EXPECT_EQ(services::poll_key(m), "");
  EXPECT_EQ(row_trimmed(m, 1), "");  // nothing is echoed
}

TEST_F(KeyboardTest, WaitKeysGivesOneCharacterPerKey) {
  host.queue_keys(keys("{up}x{f1}"));
  EXPECT_EQ(services::wait_keys(m, 1), std::string(1, '\0'));
  EXPECT_EQ(services::wait_keys(m, 2), std::string("x\0", 2));
  host.queue_keys(keys("{break}"));
  EXPECT_EQ(services::wait_keys(m, 1), "\x03");
  EXPECT_EQ(row_trimmed(m, 1), "");
}

TEST(KeyboardWait, WaitKeysSleepsUntilAKeyArrives) {
  platform::HeadlessPlatform host;
  const Counts second = platform::counts_from_ms(1000);
  host.set_script(timed("q", second), second);
  std::vector<std::string> blocks;
  bool cursor_shown = true;
  host.set_block_sink([&](const std::string& label, Counts, const platform::Frame& frame) {
    blocks.push_back(label);
    cursor_shown = frame.cursor.shown;
  });
  services::Session session(host);
  auto& m = session.machine();
  EXPECT_EQ(services::wait_keys(m, 1), "q");
  EXPECT_EQ(host.now(), second);
  EXPECT_EQ(blocks, std::vector<std::string>{"wait 1"});
  EXPECT_FALSE(cursor_shown);
}

TEST_F(KeyboardTest, FlushDropsTypedKeysButNotABreak) {
  host.queue_keys(keys("abc"));
  services::flush_keyboard(m);
  EXPECT_EQ(services::poll_key(m), "");
  host.queue_keys(keys("a{break}b"));
  services::flush_keyboard(m);
  EXPECT_EQ(services::poll_key(m), "\x03");
  EXPECT_EQ(services::poll_key(m), "");
  host.queue_keys(keys("z"));
  EXPECT_EQ(services::poll_key(m), "z");
}

TEST_F(KeyboardTest, TheTypeAheadBufferHoldsFifteenKeys) {
  host.queue_keys(keys("abcdefghijklmnopqrst"));
  EXPECT_EQ(services::wait_keys(m, 1), "a");  // all twenty arrive at once; five are lost
  host.queue_keys(keys("u"));
  std::string rest;
  for (std::string key = services::poll_key(m); !key.empty(); key = services::poll_key(m)) rest += key;
  EXPECT_EQ(rest, "bcdefghijklmnou");
}

}  // namespace
