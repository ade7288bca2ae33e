/*
 * Keeps one process-wide manager, created under gMutex, that holds the current splash component
 * and runs its updates one at a time. A request is posted to the serial ccQueue_ and joins
 * waiting_. startNext() starts the front request only when no other is under way. finishUpdate()
 * installs a successful result, posts the installed handler and then the request's blocks to the
 * main queue, and starts the next request. splash_ is read under mutex_ because
 * getSplashCoreComponent() may be called from any thread.
 */
#include "splash_component/ZunoCCManager.h"

#include "platform/base/QueueCheck.h"
#include "platform/base/WeakBind.h"

namespace {
base::CheckedMutex gMutex;
std::shared_ptr<ZunoCCManager> gShared GUARDED_BY(gMutex);
ZunoCCManager::InstalledBlock gInstalled GUARDED_BY(gMutex);
}  // namespace

ZunoCCManager& ZunoCCManager::shared() {
  std::lock_guard lock(gMutex);
  if (!gShared)
    gShared = std::make_shared<ZunoCCManager>();
  return *gShared;
}

void ZunoCCManager::resetSharedForTesting() {
  std::shared_ptr<ZunoCCManager> old;
  {
    std::lock_guard lock(gMutex);
    // The old manager is destroyed when old leaves scope, after gMutex is released.
    old = std::move(gShared);
  }
}

ZunoCCManager::ZunoCCManager()
    : ccQueue_(base::DispatchQueue::makeSerial("castnova.corecomponent")),
      splash_(std::make_shared<ZunoCoreComponentSplash>()) {
  // Runs synchronously, on whichever thread first calls shared().
  splash_->build();
}

std::shared_ptr<ZunoCoreComponentSplash> ZunoCCManager::getSplashCoreComponent() const {
  std::lock_guard lock(mutex_);
  return splash_;
}

void ZunoCCManager::setSplashInstalledHandler(InstalledBlock handler) {
  std::lock_guard lock(gMutex);
  gInstalled = std::move(handler);
}

void ZunoCCManager::updateSplashCoreComponent(SplashBlock block) {
  update({std::move(block), nullptr, nullptr});
}

void ZunoCCManager::updateCoreComponentWithHomeCallback(SplashBlock home,
                                                        std::function<void()> finish) {
  update({nullptr, std::move(home), std::move(finish)});
}

void ZunoCCManager::update(Update request) {
  base::postWeak(*ccQueue_, weak_from_this(),
                 [request = std::move(request)](ZunoCCManager& self) mutable {
                   self.waiting_.push_back(std::move(request));
                   self.startNext();
                 });
}

void ZunoCCManager::startNext() {
  BASE_DCHECK_ON_QUEUE(ccQueue_);
  if (updating_ || waiting_.empty())
    return;
  updating_ = true;
  Update request = std::move(waiting_.front());
  waiting_.pop_front();
  // A nullopt cacheData makes every attempt fetch from the network.
  getSplashCoreComponent()->updateAndRetryWithResponseIsSuccess(
      ccQueue_, std::nullopt,
      base::bindWeak(weak_from_this(),
                     [request = std::move(request)](
                         ZunoCCManager& self, std::shared_ptr<ZunoCoreComponent> result, bool ok,
                         ZunoErrorPtr error) { self.finishUpdate(request, result, ok, error); }));
}

void ZunoCCManager::finishUpdate(const Update& request,
                                 const std::shared_ptr<ZunoCoreComponent>& result,
                                 bool ok,
                                 const ZunoErrorPtr& error) {
  BASE_DCHECK_ON_QUEUE(ccQueue_);
  // A failure, or a result of another type, leaves splash_ as it was.
  auto fresh = std::dynamic_pointer_cast<ZunoCoreComponentSplash>(result);
  if (ok && fresh) {
    {
      std::lock_guard lock(mutex_);
      splash_ = fresh;
    }
    InstalledBlock installed;
    {
      std::lock_guard lock(gMutex);
      // The handler is copied under gMutex so that it runs without the lock held.
      installed = gInstalled;
    }
    if (installed)
      base::DispatchQueue::main()->async([installed, fresh] { installed(fresh); });
  }
  // After a failure this is still the old splash, which the blocks receive together with the
  // error.
  auto component = getSplashCoreComponent();
  base::DispatchQueue::main()->async([request, component, ok, error] {
    if (request.always)
      request.always(component, error);
    // onSuccess depends on ok alone. always runs first and finish last, all in one main-queue task
    // queued behind the installed handler.
    if (ok && request.onSuccess)
      request.onSuccess(component, error);
    if (request.finish)
      request.finish();
  });
  // updating_ is cleared only here, so the next waiting request starts after this one has
  // answered.
  updating_ = false;
  startNext();
}
