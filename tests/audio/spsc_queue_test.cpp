// The queue between the user-interface thread and the audio thread, on its
// own: order, full and empty, and one producer against one consumer (run
// under ThreadSanitizer in CI).
#include "audio/spsc_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace kivora::audio {
namespace {

TEST(SpscQueueTest, FullRefusesAndKeepsWhatItHolds) {
  SpscQueue<int, 4> queue;
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(queue.TryPush(i));
  EXPECT_FALSE(queue.TryPush(5));

  int value = 0;
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(queue.TryPop(value));
    EXPECT_EQ(value, i);
  }
  value = -1;
  EXPECT_FALSE(queue.TryPop(value));
  EXPECT_EQ(value, -1) << "an empty queue leaves the value alone";
}

TEST(SpscQueueTest, OrderHoldsAcrossTheWrap) {
  SpscQueue<int, 4> queue;
  std::vector<int> popped;
  int next = 0;
  for (int round = 0; round < 10; ++round) {  // three in, two out: the indices wrap, the fill grows
    for (int i = 0; i < 3 && queue.TryPush(next); ++i) ++next;
    int value = 0;
    for (int i = 0; i < 2 && queue.TryPop(value); ++i) popped.push_back(value);
  }
  int value = 0;
  while (queue.TryPop(value)) popped.push_back(value);
  ASSERT_EQ(popped.size(), static_cast<std::size_t>(next));
  for (int i = 0; i < next; ++i) EXPECT_EQ(popped[static_cast<std::size_t>(i)], i);
}

// Two words per item, so a slot read before its write is published shows
// as a torn item, not only as a report of the sanitizer.
struct Item {
  std::uint64_t sequence;
  std::uint64_t check;  // ~sequence
};

TEST(SpscQueueTest, OneProducerOneConsumerGetEveryItemInOrder) {
  constexpr std::uint64_t kItems = 200000;
  SpscQueue<Item, 8> queue;  // small, so that both full and empty happen often
  std::atomic<bool> produced{false};
  std::thread producer([&] {
    for (std::uint64_t i = 0; i < kItems;) {
      if (queue.TryPush({i, ~i})) {
        ++i;
      } else {
        std::this_thread::yield();
      }
    }
    produced.store(true);
  });

  std::uint64_t popped = 0;
  std::uint64_t torn = 0;
  std::uint64_t outOfOrder = 0;
  for (;;) {
    const bool last = produced.load();  // read first: after it, a failed pop means empty for good
    Item item{};
    if (!queue.TryPop(item)) {
      if (last) break;
      std::this_thread::yield();
      continue;
    }
    torn += item.check != ~item.sequence;
    outOfOrder += item.sequence != popped;
    ++popped;
  }
  producer.join();

  EXPECT_EQ(popped, kItems);
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(outOfOrder, 0u);
}

}  // namespace
}  // namespace kivora::audio
