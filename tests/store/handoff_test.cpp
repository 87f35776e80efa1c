// The lock-free hand-over between the game's thread and the store's thread:
// every write arrives once and in order, a ring is never lost, and nodes
// come back for reuse.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/store/handoff.h"

namespace {

using namespace eng::store_handoff;
using namespace std::chrono_literals;

// The store's pattern with a ping-pong that leaves no second chance: the
// producer pushes one write, rings once and waits until the consumer has
// taken it before it pushes the next. A ring the sleeper misses (the race
// between "nothing to take, so sleep" and "pushed, so ring") would leave
// both waiting; the producer's own wait gives up after 10 s and fails.
TEST(HandoffTest, EveryRingWakesTheSleeperAndEveryWriteArrivesInOrder) {
  WriteStack inbox, spare;
  Doorbell bell;
  std::atomic<std::uint32_t> taken_through{0};
  std::atomic<bool> stop{false};
  std::vector<std::uint32_t> seen;
  std::size_t reused = 0;

  std::thread consumer([&] {
    for (;;) {
      bell.wait([&] { return stop || !inbox.empty(); });
      QueuedWrite* list = oldest_first(inbox.take_all());
      while (list) {
        seen.push_back(list->seq);
        EXPECT_EQ(list->key, "Key" + std::to_string(list->seq));
        taken_through = list->seq;
        spare.push(std::exchange(list, list->next));
      }
      if (stop && inbox.empty()) return;
    }
  });

  constexpr std::uint32_t kRounds = 20000;
  QueuedWrite* free_list = nullptr;
  bool lost_ring = false;
  for (std::uint32_t seq = 1; seq <= kRounds && !lost_ring; ++seq) {
    if (!free_list) free_list = spare.take_all();
    QueuedWrite* w = free_list ? std::exchange(free_list, free_list->next) : new QueuedWrite;
    if (w->key.capacity() > 0) ++reused;
    w->seq = seq;
    w->key = "Key" + std::to_string(seq);
    w->value = static_cast<std::int32_t>(seq);
    inbox.push(w);
    bell.ring();
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (taken_through.load() != seq) {
      if (std::chrono::steady_clock::now() > give_up) {
        lost_ring = true;
        break;
      }
      std::this_thread::yield();
    }
  }
  if (lost_ring) {
    const std::uint32_t missed = taken_through.load() + 1;
    stop = true;
    bell.ring();
    consumer.join();
    delete_list(free_list);
    delete_list(spare.take_all());
    delete_list(inbox.take_all());
    FAIL() << "the consumer slept through a ring at write " << missed;
  }

  // A burst without waiting: all of it arrives, in order.
  for (std::uint32_t seq = kRounds + 1; seq <= kRounds + 5000; ++seq) {
    auto* w = new QueuedWrite;
    w->seq = seq;
    w->key = "Key" + std::to_string(seq);
    inbox.push(w);
    bell.ring();
  }
  stop = true;
  bell.ring();
  consumer.join();

  ASSERT_EQ(seen.size(), kRounds + 5000u);
  for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i + 1) << "at position " << i;
  EXPECT_GT(reused, kRounds / 2) << "taken nodes should come back for the next writes";
  delete_list(free_list);
  delete_list(spare.take_all());
}

TEST(HandoffTest, AWaitWithADeadlineReturnsWithoutARing) {
  Doorbell bell;
  const auto start = std::chrono::steady_clock::now();
  bell.wait([] { return false; }, start + 50ms);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  // Ready from the start: no sleep at all, whatever the deadline.
  bell.wait([] { return true; });
}

}  // namespace
