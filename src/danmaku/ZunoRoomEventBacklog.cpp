/*
 * Holds the events a connection read until the main thread takes them, at most perTurn per take.
 * push() weighs each event outside the lock, appends under it and, once the count or the bytes
 * overflow, makeRoom() shrinks the deque to three quarters of both: it trims viewer counts, then
 * merges gifts, then drops the oldest events. heldBytes_ stays the sum of each Waiting's bytes,
 * and keep() rebuilds it whenever the deque is replaced. takeScheduled_ lets only one push at a
 * time ask for a take. After takeGiftsAtClose(), push() keeps nothing.
 */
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

// Clamps toward the sign of b, because a signed sum overflows only when both addends share a sign:
// max + 1 gives max, and min + -1 gives min.
int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum))
    return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// An unsigned sum can only overflow upward, so it clamps to the maximum.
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

// Answers the index of the last gift in the list, or none when no gift waits.
std::optional<size_t> newestGift(const auto& events) {
  for (size_t i = events.size(); i-- > 0;) {
    if (std::holds_alternative<ZunoGiftMessage>(events[i].event))
      return i;
  }
  return std::nullopt;
}

// A value's own place, and a map node around each member (its key's text included).
constexpr size_t kValueBytes = sizeof(base::Value);
constexpr size_t kMemberBytes = 4 * sizeof(void*) + sizeof(std::string);

// Estimates recursively: a scalar counts only its own place, strings and bytes add their length,
// and arrays add their items. Dictionaries add each member's node, its key text and its value;
// {"a":"xy"} weighs 2*kValueBytes + kMemberBytes + 1 + 2.
size_t valueBytes(const base::Value& value) {
  size_t bytes = kValueBytes;
  switch (value.type()) {
    case base::Value::Type::String:
      bytes += value.string().size();
      break;
    case base::Value::Type::Bytes:
      bytes += value.bytes().size();
      break;
    case base::Value::Type::Array:
      for (const auto& item : value.arrayItems())
        bytes += valueBytes(item);
      break;
    case base::Value::Type::Dictionary:
      for (const auto& [key, member] : value.dictionaryItems())
        bytes += kMemberBytes + key.size() + valueBytes(member);
      break;
    default:
      break;
  }
  return bytes;
}

struct HeldBytes {
  size_t operator()(const ZunoViewerCount&) const { return sizeof(ZunoRoomEvent); }
  size_t operator()(const ZunoOverlayComment& e) const {
    return sizeof(ZunoRoomEvent) + e.danmaku.size();
  }
  size_t operator()(const ZunoGiftMessage& e) const { return message(e.message); }
  size_t operator()(const ZunoWelcomeMessage& e) const { return message(e.message); }
  size_t operator()(const ZunoCommentMessage& e) const { return message(e.message); }
  size_t operator()(const ZunoRoomCommandMessage& e) const { return message(e.message); }

  // Counted whole by each event that shares it: a backlog that holds the same message twice
  // over is thought to hold a little more than it does.
  static size_t message(const base::SharedValue& shared) {
    return sizeof(ZunoRoomEvent) + valueBytes(shared.get());
  }
};

}  // namespace

// A perTurn of 0 would make take() hand out nothing while `more` stays true; a capacity below 2 is
// raised to 2.
ZunoRoomEventBacklog::ZunoRoomEventBacklog(size_t capacity,
                                           size_t perTurn,
                                           size_t heldBytesCapacity)
    : capacity_(std::max<size_t>(capacity, 2)),
      perTurn_(std::max<size_t>(perTurn, 1)),
      heldBytesCapacity_(heldBytesCapacity) {}

size_t ZunoRoomEventBacklog::heldBytes(const ZunoRoomEvent& event) {
  return std::visit(HeldBytes{}, event);
}

bool ZunoRoomEventBacklog::push(std::vector<ZunoRoomEvent> events) {
  // Weighed before the lock: the main thread's take() does not wait for it.
  std::vector<Waiting> weighed;
  weighed.reserve(events.size());
  for (auto& event : events) {
    const size_t bytes = heldBytes(event);
    weighed.push_back({std::move(event), bytes});
  }
  std::lock_guard<base::CheckedMutex> lock(lock_);
  // After close, the events are discarded and no take is requested.
  if (closed_)
    return false;
  for (auto& waiting : weighed) {
    heldBytes_ += waiting.bytes;
    events_.push_back(std::move(waiting));
  }
  // Room is made only past a capacity, not merely above three quarters, so a flood pays for
  // trimming once per quarter of capacity.
  if (events_.size() > capacity_ || heldBytes_ > heldBytesCapacity_)
    makeRoom();
  // Only the push that finds no take on its way and something waiting answers true; later pushes
  // ride on that take.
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
    heldBytes_ -= events_.front().bytes;
    batch.events.push_back(std::move(events_.front().event));
    events_.pop_front();
  }
  batch.more = !events_.empty();
  // The flag stays set while events remain, because the caller schedules the next take when `more`
  // is true; once the backlog is empty, the next push asks again.
  takeScheduled_ = batch.more;
  return batch;
}

std::optional<ZunoGiftMessage> ZunoRoomEventBacklog::takeGiftsAtClose() {
  std::lock_guard<base::CheckedMutex> lock(lock_);
  closed_ = true;
  std::optional<ZunoGiftMessage> newest;
  uint64_t sends = 0;
  for (auto& waiting : events_) {
    if (auto* gift = std::get_if<ZunoGiftMessage>(&waiting.event)) {
      sends = saturatingAdd(sends, gift->sends);
      newest = std::move(*gift);
    }
  }
  // Every waiting event counts as dropped except the gift returned. With 5 waiting events, 2 of
  // them gifts, dropped_ grows by 4, and the returned newest gift carries both gifts' sends.
  dropped_ += events_.size() - (newest ? 1 : 0);
  events_.clear();
  heldBytes_ = 0;
  takeScheduled_ = false;
  if (newest)
    newest->sends = sends;
  return newest;
}

