#include "danmaku/ZunoRoomEventBacklog.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

bool isCommand(const ZunoRoomEvent& event) {
  return std::holds_alternative<ZunoWebLiveRoomCutOff>(event) ||
         std::holds_alternative<ZunoPlayingEnd>(event) ||
         std::holds_alternative<ZunoCuttingOff>(event) ||
         std::holds_alternative<ZunoLockingRoom>(event);
}

int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum))
    return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
}

// One sender's sends of one gift. A separator that no text holds keeps ("a", "bc") and
// ("ab", "c") apart.
std::string giftKey(const ZunoGiftMessage& gift) {
  const base::Value& data = gift.message["data"];
  return data["uname"].stringValue() + '\0' + data["giftId"].stringValue();
}

std::optional<size_t> newestGift(const std::deque<ZunoRoomEvent>& events) {
  for (size_t i = events.size(); i-- > 0;) {
    if (std::holds_alternative<ZunoGiftMessage>(events[i]))
      return i;
  }
  return std::nullopt;
}

}  // namespace

ZunoRoomEventBacklog::ZunoRoomEventBacklog(size_t capacity, size_t perTurn)
    : capacity_(std::max<size_t>(capacity, 2)), perTurn_(std::max<size_t>(perTurn, 1)) {}

bool ZunoRoomEventBacklog::push(std::vector<ZunoRoomEvent> events) {
  std::lock_guard<base::CheckedMutex> lock(lock_);
  for (auto& event : events)
    events_.push_back(std::move(event));
  if (events_.size() > capacity_)
    makeRoom();
  if (takeScheduled_ || events_.empty())
    return false;
  takeScheduled_ = true;
  return true;
}

ZunoRoomEventBacklog::Batch ZunoRoomEventBacklog::take() {
  std::lock_guard<base::CheckedMutex> lock(lock_);
  Batch batch;
  const size_t count = std::min(perTurn_, events_.size());
  batch.events.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    batch.events.push_back(std::move(events_.front()));
    events_.pop_front();
  }
  batch.more = !events_.empty();
  takeScheduled_ = batch.more;
  return batch;
}

size_t ZunoRoomEventBacklog::size() const {
  std::lock_guard<base::CheckedMutex> lock(lock_);
  return events_.size();
}

uint64_t ZunoRoomEventBacklog::giftSends() const {
  std::lock_guard<base::CheckedMutex> lock(lock_);
  uint64_t sends = 0;
  for (const auto& event : events_) {
    if (auto* gift = std::get_if<ZunoGiftMessage>(&event))
      sends += gift->sends;
  }
  return sends;
}

uint64_t ZunoRoomEventBacklog::dropped() const {
  std::lock_guard<base::CheckedMutex> lock(lock_);
  return dropped_;
}

size_t ZunoRoomEventBacklog::roomyLength() const {
  return capacity_ - capacity_ / 4;
}

void ZunoRoomEventBacklog::makeRoom() {
  keepNewestViewerCount();
  if (events_.size() > roomyLength())
    mergeGifts();
  if (events_.size() > roomyLength())
    dropOldest();
}

void ZunoRoomEventBacklog::keepNewestViewerCount() {
  bool newerSeen = false;
  std::deque<ZunoRoomEvent> kept;
  for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
    if (std::holds_alternative<ZunoViewerCount>(*it)) {
      if (newerSeen) {
        ++dropped_;
        continue;
      }
      newerSeen = true;
    }
    kept.push_front(std::move(*it));
  }
  events_ = std::move(kept);
}

void ZunoRoomEventBacklog::mergeGifts() {
  struct Merge {
    size_t keeper = 0;
    int64_t num = 0;
    uint64_t sends = 0;
    bool merged = false;
  };
  // Newest first, so that the newest send of each sender and gift keeps its place.
  std::unordered_map<std::string, Merge> merges;
  std::vector<bool> gone(events_.size(), false);
  for (size_t i = events_.size(); i-- > 0;) {
    auto* gift = std::get_if<ZunoGiftMessage>(&events_[i]);
    if (!gift)
      continue;
    const int64_t num = gift->message["data"]["num"].intValue();
    auto [it, fresh] = merges.try_emplace(giftKey(*gift), Merge{i, num, gift->sends, false});
    if (fresh)
      continue;
    Merge& merge = it->second;
    merge.num = saturatingAdd(merge.num, num);
    merge.sends = saturatingAdd(merge.sends, gift->sends);
    merge.merged = true;
    gone[i] = true;
  }
  for (const auto& [key, merge] : merges) {
    if (!merge.merged)
      continue;
    auto& keeper = std::get<ZunoGiftMessage>(events_[merge.keeper]);
    base::Value message = keeper.message.get();
    base::Value data = message["data"];
    data.set("num", base::Value(merge.num));
    message.set("data", std::move(data));
    keeper = ZunoGiftMessage{base::SharedValue(std::move(message)), merge.sends};
  }
  std::deque<ZunoRoomEvent> kept;
  for (size_t i = 0; i < events_.size(); ++i) {
    if (!gone[i])
      kept.push_back(std::move(events_[i]));
  }
  events_ = std::move(kept);
}

void ZunoRoomEventBacklog::dropOldest() {
  uint64_t droppedSends = 0;
  size_t excess = events_.size() - roomyLength();
  std::deque<ZunoRoomEvent> kept;
  // First everything but the room commands, then, where those alone overflow, commands too.
  for (bool commandsToo : {false, true}) {
    const std::optional<size_t> newest = newestGift(events_);
    kept.clear();
    for (size_t i = 0; i < events_.size(); ++i) {
      ZunoRoomEvent& event = events_[i];
      const bool mayGo = excess > 0 && i != newest && (commandsToo || !isCommand(event));
      if (!mayGo) {
        kept.push_back(std::move(event));
        continue;
      }
      if (auto* gift = std::get_if<ZunoGiftMessage>(&event))
        droppedSends = saturatingAdd(droppedSends, gift->sends);
      --excess;
      ++dropped_;
    }
    events_ = std::move(kept);
    if (excess == 0)
      break;
  }
  if (droppedSends == 0)
    return;
  // The newest gift stayed: it carries the count of those that gave way.
  if (auto at = newestGift(events_)) {
    auto& gift = std::get<ZunoGiftMessage>(events_[*at]);
    gift.sends = saturatingAdd(gift.sends, droppedSends);
  }
}
