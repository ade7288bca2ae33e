/*
 * Keeps comments in time order, once each by pointer.
 */
#include "danmaku/ZunoDanmakuList.h"

#include <algorithm>

void ZunoDanmakuList::addDanmaku(std::shared_ptr<ZunoDanmaku> danmaku) {
  // Made before the null and duplicate checks, so even a rejected first addition makes the list
  // loaded.
  if (!sorted_)
    sorted_.emplace();
  if (!danmaku || !members_.insert(danmaku.get()).second)
    return;
  const double time = danmaku->timeInSeconds();
  // upper_bound lands after equal times, so comments sharing a time keep their arrival order.
  auto at = std::upper_bound(sorted_->begin(), sorted_->end(), time,
                             [](double t, const std::shared_ptr<ZunoDanmaku>& other) {
                               return t < other->timeInSeconds();
                             });
  sorted_->insert(at, std::move(danmaku));
}

void ZunoDanmakuList::addDanmakuSet(const Danmakus& danmakus) {
  for (const auto& danmaku : danmakus)
    addDanmaku(danmaku);
}
