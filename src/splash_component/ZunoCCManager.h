#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"
#include "splash_component/ZunoCoreComponentSplash.h"

// Owns the remotely updated components; the splash is the one. Made once, building the splash
// from the installed files on the caller's thread. Updates run one at a time on the manager's
// serial queue; work queued there (an update, a retry's answer) holds the manager weakly and
// is dropped once the manager is gone.
class ZunoCCManager : public std::enable_shared_from_this<ZunoCCManager> {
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
  // Network update on the manager's serial queue (after any update already under way);
  // `block` runs on the main queue either way.
  void updateSplashCoreComponent(SplashBlock block);
  // `home` on the main queue only after a success, `finish` on the main queue always.
  void updateCoreComponentWithHomeCallback(SplashBlock home, std::function<void()> finish);

  ZunoCCManager();

 private:
  struct Update {
    SplashBlock always;
    SplashBlock onSuccess;
    std::function<void()> finish;
  };
  void update(Update request);
  // On ccQueue_: starts the first waiting update unless one is under way.
  void startNext();
  // On ccQueue_: an update's last attempt answered.
  void finishUpdate(const Update& request,
                    const std::shared_ptr<ZunoCoreComponent>& result,
                    bool ok,
                    const ZunoErrorPtr& error);

  std::shared_ptr<base::DispatchQueue> ccQueue_;
  // Updates asked for while one is under way (waiting for its retry), in order; and whether
  // one is. Touched on ccQueue_ only.
  std::deque<Update> waiting_;
  bool updating_ = false;
  mutable base::CheckedMutex mutex_;
  std::shared_ptr<ZunoCoreComponentSplash> splash_ GUARDED_BY(mutex_);
};