size_t ZunoRoomEventBacklog::size() const {
  std::lock_guard<base::CheckedMutex> lock(lock_);
  return events_.size();
}

size_t ZunoRoomEventBacklog::heldBytes() const {
  std::lock_guard<base::CheckedMutex> lock(lock_);
  return heldBytes_;
}

uint64_t ZunoRoomEventBacklog::giftSends() const {
  std::lock_guard<base::CheckedMutex> lock(lock_);
  uint64_t sends = 0;
  for (const auto& waiting : events_) {
    if (auto* gift = std::get_if<ZunoGiftMessage>(&waiting.event))
      sends += gift->sends;
  }
  return sends;
}

uint64_t ZunoRoomEventBacklog::dropped() const {
  std::lock_guard<base::CheckedMutex> lock(lock_);
  return dropped_;
}

size_t ZunoRoomEventBacklog::roomyLength() const {
  // Three quarters, rounded up: a capacity of 1000 gives 750, and a capacity of 2 stays 2.
  return capacity_ - capacity_ / 4;
}

size_t ZunoRoomEventBacklog::roomyBytes() const {
  return heldBytesCapacity_ - heldBytesCapacity_ / 4;
}

bool ZunoRoomEventBacklog::roomy() const {
  return events_.size() <= roomyLength() && heldBytes_ <= roomyBytes();
}

void ZunoRoomEventBacklog::makeRoom() {
  // The steps run cheapest first, and each later one runs only when the earlier ones left the
  // backlog over three quarters.
  keepNewestViewerCount();
  if (!roomy())
    mergeGifts();
  if (!roomy())
    dropOldest();
}

void ZunoRoomEventBacklog::keep(std::deque<Waiting> kept) {
  heldBytes_ = 0;
  for (const auto& waiting : kept)
    heldBytes_ += waiting.bytes;
  events_ = std::move(kept);
}

void ZunoRoomEventBacklog::keepNewestViewerCount() {
  bool newerSeen = false;
  std::deque<Waiting> kept;
  // Walks from newest to oldest, so the first viewer count met is the one kept; push_front
  // restores the original order.
  for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
    if (std::holds_alternative<ZunoViewerCount>(it->event)) {
      if (newerSeen) {
        ++dropped_;
        continue;
      }
      newerSeen = true;
    }
    kept.push_front(std::move(*it));
  }
  keep(std::move(kept));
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
    auto* gift = std::get_if<ZunoGiftMessage>(&events_[i].event);
    if (!gift)
      continue;
    // Counts the gift events this step removes; the server's "num" value is summed separately.
    const int64_t num = gift->message["data"]["num"].intValue();
    // The first entry seen per key is the newest, so it becomes the keeper. For oldest-to-newest
    // gifts A(x, gift 1, num 2), B(y, gift 1), C(x, gift 1, num 3), C keeps its place with num 5
    // and sends 2, and A goes.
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
    Waiting& keeper = events_[merge.keeper];
    // Rebuilds the keeper from a copy of its message with only data.num replaced, then weighs it
    // again so that its bytes match what keep() sums.
    base::Value message = std::get<ZunoGiftMessage>(keeper.event).message.get();
    base::Value data = message["data"];
    data.set("num", base::Value(merge.num));
    message.set("data", std::move(data));
    keeper.event = ZunoGiftMessage{base::SharedValue(std::move(message)), merge.sends};
    keeper.bytes = heldBytes(keeper.event);
  }
  std::deque<Waiting> kept;
  for (size_t i = 0; i < events_.size(); ++i) {
    if (!gone[i])
      kept.push_back(std::move(events_[i]));
  }
  keep(std::move(kept));
}

void ZunoRoomEventBacklog::dropOldest() {
  uint64_t droppedSends = 0;
  // What must go, in events and in bytes, for the backlog to be roomy again.
  size_t excess = events_.size() > roomyLength() ? events_.size() - roomyLength() : 0;
  size_t excessBytes = heldBytes_ > roomyBytes() ? heldBytes_ - roomyBytes() : 0;
  std::deque<Waiting> kept;
  // First everything but the room commands, then, where those alone overflow, commands too.
  for (bool commandsToo : {false, true}) {
    const std::optional<size_t> newest = newestGift(events_);
    kept.clear();
    for (size_t i = 0; i < events_.size(); ++i) {
      Waiting& waiting = events_[i];
      // Events go oldest first while any excess remains. The newest gift, found again in each
      // pass, always stays.
      const bool mayGo = (excess > 0 || excessBytes > 0) && i != newest &&
                         (commandsToo || !isCommand(waiting.event));
      if (!mayGo) {
        kept.push_back(std::move(waiting));
        continue;
      }
      if (auto* gift = std::get_if<ZunoGiftMessage>(&waiting.event))
        droppedSends = saturatingAdd(droppedSends, gift->sends);
      excess -= std::min<size_t>(excess, 1);
      // A single large event can clear all of the byte excess at once, so the byte count is
      // clamped at zero.
      excessBytes -= std::min(excessBytes, waiting.bytes);
      ++dropped_;
    }
    keep(std::move(kept));
    if (excess == 0 && excessBytes == 0)
      break;
  }
  if (droppedSends == 0)
    return;
  // The newest gift stayed: it carries the count of those that gave way.
  if (auto at = newestGift(events_)) {
    auto& gift = std::get<ZunoGiftMessage>(events_[*at].event);
    gift.sends = saturatingAdd(gift.sends, droppedSends);
  }
}
