#pragma once
// The keyboard: polling, waiting for keys and the type-ahead buffer.
#include <string>
#include <string_view>

#include "services/machine.h"

namespace services {

inline constexpr int type_ahead_size = 15;

// "" when no key is waiting; one character; or character 0 and the scan code of an extended key.
std::string poll_key(Machine& m);
// Waits for `count` keys without echo: a character each, 0 for an extended key, 3 for a break.
std::string wait_keys(Machine& m, int count);
void flush_keyboard(Machine& m);

}  // namespace services
