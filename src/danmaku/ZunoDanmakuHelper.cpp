/*
 * Keeps one process-wide set of tags, made on the first call to shared() and never freed. The add,
 * check and remove calls insert, test and erase a tag, and each of them ignores an absent tag.
 */
#include "danmaku/ZunoDanmakuHelper.h"

ZunoDanmakuHelper& ZunoDanmakuHelper::shared() {
  static ZunoDanmakuHelper* helper = new ZunoDanmakuHelper();
  return *helper;
}

bool ZunoDanmakuHelper::checkoutIsSelfDanmaku(const std::optional<std::string>& tag) const {
  return tag && dic_.count(*tag) > 0;
}

void ZunoDanmakuHelper::removeSelfDanmaku(const std::optional<std::string>& tag) {
  if (tag)
    dic_.erase(*tag);
}

void ZunoDanmakuHelper::addSkipSelfDanmaku(const std::optional<std::string>& tag) {
  if (tag)
    dic_.insert(*tag);
}
