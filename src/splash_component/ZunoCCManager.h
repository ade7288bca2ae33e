#pragma once

#include <functional>
#include <memory>

#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"
#include "splash_component/ZunoCoreComponentSplash.h"

// Owns the remotely updated components; the splash is the one. Made once, building the splash
// from the installed files on the caller's thread.
class ZunoCCManager {
 public:
  using SplashBlock = std::function<void(std::shared_ptr<ZunoCoreComponentSplash>, ZunoErrorPtr)>;
  using InstalledBlock = std::function<void(const std::shared_ptr<ZunoCoreComponentSplash>&)>;

  static ZunoCCManager& shared();
  // Tests: forget the shared manager.
  static void resetSharedForTesting();
  // Called on the main queue with each splash an update installs, before the update's own
  // blocks; the app shell rewrites its splash record with it. Process-wide (it outlives the
  // shared manager), set once at start-up.
  static void setSplashInstalledHandler(InstalledBlock handler);

  std::shared_ptr<ZunoCoreComponentSplash> getSplashCoreComponent() const;
  // Network update on the manager's serial queue; `block` runs on the main queue either way.
  void updateSplashCoreComponent(SplashBlock block);
  // `home` on the main queue only after a success, `finish` on the main queue always.
  void updateCoreComponentWithHomeCallback(SplashBlock home, std::function<void()> finish);

  ZunoCCManager();

 private:
  void update(SplashBlock always, SplashBlock onSuccess, std::function<void()> finish);

  std::shared_ptr<base::DispatchQueue> ccQueue_;
  mutable base::CheckedMutex mutex_;
  std::shared_ptr<ZunoCoreComponentSplash> splash_ GUARDED_BY(mutex_);
};
