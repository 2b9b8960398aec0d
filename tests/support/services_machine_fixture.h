#pragma once
// A machine on the headless back end, and readers for what it shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/headless/headless.h"
#include "services/error.h"
#include "services/screen.h"
#include "services/session.h"
#include "support/test_support.h"

namespace services_test {

inline constexpr platform::Counts forever = platform::counts_from_ms(3600 * 1000 - 1);

class MachineTest : public ::testing::Test {
 protected:
  platform::HeadlessPlatform host;
  services::Session session{host};
  services::Machine& m = session.machine();
};

// A machine whose program sees a scratch folder as its current directory.
class FolderMachineTest : public ::testing::Test {
 protected:
  test_support::ScratchDir scratch_;
  platform::HeadlessPlatform host;
  services::Session session{host, scratch_.path()};
  services::Machine& m = session.machine();
};

// The characters of one text row, as far as the screen is wide.
inline std::string row_text(const platform::Frame& f, int row) {
  std::string text;
  for (int column = 1; column <= f.text_width; ++column) {
    text += static_cast<char>(f.text[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2)]);
  }
  return text;
}

inline std::string row_text(services::Machine& m, int row) { return row_text(services::frame(m), row); }

// A row without its trailing blanks.
inline std::string row_trimmed(const platform::Frame& f, int row) {
  std::string text = row_text(f, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
inline std::string row_trimmed(services::Machine& m, int row) { return row_trimmed(services::frame(m), row); }

inline std::uint8_t attribute_at(services::Machine& m, int row, int column) {
  return services::frame(m).text[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + 1)];
}

inline int pixel_at(services::Machine& m, int x, int y) {
  const auto& f = services::frame(m);
  return f.pixels[static_cast<std::size_t>(y * f.pixel_width() + x)];
}

// The message of the fatal error that `action` stops with, or "" when it does not stop.
template <typename Action>
std::string fatal_message(Action action) {
  try {
    action();
  } catch (const services::FatalError& error) {
    return error.message;
  }
  return "";
}

}  // namespace services_test
