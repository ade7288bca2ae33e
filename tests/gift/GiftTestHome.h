#pragma once

#include <filesystem>

#include "gift/ZunoLiveGiftManager.h"
#include "platform/base/Clock.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ZunoWebImage.h"

// The test environment with the UI reset, the manual clock and an empty gift catalogue and
// picture memory: what the gift views' tests start from.
class GiftTestHome {
 public:
  GiftTestHome() : env_(options()) { resetGifts(); }
  ~GiftTestHome() { resetGifts(); }
  GiftTestHome(const GiftTestHome&) = delete;
  GiftTestHome& operator=(const GiftTestHome&) = delete;

  const std::filesystem::path& path() const { return env_.path(); }
  base::ScopedManualClock clock;

 private:
  static ZunoTestEnvironment::Options options() {
    ZunoTestEnvironment::Options o;
    o.ui = ZunoTestEnvironment::Options::Ui::Reset;
    return o;
  }
  static void resetGifts() {
    ZunoLiveGiftManager::sharedGiftManager().resetForTesting();
    ZunoWebImage::clearMemory();
  }

  ZunoTestEnvironment env_;
};
