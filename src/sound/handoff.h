// A bounded queue from one thread to one other: small records pushed by the
// producer, popped in the same order by the consumer.
//
// Both sides wait when they must (push on a full queue, pop on an empty
// one): first by spinning briefly, since the other side usually answers
// within microseconds while a render runs, then by sleeping on the index
// the other side moves (std::atomic wait, a futex on Linux). A wake costs a
// system call only when somebody sleeps.
//
// Exactly one thread may push and exactly one other may pop. T is copied in
// and out; Capacity is a power of two.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

template <class T, std::uint32_t Capacity>
class Handoff {
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "Capacity must be a power of two");

 public:
  void push(const T& item) {
    const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    for (;;) {
      const std::uint32_t head = head_.load(std::memory_order_acquire);
      if (tail - head < Capacity) break;
      wait_for_change(head_, head);
    }
    slots_[tail & (Capacity - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    tail_.notify_one();
  }

  // pop(), when an item is there or comes within the brief spin of a wait;
  // false, without sleeping, when none did.
  bool pop_soon(T& item) {
    if (!spun_to_change(tail_, head_.load(std::memory_order_relaxed))) return false;
    item = pop();
    return true;
  }

  T pop() {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    for (;;) {
      const std::uint32_t tail = tail_.load(std::memory_order_acquire);
      if (tail != head) break;
      wait_for_change(tail_, tail);
    }
    T item = slots_[head & (Capacity - 1)];
    head_.store(head + 1, std::memory_order_release);
    head_.notify_one();
    return item;
  }

 private:
  // Spins while the index still reads seen, for about as long as a batch
  // takes to render, then sleeps until it moves.
  static void wait_for_change(const std::atomic<std::uint32_t>& index, std::uint32_t seen) {
    if (!spun_to_change(index, seen)) index.wait(seen, std::memory_order_acquire);
  }
  // Whether the index moved from seen within the spin.
  static bool spun_to_change(const std::atomic<std::uint32_t>& index, std::uint32_t seen) {
    for (int i = 0; i < SPINS; ++i) {
      if (index.load(std::memory_order_acquire) != seen) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    return false;
  }
  static constexpr int SPINS = 4096;

  // The two indices count pushes and pops; each lives on its own cache line
  // so that the two sides do not take the line from each other at every
  // move.
  alignas(64) std::atomic<std::uint32_t> head_{0};
  alignas(64) std::atomic<std::uint32_t> tail_{0};
  alignas(64) T slots_[Capacity];
};
