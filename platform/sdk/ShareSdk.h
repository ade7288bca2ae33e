#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Value.h"

namespace sdk {

// What a share app would do with what it is handed. The default one stands for an app that is
// not installed on this machine; tests install fakes that say they are and record the messages.
class ShareAppBackend {
 public:
  virtual ~ShareAppBackend() = default;
  virtual bool isInstalled() const { return false; }
  // A message handed to the app; answers whether the app took it.
  virtual bool send(const base::Value& message) {
    (void)message;
    return false;
  }
  // A URL the app handed back; answers whether it belongs to this app.
  virtual bool handleOpenURL(const std::string& url) {
    (void)url;
    return false;
  }
};

// The client side of one share app's SDK: registration with an application id, the installed
// check, sending, and the URL hand-back. The app names its SDKs; this layer knows none.
class ShareSdk {
 public:
  explicit ShareSdk(std::string name);

  const std::string& name() const { return name_; }
  bool registerApp(const std::string& appId);
  bool isRegistered() const;
  std::string appId() const;

  bool isAppInstalled() const;
  // False when the app is not installed or not registered.
  bool send(const base::Value& message);
  bool handleOpenURL(const std::string& url);

  // Null puts the not-installed backend back.
  void setBackend(std::shared_ptr<ShareAppBackend> backend);

 private:
  std::shared_ptr<ShareAppBackend> backend() const;

  std::string name_;
  mutable std::mutex mutex_;
  std::string appId_;
  bool registered_ = false;
  std::shared_ptr<ShareAppBackend> backend_;
};

// A fake installed app for tests: takes every message and the URLs with its prefix.
class RecordingShareApp : public ShareAppBackend {
 public:
  explicit RecordingShareApp(std::string urlPrefix = {}) : prefix_(std::move(urlPrefix)) {}
  bool isInstalled() const override { return true; }
  bool send(const base::Value& message) override;
  bool handleOpenURL(const std::string& url) override;
  std::vector<base::Value> sent() const;
  std::vector<std::string> urls() const;

 private:
  std::string prefix_;
  mutable std::mutex mutex_;
  std::vector<base::Value> sent_;
  std::vector<std::string> urls_;
};

}  // namespace sdk
