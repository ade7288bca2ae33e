#pragma once

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "danmaku/ZunoDanmaku.h"

// The overlay's comments waiting for a frame, in ascending time order. A comment added twice
// is kept once. The ordered list does not exist until the first addition, so a caller can
// tell "never filled" from "emptied".
//
// Comments of equal time keep the order in which they were added. An addition costs a binary
// search and an insertion: live comments arrive in time order, so they go to the end.
//
// Main thread only.
class ZunoDanmakuList {
 public:
  using Danmakus = std::vector<std::shared_ptr<ZunoDanmaku>>;

  ZunoDanmakuList() = default;

  void addDanmaku(std::shared_ptr<ZunoDanmaku> danmaku);
  void addDanmakuSet(const Danmakus& danmakus);
  // Null before the first addition.
  const Danmakus* getDanmakuList() const { return sorted_ ? &*sorted_ : nullptr; }
  bool isLoaded() const { return sorted_.has_value(); }
  size_t size() const { return sorted_ ? sorted_->size() : 0; }

 private:
  std::unordered_set<const ZunoDanmaku*> members_;
  std::optional<Danmakus> sorted_;
};
