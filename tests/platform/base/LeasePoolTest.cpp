#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/LeasePool.h"

namespace base {
namespace {

using Picture = std::vector<int>;

// An object handed out comes back only when the last of its leases goes, and is then taken
// again as it was; before that the owner gets nothing to write into.
TEST(LeasePoolTest, AnObjectComesBackOnlyOnceItsLastLeaseIsGone) {
  LeasePool<Picture> pool;
  EXPECT_EQ(pool.take(), nullptr);
  auto made = std::make_unique<Picture>(3, 7);
  const Picture* address = made.get();
  auto lease = pool.lease(std::move(made));
  auto copy = lease;
  lease.reset();
  EXPECT_EQ(pool.take(), nullptr) << "taken back while a copy of its lease was held";
  EXPECT_EQ(pool.waiting(), 0u);
  copy.reset();
  EXPECT_EQ(pool.waiting(), 1u);
  auto back = pool.take();
  ASSERT_TRUE(back);
  EXPECT_EQ(back.get(), address);
  EXPECT_EQ(*back, Picture(3, 7));
  EXPECT_EQ(pool.waiting(), 0u);
}

// The owner asks for an object of the kind it needs now (a picture of a size): it gets the
// newest that fits, and the newer ones that do not fit any more are let go of. No more than
// the pool keeps wait at once.
TEST(LeasePoolTest, TakesTheNewestThatFitsAndKeepsAFewAtMost) {
  LeasePool<Picture> pool(3);
  std::vector<const Picture*> made;
  for (const int size : {4, 4, 2, 8, 8}) {
    auto picture = std::make_unique<Picture>(size);
    made.push_back(picture.get());
    pool.lease(std::move(picture));  // let go of at once: back in the pool
  }
  EXPECT_EQ(pool.waiting(), 3u) << "kept beyond its bound";
  auto four = pool.take([](const Picture& p) { return p.size() == 4; });
  EXPECT_EQ(four.get(), made[1]) << "not the newest that fits";
  EXPECT_EQ(pool.waiting(), 1u) << "the older one that fits stays, the one that does not goes";
  EXPECT_EQ(pool.take([](const Picture& p) { return p.size() == 8; }), nullptr);
  EXPECT_EQ(pool.waiting(), 0u);
}

TEST(LeasePoolTest, ALeaseMayOutliveItsPool) {
  std::shared_ptr<const Picture> lease;
  {
    LeasePool<Picture> pool;
    lease = pool.lease(std::make_unique<Picture>(5, 1));
  }
  EXPECT_EQ(lease->size(), 5u);
  lease.reset();  // destroyed here, with nowhere to go back to
}

// One thread fills pictures and hands each out as the newest; others read the newest whole
// and let go. A reader finds every picture it holds filled alike from start to end: none is
// written while read (and ThreadSanitizer, which the threaded tests run under, finds every
// write ordered after the last read of that picture). Counted, not timed.
TEST(LeasePoolTest, NoPictureIsWrittenWhileAReaderHoldsIt) {
  LeasePool<Picture> pool;
  CheckedMutex mutex;
  std::shared_ptr<const Picture> newest;
  constexpr int kReaders = 3, kReadsEach = 300;
  std::atomic<int> readersDone{0};
  std::atomic<bool> torn{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r)
    readers.emplace_back([&] {
      for (int reads = 0; reads < kReadsEach;) {
        std::shared_ptr<const Picture> held;
        {
          std::lock_guard lock(mutex);
          held = newest;
        }
        if (!held)
          continue;
        ++reads;
        if (std::any_of(held->begin(), held->end(), [&](int v) { return v != held->front(); }))
          torn = true;
      }
      ++readersDone;
    });
  for (int serial = 0; readersDone.load() < kReaders; ++serial) {
    auto picture = pool.take();
    if (!picture)
      picture = std::make_unique<Picture>(4096);
    std::fill(picture->begin(), picture->end(), serial);
    auto lease = pool.lease(std::move(picture));
    std::lock_guard lock(mutex);
    newest.swap(lease);
  }
  for (auto& reader : readers)
    reader.join();
  EXPECT_FALSE(torn.load()) << "a picture changed while a reader held it";
}

}  // namespace
}  // namespace base
