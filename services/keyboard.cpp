#include "services/keyboard.h"

#include <deque>
#include <optional>
#include <string>

#include "services/internal/key_buffer.h"
#include "services/internal/machine.h"

namespace services {
namespace {

using platform::KeyEvent;

// The BIOS buffer holds 15 keys; a key typed while it is full is lost. The break request
// bypasses it.
std::deque<KeyEvent> type_ahead;
bool break_pending = false;

std::string key_text(const KeyEvent& key) {
  switch (key.kind) {
    case KeyEvent::Kind::break_request: return std::string(1, '\x03');
    case KeyEvent::Kind::extended: return std::string{'\0', static_cast<char>(key.code)};
    case KeyEvent::Kind::character: break;
  }
  return std::string(1, static_cast<char>(key.code));
}

// Waits for a key if none has arrived yet.
KeyEvent next_key() {
  for (;;) {
    if (const auto key = keys::take()) return *key;
    machine::wait_for_key();
  }
}

}  // namespace

namespace machine {

void take_arrived_keys() {
  auto& back_end = host();
  while (const auto key = back_end.take_key()) {
    if (key->kind == KeyEvent::Kind::break_request) {
      break_pending = true;
    } else if (type_ahead.size() < static_cast<std::size_t>(type_ahead_size)) {
      type_ahead.push_back(*key);
    }
  }
}

void reset_keyboard() {
  type_ahead.clear();
  break_pending = false;
}

}  // namespace machine

namespace keys {

std::optional<KeyEvent> take() {
  machine::take_arrived_keys();
  if (break_pending) {
    break_pending = false;
    return KeyEvent::break_key();
  }
  if (type_ahead.empty()) return std::nullopt;
  const KeyEvent key = type_ahead.front();
  type_ahead.pop_front();
  return key;
}

}  // namespace keys

std::string poll_key() {
  if (const auto key = keys::take()) return key_text(*key);
  machine::idle();
  return "";
}

std::string wait_keys(int count) {
  std::string keys_read;
  for (int i = 0; i < count; ++i) {
    const KeyEvent key = next_key();
    keys_read += key.kind == KeyEvent::Kind::extended ? '\0' : key_text(key).front();
  }
  return keys_read;
}

void flush_keyboard() {
  machine::take_arrived_keys();
  type_ahead.clear();
}

}  // namespace services
