/*
 * Holds the process-wide gift catalogue and ignore list, each absent until set; the lookups walk
 * them in order, take the first match and skip null entries.
 */
#include "gift/ZunoLiveGiftManager.h"

#include <string>
#include <utility>

#include "platform/base/SequenceChecker.h"
#include "uikit/ZunoWebImage.h"

ZunoLiveGiftManager& ZunoLiveGiftManager::sharedGiftManager() {
  // Allocated once and never deleted, so the instance stays valid until program exit.
  static ZunoLiveGiftManager* shared = new ZunoLiveGiftManager();
  return *shared;
}

void ZunoLiveGiftManager::setGiftArray(std::optional<GiftArray> gifts) {
  BASE_DCHECK_MAIN_THREAD();
  giftArray_ = std::move(gifts);
}

void ZunoLiveGiftManager::setIgnoreGiftArrar(std::optional<IgnoreGiftArray> ignored) {
  BASE_DCHECK_MAIN_THREAD();
  ignoreGiftArrar_ = std::move(ignored);
}

void ZunoLiveGiftManager::downloadAllGiftImage() {
  BASE_DCHECK_MAIN_THREAD();
  if (!giftArray_)
    return;
  for (const auto& gift : *giftArray_) {
    if (gift)
      ZunoWebImage::downloadImage(gift->img, ZunoWebImage::RetryFailed | ZunoWebImage::LowPriority);
  }
}

gfx::ImagePtr ZunoLiveGiftManager::giftImageWithId(int64_t giftId) const {
  BASE_DCHECK_MAIN_THREAD();
  std::string url;
  if (giftArray_) {
    for (const auto& gift : *giftArray_) {
      if (gift && gift->gift_id == giftId) {
        url = gift->img;
        break;
      }
    }
  }
  return ZunoWebImage::cachedImageForUrlStr(url);
}

bool ZunoLiveGiftManager::ignoreGiftWithId(int64_t giftId, int64_t num) const {
  BASE_DCHECK_MAIN_THREAD();
  if (!ignoreGiftArrar_)
    return false;
  for (const auto& entry : *ignoreGiftArrar_) {
    // Strictly above: an entry with count 10 ignores a send of 5 but not a send of 10.
    if (entry && entry->gift_id == giftId && entry->num > num)
      return true;
  }
  return false;
}

void ZunoLiveGiftManager::cleanAllGiftImage() {
  BASE_DCHECK_MAIN_THREAD();
  if (giftArray_)
    giftArray_->clear();
}

void ZunoLiveGiftManager::resetForTesting() {
  // Runs without the main-thread check the other members make.
  giftArray_.reset();
  ignoreGiftArrar_.reset();
}
