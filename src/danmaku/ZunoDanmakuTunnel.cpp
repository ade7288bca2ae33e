/*
 * Keeps the comment rows as one byte each, 0 free and 1 blocked, and a time at which each row's
 * last occupant leaves. The block overloads take the first run of consecutive usable rows. Timed
 * blocks are queued in unblockTimeSet_, and unblock(time) frees every entry that is due. A plain
 * block(rows) has no entry and must be freed with unblock(location, rows).
 */
#include "danmaku/ZunoDanmakuTunnel.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// End of [from, from + size) cut to the map, without overflowing for a huge size.
uint64_t rangeEnd(int64_t from, uint64_t size, uint64_t mapSize) {
  // The caller guarantees from < mapSize, so comparing size with the room left avoids overflow.
  // Example: map 10, from 7, size 5 gives 10.
  const uint64_t start = static_cast<uint64_t>(from);
  return size > mapSize - start ? mapSize : start + size;
}

// Starting every leave time at minus infinity makes every row usable at any reach time, and
// reaching at plus infinity ignores leave times.
constexpr double kNever = -std::numeric_limits<double>::infinity();
constexpr double kAnyTime = std::numeric_limits<double>::infinity();

}  // namespace

ZunoDanmakuTunnel::ZunoDanmakuTunnel(uint64_t size)
    : size_(size), tunnelStatus_(size, 0), leaveTime_(size, kNever) {}

bool ZunoDanmakuTunnel::usable(int64_t row, double reachTime) const {
  const auto i = static_cast<size_t>(row);
  return tunnelStatus_[i] == 0 && leaveTime_[i] <= reachTime;
}

// Example: 6 rows with 0 and 2 blocked, rows 3: z=1 fails at row 2, so the search restarts at 3
// and returns 3.
int64_t ZunoDanmakuTunnel::firstFit(uint64_t rows, double reachTime) const {
  int64_t start = 0;
  while (true) {
    int64_t z = getFirstIndexOfTunnel(0, start, size_);
    while (z >= 0 && !usable(z, reachTime))
      z = getFirstIndexOfTunnel(0, z + 1, size_);
    // -1 when no usable row is left, or the rows from z run past the end.
    if (z < 0 || rows > size_ - static_cast<uint64_t>(z))
      return -1;
    int64_t unusable = -1;
    for (int64_t row = z + 1; row < z + static_cast<int64_t>(rows); ++row) {
      if (!usable(row, reachTime)) {
        unusable = row;
        break;
      }
    }
    if (unusable < 0)
      return z;
    // Any run that holds the unusable row fails, so the search resumes after it.
    start = unusable + 1;
  }
}

int64_t ZunoDanmakuTunnel::block(uint64_t rows) {
  const int64_t z = firstFit(rows, kAnyTime);
  if (z >= 0)
    setTunnelBytes(1, z, rows);
  return z;
}

int64_t ZunoDanmakuTunnel::block(uint64_t rows, double unblockTime) {
  const int64_t location = block(rows);
  if (location >= 0)
    unblockTimeSet_.push_back({unblockTime, location, rows});
  return location;
}

int64_t ZunoDanmakuTunnel::block(uint64_t rows,
                                 double unblockTime,
                                 double reachTime,
                                 double leaveTime) {
  // Unlike the other overloads, this one checks leave times and stores the new one. Even after
  // unblocking, these rows are skipped by a reach time before leaveTime.
  const int64_t location = firstFit(rows, reachTime);
  if (location < 0)
    return -1;
  setTunnelBytes(1, location, rows);
  // firstFit ensured location + rows <= size_, so this stays in bounds.
  std::fill_n(leaveTime_.begin() + location, rows, leaveTime);
  unblockTimeSet_.push_back({unblockTime, location, rows});
  return location;
}

void ZunoDanmakuTunnel::unblock(double time) {
  // stable_partition keeps the entries that are not yet due in front, in order. Example: entries
  // at 5 and 9 with time 6 free only the one at 5.
  auto due =
      std::stable_partition(unblockTimeSet_.begin(), unblockTimeSet_.end(),
                            [time](const UnblockItem& item) { return item.unblockTime > time; });
  for (auto it = due; it != unblockTimeSet_.end(); ++it)
    unblock(it->location, it->size);
  unblockTimeSet_.erase(due, unblockTimeSet_.end());
}

void ZunoDanmakuTunnel::unblock(int64_t location, uint64_t rows) {
  setTunnelBytes(0, location, rows);
}

int64_t ZunoDanmakuTunnel::getFirstIndexOfTunnel(uint8_t value, int64_t from, uint64_t size) const {
  // A start outside the map finds nothing rather than reading past it.
  if (from < 0 || static_cast<uint64_t>(from) >= size_)
    return -1;
  const uint64_t end = rangeEnd(from, size, size_);
  const uint8_t* begin = tunnelStatus_.data() + from;
  const void* hit = std::memchr(begin, value, end - static_cast<uint64_t>(from));
  return hit ? from + (static_cast<const uint8_t*>(hit) - begin) : -1;
}

void ZunoDanmakuTunnel::setTunnelBytes(uint8_t value, int64_t from, uint64_t size) {
  // A start outside the map is ignored, and an overlong size is cut at the end.
  if (from < 0 || static_cast<uint64_t>(from) >= size_)
    return;
  const uint64_t end = rangeEnd(from, size, size_);
  std::memset(tunnelStatus_.data() + from, value, end - static_cast<uint64_t>(from));
}
