#include "splash_component/ZunoCCManager.h"

namespace {
base::CheckedMutex gMutex;
std::unique_ptr<ZunoCCManager> gShared GUARDED_BY(gMutex);
ZunoCCManager::InstalledBlock gInstalled GUARDED_BY(gMutex);
}  // namespace

ZunoCCManager& ZunoCCManager::shared() {
  std::lock_guard lock(gMutex);
  if (!gShared)
    gShared = std::make_unique<ZunoCCManager>();
  return *gShared;
}

void ZunoCCManager::resetSharedForTesting() {
  std::lock_guard lock(gMutex);
  gShared.reset();
}

ZunoCCManager::ZunoCCManager()
    : ccQueue_(base::DispatchQueue::makeSerial("castnova.corecomponent")),
      splash_(std::make_shared<ZunoCoreComponentSplash>()) {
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
  update(std::move(block), nullptr, nullptr);
}

void ZunoCCManager::updateCoreComponentWithHomeCallback(SplashBlock home,
                                                        std::function<void()> finish) {
  update(nullptr, std::move(home), std::move(finish));
}

void ZunoCCManager::update(SplashBlock always,
                           SplashBlock onSuccess,
                           std::function<void()> finish) {
  ccQueue_->async([this, always, onSuccess, finish] {
    auto current = getSplashCoreComponent();
    bool ok = false;
    ZunoErrorPtr error;
    auto result = current->updateAndRetryWithResponseIsSuccess(&ok, &error, std::nullopt);
    auto fresh = std::dynamic_pointer_cast<ZunoCoreComponentSplash>(result);
    if (ok && fresh) {
      {
        std::lock_guard lock(mutex_);
        splash_ = fresh;
      }
      InstalledBlock installed;
      {
        std::lock_guard lock(gMutex);
        installed = gInstalled;
      }
      if (installed)
        base::DispatchQueue::main()->async([installed, fresh] { installed(fresh); });
    }
    auto component = getSplashCoreComponent();
    base::DispatchQueue::main()->async([=] {
      if (always)
        always(component, error);
      if (ok && onSuccess)
        onSuccess(component, error);
      if (finish)
        finish();
    });
  });
}
