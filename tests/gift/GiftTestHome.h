#pragma once

#include "gift/ZunoLiveGiftManager.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "model/ZunoLiveConfig.h"
#include "tests/support/TestSupport.h"
#include "uikit/ZunoWebImage.h"

// A fresh app home with its settings, the manual clock and an empty gift catalogue: what the
// gift views' tests start from.
class GiftTestHome {
 public:
  GiftTestHome() {
    base::AppFolders::setHome(home_.path());
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoLiveConfig::resetSharedForTesting();
    ui::Screen::main().reset();
    ZunoLiveGiftManager::sharedGiftManager().resetForTesting();
    ZunoWebImage::clearMemory();
  }
  ~GiftTestHome() {
    ZunoLiveGiftManager::sharedGiftManager().resetForTesting();
    ZunoWebImage::clearMemory();
    ZunoLiveConfig::resetSharedForTesting();
    base::UserDefaults::resetSharedInstancesForTesting(false);
    base::AppFolders::setHome({});
  }
  GiftTestHome(const GiftTestHome&) = delete;
  GiftTestHome& operator=(const GiftTestHome&) = delete;

  const std::filesystem::path& path() const { return home_.path(); }
  base::ScopedManualClock clock;

 private:
  testsupport::TempDir home_;
};
