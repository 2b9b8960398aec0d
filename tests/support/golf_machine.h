#pragma once
// A machine for the golf tests: the headless back end with a session whose folder is a scratch
// folder for the hole files, the course screen, and helpers to read cells back.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "golf/course.h"
#include "golf/state.h"
#include "platform/headless/headless.h"
#include "services/screen.h"
#include "services/session.h"
#include "support/test_support.h"

namespace golf_test {

inline constexpr int course_width = 320;

class GolfMachine : public ::testing::Test {
 protected:
  // The course as a turn sees it: mode 1, light blue with palette 2.
  void enter_course() { golf::enter_course_screen(game); }

  // A hole file of the given lines, each ended with carriage return and line feed.
  void write_hole(const std::string& name, std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
      text += line;
      text += "\r\n";
    }
    test_support::write_file(scratch_.path() / name, text);
  }

  // Keys typed one at a time, `gap_ms` apart, the first after `gap_ms`; each reaches the
  // program only when it has been waiting for a while, so a flush before a read keeps it.
  void type_keys(std::initializer_list<platform::KeyEvent> keys, int gap_ms = 5000) {
    std::vector<platform::HeadlessPlatform::ScriptEvent> events;
    platform::Counts at = host_.now();
    for (const auto& key : keys) {
      at += platform::counts_from_ms(gap_ms);
      events.push_back({at, key, ""});
    }
    host_.set_script(std::move(events), at);
  }
  // Keys at the given times in milliseconds from now.
  void script_keys(std::initializer_list<std::pair<int, platform::KeyEvent>> keys) {
    std::vector<platform::HeadlessPlatform::ScriptEvent> events;
    platform::Counts last = host_.now();
    for (const auto& [ms, key] : keys) {
      last = host_.now() + platform::counts_from_ms(ms);
      events.push_back({last, key, ""});
    }
    host_.set_script(std::move(events), last);
  }
  static platform::KeyEvent ch(char c) { return platform::KeyEvent::character(static_cast<std::uint8_t>(c)); }

  // The colour of every pixel of cell (col, row), or -1 when the cell is not of one colour.
  int cell_colour(int col, int row) {
    const auto& pixels = services::frame(m).pixels;
    const int first = pixels[static_cast<std::size_t>(4 * row * course_width + 8 * col)];
    for (int y = 4 * row; y < 4 * row + 4; ++y) {
      for (int x = 8 * col; x < 8 * col + 8; ++x) {
        if (pixels[static_cast<std::size_t>(y * course_width + x)] != first) return -1;
      }
    }
    return first;
  }
  std::int16_t map_value(int col, int row) {
    return game.state.course_map[static_cast<std::size_t>(row * golf::grid_size + col)];
  }

  test_support::ScratchDir scratch_;
  platform::HeadlessPlatform host_;
  services::Session session_{host_, scratch_.path()};
  services::Machine& m = session_.machine();
  golf::Game game{m};
};

}  // namespace golf_test
