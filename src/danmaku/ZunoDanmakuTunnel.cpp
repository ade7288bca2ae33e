#include "danmaku/ZunoDanmakuTunnel.h"

#include <algorithm>
#include <cstring>

namespace {

// End of [from, from + size) cut to the map, without overflowing for a huge size.
uint64_t rangeEnd(int64_t from, uint64_t size, uint64_t mapSize) {
  const uint64_t start = static_cast<uint64_t>(from);
  return size > mapSize - start ? mapSize : start + size;
}

}  // namespace

ZunoDanmakuTunnel::ZunoDanmakuTunnel(uint64_t size) : size_(size), tunnelStatus_(size, 0) {}

int64_t ZunoDanmakuTunnel::block(uint64_t rows) {
  int64_t start = 0;
  while (true) {
    const int64_t z = getFirstIndexOfTunnel(0, start, size_);
    if (z < 0 || static_cast<uint64_t>(z) + rows > size_)
      return -1;
    const int64_t taken = rows > 1 ? getFirstIndexOfTunnel(1, z + 1, rows - 1) : -1;
    if (taken < 0) {
      setTunnelBytes(1, z, rows);
      return z;
    }
    start = taken + 1;
  }
}

int64_t ZunoDanmakuTunnel::block(uint64_t rows, double unblockTime) {
  const int64_t location = block(rows);
  if (location >= 0)
    unblockTimeSet_.push_back({unblockTime, location, rows});
  return location;
}

void ZunoDanmakuTunnel::unblock(double time) {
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
  if (from < 0 || static_cast<uint64_t>(from) >= size_)
    return -1;
  const uint64_t end = rangeEnd(from, size, size_);
  const uint8_t* begin = tunnelStatus_.data() + from;
  const void* hit = std::memchr(begin, value, end - static_cast<uint64_t>(from));
  return hit ? from + (static_cast<const uint8_t*>(hit) - begin) : -1;
}

void ZunoDanmakuTunnel::setTunnelBytes(uint8_t value, int64_t from, uint64_t size) {
  if (from < 0 || static_cast<uint64_t>(from) >= size_)
    return;
  const uint64_t end = rangeEnd(from, size, size_);
  std::memset(tunnelStatus_.data() + from, value, end - static_cast<uint64_t>(from));
}
