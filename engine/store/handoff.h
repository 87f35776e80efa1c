#pragma once
// Handing writes from the game's thread to the store's thread without a lock.
//
// A lock the game's thread takes is a lock it can wait on: when the store's
// thread holds it and the scheduler takes its CPU away (the machine busy with
// other work), the game's thread sleeps until the store's thread runs again,
// which under load is milliseconds. So the game's side of the hand-over is
// two atomic operations and, when the store's thread sleeps, one futex wake:
//
//   - WriteStack: the game's thread pushes each write; the store's thread
//     takes the whole stack at once. Taken writes go back through a second
//     stack for reuse, so a write in the steady state allocates nothing.
//   - Doorbell: the game's thread rings after it pushed; the store's thread
//     sleeps on it when there is nothing to take. Ringing never blocks.
//
// Each stack has one pushing thread and one taking thread, and taking takes
// everything, so a node is never popped alone and the usual lock-free stack
// troubles (a node reused under a reader's feet) cannot arise.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

namespace eng::store_handoff {

struct QueuedWrite {
  std::uint32_t seq = 0;
  std::string key;
  std::int32_t value = 0;
  QueuedWrite* next = nullptr;
};

// One thread pushes, one other thread takes everything at once.
class WriteStack {
 public:
  void push(QueuedWrite* w) noexcept {
    w->next = head_.load(std::memory_order_relaxed);
    while (!head_.compare_exchange_weak(w->next, w, std::memory_order_seq_cst, std::memory_order_relaxed)) {
    }
  }
  // The whole stack, newest first, or nullptr.
  QueuedWrite* take_all() noexcept { return head_.exchange(nullptr, std::memory_order_seq_cst); }
  bool empty() const noexcept { return head_.load(std::memory_order_seq_cst) == nullptr; }

 private:
  std::atomic<QueuedWrite*> head_{nullptr};
};

// Reverses a list taken from a WriteStack into the order of the pushes.
inline QueuedWrite* oldest_first(QueuedWrite* newest) noexcept {
  QueuedWrite* out = nullptr;
  while (newest) {
    QueuedWrite* next = newest->next;
    newest->next = out;
    out = newest;
    newest = next;
  }
  return out;
}

inline void delete_list(QueuedWrite* w) noexcept {
  while (w) delete std::exchange(w, w->next);
}

// Wakes one sleeping thread. Ringing is a counter increment and, only while
// the other thread sleeps, a FUTEX_WAKE: neither ever waits.
//
// The sleeper either sleeps until rung (wait) or naps: a short sleep that
// ends by itself, during which ring() does not wake it (it looks again when
// the nap ends) and only ring_now() does. A thread that naps while writes
// keep coming spares each write the wake-up.
class Doorbell {
 public:
  // Call after publishing what the sleeper is to see (with seq_cst atomics).
  void ring() noexcept {
    rings_.fetch_add(1, std::memory_order_seq_cst);
    if (sleeping_.load(std::memory_order_seq_cst)) futex(FUTEX_WAKE_PRIVATE, 1, nullptr);
  }
  // Wakes the sleeper from a nap too.
  void ring_now() noexcept {
    rings_.fetch_add(1, std::memory_order_seq_cst);
    futex(FUTEX_WAKE_PRIVATE, 1, nullptr);
  }

  // Returns once `ready()` holds, or at `until` (when given). `ready` must
  // read what the ringer published with seq_cst atomics: the sleeper says it
  // sleeps before it looks, the ringer publishes before it looks whether
  // anyone sleeps, so one of them always sees the other.
  template <typename Ready>
  void wait(Ready&& ready, std::optional<std::chrono::steady_clock::time_point> until = std::nullopt) {
    while (!ready()) {
      timespec rel{};
      if (until && !time_left(*until, rel)) return;
      const std::uint32_t seen = rings_.load(std::memory_order_seq_cst);
      sleeping_.store(true, std::memory_order_seq_cst);
      // A ring after `seen` was read changes the counter, and FUTEX_WAIT
      // returns at once when the counter is no longer `seen`.
      if (!ready()) futex(FUTEX_WAIT_PRIVATE, seen, until ? &rel : nullptr);
      sleeping_.store(false, std::memory_order_seq_cst);
    }
  }

  // Sleeps for `length` unless `ready()` holds first or ring_now() is called;
  // may return early (a spurious wake), so the caller looks again.
  template <typename Ready>
  void nap(Ready&& ready, std::chrono::steady_clock::duration length) {
    timespec rel{};
    if (!time_left(std::chrono::steady_clock::now() + length, rel)) return;
    const std::uint32_t seen = rings_.load(std::memory_order_seq_cst);
    if (!ready()) futex(FUTEX_WAIT_PRIVATE, seen, &rel);
  }

 private:
  static bool time_left(std::chrono::steady_clock::time_point until, timespec& rel) noexcept {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    rel.tv_sec = static_cast<time_t>(ns / 1000000000);
    rel.tv_nsec = static_cast<long>(ns % 1000000000);
    return true;
  }

  void futex(int op, std::uint32_t value, const timespec* timeout) noexcept {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&rings_), op, value, timeout, nullptr, 0);
  }

  std::atomic<std::uint32_t> rings_{0};
  std::atomic<bool> sleeping_{false};
};

}  // namespace eng::store_handoff
