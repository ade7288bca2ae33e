#include "platform/sdk/ShareSdk.h"

namespace sdk {

ShareSdk::ShareSdk(std::string name) : name_(std::move(name)) {}

bool ShareSdk::registerApp(const std::string& appId) {
  std::lock_guard lock(mutex_);
  if (appId.empty())
    return false;
  appId_ = appId;
  registered_ = true;
  return true;
}

bool ShareSdk::isRegistered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

std::string ShareSdk::appId() const {
  std::lock_guard lock(mutex_);
  return appId_;
}

std::shared_ptr<ShareAppBackend> ShareSdk::backend() const {
  std::lock_guard lock(mutex_);
  if (!backend_) {
    static auto notInstalled = std::make_shared<ShareAppBackend>();
    return notInstalled;
  }
  return backend_;
}

bool ShareSdk::isAppInstalled() const {
  return backend()->isInstalled();
}

bool ShareSdk::send(const base::Value& message) {
  auto app = backend();
  if (!isRegistered() || !app->isInstalled())
    return false;
  return app->send(message);
}

bool ShareSdk::handleOpenURL(const std::string& url) {
  return backend()->handleOpenURL(url);
}

void ShareSdk::setBackend(std::shared_ptr<ShareAppBackend> backend) {
  std::lock_guard lock(mutex_);
  backend_ = std::move(backend);
}

bool RecordingShareApp::send(const base::Value& message) {
  std::lock_guard lock(mutex_);
  sent_.push_back(message);
  return true;
}

bool RecordingShareApp::handleOpenURL(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (prefix_.empty() || url.rfind(prefix_, 0) != 0)
    return false;
  urls_.push_back(url);
  return true;
}

std::vector<base::Value> RecordingShareApp::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::vector<std::string> RecordingShareApp::urls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

}  // namespace sdk
