#pragma once
// A key as the PC keyboard delivered it.
#include <cstdint>

namespace platform {

struct KeyEvent {
  enum class Kind : std::uint8_t {
    character,      // code is the character, 1-255
    extended,       // code is the scan code of a key without a character
    break_request,  // Ctrl+Break or Ctrl+C
  };
  Kind kind = Kind::character;
  std::uint8_t code = 0;

  static constexpr KeyEvent character(std::uint8_t c) { return {Kind::character, c}; }
  static constexpr KeyEvent extended(std::uint8_t scan) { return {Kind::extended, scan}; }
  static constexpr KeyEvent break_key() { return {Kind::break_request, 3}; }
  friend constexpr bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Scan codes of the extended keys the back ends deliver.
namespace scan {
inline constexpr std::uint8_t f1 = 59;  // F1-F10 are 59-68
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t page_up = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t page_down = 81;
inline constexpr std::uint8_t ins = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t ctrl_left = 115;
inline constexpr std::uint8_t ctrl_right = 116;
inline constexpr std::uint8_t ctrl_end = 117;
inline constexpr std::uint8_t ctrl_home = 119;
}  // namespace scan

}  // namespace platform
