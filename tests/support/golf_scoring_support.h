#pragma once
// Helpers for the tests of the title page, the score card and the hall of fame: reading the
// adapter's text cells, catching the picture that a key wait shows, and the game's folder.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/frame.h"
#include "platform/headless/headless.h"

namespace golf_scoring_test {

// The code page 437 bytes of text row `row` (1-25), all 80 cells, trailing blanks cut.
inline std::string text_row(const platform::Frame& frame, int row) {
  std::string bytes;
  for (int column = 0; column < 80; ++column) {
    bytes += static_cast<char>(frame.text[static_cast<std::size_t>(((row - 1) * 80 + column) * 2)]);
  }
  bytes.erase(bytes.find_last_not_of(" \0", std::string::npos, 2) + 1);
  return bytes;
}

// The picture shown while the program first waited for a key: the key is scripted to arrive
// a second in, so the wait finds none and the back end labels it.
class FirstWait {
 public:
  explicit FirstWait(platform::HeadlessPlatform& host) {
    const platform::Counts key_time = host.now() + platform::counts_from_ms(1000);
    host.set_script({{key_time, platform::KeyEvent::character(' '), ""}}, key_time + platform::counts_from_ms(10));
    host.set_block_sink([this](const std::string& label, platform::Counts, const platform::Frame& f) {
      if (!frame_ && label.rfind("wait", 0) == 0) frame_ = f;
    });
  }
  bool seen() const { return frame_.has_value(); }
  const platform::Frame& frame() const { return *frame_; }

 private:
  std::optional<platform::Frame> frame_;
};

// The folder that a test's whole-program runs give the game as its current directory, `dir`
// while this lives and the one before afterwards.
class GameFolder {
 public:
  explicit GameFolder(const std::filesystem::path& dir) : old_(folder()) { folder() = dir; }
  ~GameFolder() { folder() = old_; }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  static const std::filesystem::path& current() { return folder(); }

 private:
  static std::filesystem::path& folder() {
    static std::filesystem::path now;
    return now;
  }
  std::filesystem::path old_;
};

}  // namespace golf_scoring_test
