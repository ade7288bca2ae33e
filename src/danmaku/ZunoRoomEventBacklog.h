#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "danmaku/ZunoRoomEvent.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/ThreadSafety.h"

// The events a comment connection has read and the main thread has not yet taken, bounded in
// both directions: at most `capacity` wait, holding at most `heldBytesCapacity` between them
// (heldBytes()), and the main thread takes at most `perTurn` at a time, so that however fast a
// server sends and whatever its messages hold, memory stays bounded and a main-thread turn
// does a bounded amount of room work (input, timers and the heartbeat keep their time).
//
// A room in ordinary flow never comes near either capacity and hears every event unchanged, in
// order. Only when more wait than the capacity, or they hold more, does the backlog make room,
// down to three quarters of both, in this order:
//   1. of the viewer counts only the newest stays (each one replaces the figure before it);
//   2. gifts of one sender ("uname") and one gift ("giftId") become one gift at the place of the
//      newest, whose "num" is the sum of theirs and whose `sends` counts every send merged;
//   3. then the oldest comments, welcomes and gifts give way, and a gift that gives way adds its
//      sends to the newest gift, so that a count of gifts received loses none;
//   4. only a backlog still full of room commands (and the newest gift, which carries the
//      count) gives up its oldest commands.
// Room commands (cut off, end, locked) survive steps 1-3: they change the room.
//
// Thread-safe: push() runs on the connection's queue and take() on the main thread.
class ZunoRoomEventBacklog {
 public:
  static constexpr size_t kDefaultCapacity = 1000;
  static constexpr size_t kDefaultPerTurn = 100;
  // A thousand of the largest messages a site sends would hold about 2 MB; messages that each
  // hold far more (a packet's worth of tiny values) reach this first.
  static constexpr size_t kDefaultHeldBytesCapacity = 4 * 1024 * 1024;

  explicit ZunoRoomEventBacklog(size_t capacity = kDefaultCapacity,
                                size_t perTurn = kDefaultPerTurn,
                                size_t heldBytesCapacity = kDefaultHeldBytesCapacity);

  // About what `event` holds in memory: its texts, and the place of every value, member and
  // list item of its message.
  static size_t heldBytes(const ZunoRoomEvent& event);

  // Appends `events` in order, making room as above. Answers true when the caller must arrange
  // a take(): the backlog had no take on its way.
  bool push(std::vector<ZunoRoomEvent> events);

  struct Batch {
    std::vector<ZunoRoomEvent> events;
    // Events are still waiting: the caller arranges the next take (a take stays on its way).
    bool more = false;
  };
  // The oldest events, at most perTurn of them.
  Batch take();
  // Empties the backlog for good when its connection closes: the waiting events give way, but
  // their gift sends are not lost with them: the newest waiting gift carries them all, as it
  // carries those that give way in a burst. None when no gift waits. A push after it keeps
  // nothing (events read after the close are not told).
  std::optional<ZunoGiftMessage> takeGiftsAtClose();

  size_t size() const;
  // What the waiting events hold between them (heldBytes(event) of each).
  size_t heldBytes() const;
  // The gift sends waiting (merged and carried ones included).
  uint64_t giftSends() const;
  size_t capacity() const { return capacity_; }
  size_t perTurn() const { return perTurn_; }
  // Events that gave way since the backlog was made (merged ones not counted).
  uint64_t dropped() const;

 private:
  struct Waiting {
    ZunoRoomEvent event;
    size_t bytes = 0;  // heldBytes(event)
  };

  // Making room leaves the backlog this long and holding this much at most, so that a flood
  // pays for it once every quarter of a capacity rather than at every read.
  size_t roomyLength() const;
  size_t roomyBytes() const;
  bool roomy() const REQUIRES(lock_);
  void makeRoom() REQUIRES(lock_);
  void keepNewestViewerCount() REQUIRES(lock_);
  void mergeGifts() REQUIRES(lock_);
  void dropOldest() REQUIRES(lock_);
  // Replaces the waiting events, and their sum, with `kept`.
  void keep(std::deque<Waiting> kept) REQUIRES(lock_);

  const size_t capacity_;
  const size_t perTurn_;
  const size_t heldBytesCapacity_;
  mutable base::CheckedMutex lock_;
  std::deque<Waiting> events_ GUARDED_BY(lock_);
  size_t heldBytes_ GUARDED_BY(lock_) = 0;
  bool takeScheduled_ GUARDED_BY(lock_) = false;
  bool closed_ GUARDED_BY(lock_) = false;  // takeGiftsAtClose() has run
  uint64_t dropped_ GUARDED_BY(lock_) = 0;
};
