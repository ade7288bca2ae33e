#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Value.h"

namespace sdk {

// What a share app says back when it hands a URL to the application: the answer to a message
// it was sent, an authorisation, or a request of its own.
struct ShareResponse {
  enum class Kind { SendMessage, Authorize, GetMessageRequest, ShowMessageRequest, Unknown };
  Kind kind = Kind::Unknown;
  // The code read from a hand-back URL that carries none, or one that is not a number: it is
  // no app's success.
  static constexpr int kNoCode = std::numeric_limits<int>::min();

  // The app's result code (0 success; the meaning of the others is the app's own).
  int code = 0;
  // The access token the answer carried, if any.
  std::optional<std::string> accessToken;

  // The hand-back URL of an answer, `scheme` "://response?kind=...&code=...[&token=...]", and
  // the answer read back from such a URL (Unknown kind for anything else; kNoCode when the code
  // is missing or unreadable).
  static std::string toURL(const std::string& scheme, const ShareResponse& response);
  static ShareResponse fromURL(const std::string& url);
};

// Told of each answer that a share app hands back through ShareSdk::handleOpenURL.
class ShareSdkDelegate {
 public:
  virtual ~ShareSdkDelegate() = default;
  virtual void onShareResponse(const ShareResponse& /*response*/) {}
};

// What a share app would do with what it is handed. The default one stands for an app that is
// not installed on this machine; tests install fakes that say they are and record the messages.
class ShareAppBackend {
 public:
  virtual ~ShareAppBackend() = default;
  virtual bool isInstalled() const { return false; }
  // A message handed to the app; answers the send's result code (ShareSdk::kSent and so on).
  virtual int send(const base::Value& message);
  // A URL the app handed back; answers whether it belongs to this app.
  virtual bool handleOpenURL(const std::string& /*url*/) { return false; }
};

// The client side of one share app's SDK: registration with an application id, the installed
// check, sending, and the URL hand-back. The app names its SDKs; this layer knows none.
//
// Thread-safe; delegates are called on the thread that hands the URL back.
class ShareSdk {
 public:
  // Result codes of send(), as the share apps' SDKs number them.
  static constexpr int kSent = 0;
  static constexpr int kSendFailed = -1;
  static constexpr int kAppNotInstalled = 1;
  static constexpr int kAppNotRegistered = 6;

  explicit ShareSdk(std::string name);

  const std::string& name() const { return name_; }
  bool registerApp(const std::string& appId);
  bool isRegistered() const;
  std::string appId() const;

  bool isAppInstalled() const;
  // kAppNotInstalled or kAppNotRegistered before the app sees the message; else the app's code.
  int send(const base::Value& message);
  // Answers whether the URL belongs to this SDK's app; when it does and a delegate is given,
  // the answer the URL carries goes to it.
  bool handleOpenURL(const std::string& url, ShareSdkDelegate* delegate = nullptr);

  // Null puts the not-installed backend back.
  void setBackend(std::shared_ptr<ShareAppBackend> backend);

 private:
  std::shared_ptr<ShareAppBackend> backend() const;

  std::string name_;
  mutable base::CheckedMutex mutex_;
  std::string appId_ GUARDED_BY(mutex_);
  bool registered_ GUARDED_BY(mutex_) = false;
  std::shared_ptr<ShareAppBackend> backend_ GUARDED_BY(mutex_);
};

// A fake installed app for tests: takes every message (answering a chosen result code) and the
// URLs with its prefix, and makes the hand-back URLs of its answers.
class RecordingShareApp : public ShareAppBackend {
 public:
  explicit RecordingShareApp(std::string urlPrefix = {}) : prefix_(std::move(urlPrefix)) {}
  bool isInstalled() const override { return true; }
  int send(const base::Value& message) override;
  bool handleOpenURL(const std::string& url) override;
  std::vector<base::Value> sent() const;
  std::vector<std::string> urls() const;

  // The code the next sends answer (kSent unless set).
  void setSendResult(int code);
  // The URL this app hands back with an answer.
  std::string answerURL(ShareResponse::Kind kind,
                        int code,
                        std::optional<std::string> accessToken = std::nullopt) const;

 private:
  std::string prefix_;
  mutable base::CheckedMutex mutex_;
  int sendResult_ GUARDED_BY(mutex_) = ShareSdk::kSent;
  std::vector<base::Value> sent_ GUARDED_BY(mutex_);
  std::vector<std::string> urls_ GUARDED_BY(mutex_);
};

}  // namespace sdk
