#pragma once
// Files that other programs may change while this one runs (the hall of fame, shared by every
// game of a folder and by folders linked to one board): what the program learns from them, and
// the hold that lets one program at a time update one.
#include <cstdint>
#include <string>

namespace platform {

// What a program learns from a shared file.
enum class SharedQuery : std::uint8_t {
  text = 1,       // its text (`data`); `status` a refusal when it could not be read
  exists = 2,     // whether it is there (`status` 1 or 0)
  version = 3,    // the token that tells whether it changed (`data`); `status` 0 when there is none
  set_aside = 4,  // whether it was moved to a free name (`status` 1 or 0)
};

struct SharedAnswer {
  std::uint8_t status = 0;
  std::string data;
  friend bool operator==(const SharedAnswer&, const SharedAnswer&) = default;
};

// One try at the hold on updating a shared file.
enum class HoldTry { taken, busy, failed };

// The key that gives up a wait for another program's hold.
inline constexpr std::uint8_t give_up_key = 27;  // Esc

}  // namespace platform
