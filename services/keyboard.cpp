/*
 * Moves the back end's keys into the machine's type-ahead buffer and hands them out one at a time.
 * Polling, waiting and the line editor all read through keys::take, which collects new arrivals
 * before it looks. A break is kept as a flag beside the buffer, so it overtakes keys typed
 * earlier.
 */
#include "services/keyboard.h"

#include <deque>
#include <optional>
#include <string>

#include "services/internal/key_buffer.h"
#include "services/internal/machine.h"

namespace services {
namespace {

using platform::KeyEvent;

std::string key_text(const KeyEvent& key) {
  switch (key.kind) {
    case KeyEvent::Kind::break_request: return std::string(1, '\x03');
    case KeyEvent::Kind::extended: return std::string{'\0', static_cast<char>(key.code)};
    case KeyEvent::Kind::character: break;
  }
  return std::string(1, static_cast<char>(key.code));
}

// Waits for a key if none has arrived yet.
KeyEvent next_key(Machine& m) {
  for (;;) {
    if (const auto key = keys::take(m)) return *key;
    machine::wait_for_key(m);
  }
}

}  // namespace

namespace machine {

void take_arrived_keys(Machine& m) {
  auto& back_end = host(m);
  // Runs on when the buffer is full: the 16th key is dropped, but a break behind it is still
  // noticed.
  while (const auto key = back_end.take_key()) {
    if (key->kind == KeyEvent::Kind::break_request) {
      m.break_pending = true;
    } else if (m.type_ahead.size() < static_cast<std::size_t>(type_ahead_size)) {
      m.type_ahead.push_back(*key);
    }
  }
}

void reset_keyboard(Machine& m) {
  m.type_ahead.clear();
  m.break_pending = false;
}

}  // namespace machine

namespace keys {

std::optional<KeyEvent> take(Machine& m) {
  machine::take_arrived_keys(m);
  if (m.break_pending) {
    m.break_pending = false;
    return KeyEvent::break_key();
  }
  if (m.type_ahead.empty()) return std::nullopt;
  const KeyEvent key = m.type_ahead.front();
  m.type_ahead.pop_front();
  return key;
}

}  // namespace keys

std::string poll_key(Machine& m) {
  if (const auto key = keys::take(m)) return key_text(*key);
  machine::idle(m);
  return "";
}

std::string wait_keys(Machine& m, int count) {
  std::string keys_read;
  for (int i = 0; i < count; ++i) {
    const KeyEvent key = next_key(m);
    // Scan codes are dropped to keep one character per key: A, an arrow key and a break give 65,
    // 0, 3.
    keys_read += key.kind == KeyEvent::Kind::extended ? '\0' : key_text(key).front();
  }
  return keys_read;
}

void flush_keyboard(Machine& m) {
  // Collected first, or keys already typed would turn up after the flush; a pending break survives
  // it.
  machine::take_arrived_keys(m);
  m.type_ahead.clear();
}

}  // namespace services
