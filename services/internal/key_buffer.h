#pragma once
// Inside the service layer only: the keyboard's type-ahead buffer as the line editor reads it.
#include <optional>
#include "services/machine.h"

#include "platform/keys.h"

namespace services::keys {

// The pending break request (as a break_request key) or else the oldest key in the buffer;
// nothing when neither is there. Never waits.
std::optional<platform::KeyEvent> take(Machine& m);

}  // namespace services::keys
