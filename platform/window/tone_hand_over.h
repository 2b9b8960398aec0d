#pragma once
// The tone timeline's changes on their way from the program's thread to the audio callback: a
// ring of fixed size that the one fills and the other empties, neither ever waiting for the
// other, so that the callback never waits on the program.
#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

#include "platform/platform.h"

namespace platform {

// One change of the timeline: `entry` added, or silence from `entry.start` on.
struct ToneChange {
  enum class Kind { add, stop };
  Kind kind = Kind::add;
  ToneEntry entry;
};

class ToneHandOver {
 public:
  // Far more than a program adds between two buffers: a tone request waits for the tone before
  // it, and a tune played in the background holds at most 32 notes.
  static constexpr std::size_t capacity = 512;

  // The program's side. False when the ring is full (the callback has not run for long).
  bool push(const ToneChange& change) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == capacity) return false;
    ring_[head % capacity] = change;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  // The callback's side: the oldest change not taken yet.
  std::optional<ToneChange> pop() {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return std::nullopt;
    const ToneChange change = ring_[tail % capacity];
    tail_.store(tail + 1, std::memory_order_release);
    return change;
  }

 private:
  static_assert((capacity & (capacity - 1)) == 0, "the counters wrap around on a whole ring");
  static_assert(std::atomic<std::size_t>::is_always_lock_free, "the hand-over must never take a lock");
  std::array<ToneChange, capacity> ring_{};
  // Each counter is written by one side only; apart, so that neither side's writes slow the other.
  alignas(64) std::atomic<std::size_t> head_{0};  // changes pushed
  alignas(64) std::atomic<std::size_t> tail_{0};  // changes taken
};

}  // namespace platform
