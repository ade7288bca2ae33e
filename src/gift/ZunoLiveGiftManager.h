#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/ZunoLiveGift.h"
#include "model/ZunoLiveIgnoreGift.h"
#include "platform/gfx/Image.h"

// The room's gift catalogue and its ignore list, shared by the whole process. The room's tab
// panel sets both after its first load of the room model and starts the catalogue's picture
// downloads; the interaction list then takes a gift's picture from the image caches by gift id,
// synchronously, and asks whether a gift in a count is ignored.
//
// Main thread only. The lists stay absent until a tab panel sets them; a new broadcast replaces
// those of the previous one.
class ZunoLiveGiftManager {
 public:
  using GiftArray = std::vector<std::shared_ptr<ZunoLiveGift>>;
  using IgnoreGiftArray = std::vector<std::shared_ptr<ZunoLiveIgnoreGift>>;

  static ZunoLiveGiftManager& sharedGiftManager();

  const std::optional<GiftArray>& giftArray() const { return giftArray_; }
  void setGiftArray(std::optional<GiftArray> gifts);
  const std::optional<IgnoreGiftArray>& ignoreGiftArrar() const { return ignoreGiftArrar_; }
  void setIgnoreGiftArrar(std::optional<IgnoreGiftArray> ignored);

  // Starts a download (retrying URLs that failed before) of every catalogue gift's picture into
  // the image caches. Failures are silent: the picture is then simply not cached.
  void downloadAllGiftImage();
  // The cached picture of the first catalogue gift with that id; null when there is no such
  // gift or its picture is not cached (no download is started).
  gfx::ImagePtr giftImageWithId(int64_t giftId) const;
  // True when the first ignore entry for the id whose count is above `num` exists: sends below
  // an entry's count are ignored, sends of that count or more are not.
  bool ignoreGiftWithId(int64_t giftId, int64_t num) const;
  // Empties the catalogue.
  void cleanAllGiftImage();

  // Puts the manager back to its first state (tests).
  void resetForTesting();

 private:
  ZunoLiveGiftManager() = default;

  std::optional<GiftArray> giftArray_;
  std::optional<IgnoreGiftArray> ignoreGiftArrar_;
};
