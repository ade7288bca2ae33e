#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/ShareSdk.h"
#include "share/WeiboApiMangagerDelegate.h"

// The glue between the app and the Weibo SDK: the installed check, the last access token a
// Weibo answer carried (sent with the next share), and the SDK's delegate, which stores each
// answer's token first and then tells `sinaDelegate` of share and authorisation answers.
// Requests from the Weibo app are dropped.
//
// Main thread only. The shared instance is made on first use and lives until resetManager().
class ZunoWeiboApiManager : public sdk::ShareSdkDelegate,
                            public std::enable_shared_from_this<ZunoWeiboApiManager> {
 public:
  static std::shared_ptr<ZunoWeiboApiManager> sharedManager();
  static void resetManager();

  // The Weibo SDK of the process (registered at start-up).
  static sdk::ShareSdk& sdk();
  // Offers a handed-back URL to the Weibo SDK with the shared manager as its delegate.
  static bool handleOpenURL(const std::string& url);

  // True when the Weibo app is installed; otherwise shows "没有安装微博" and answers false.
  static bool isWeiboAvailable();

  const std::optional<std::string>& sinaAccessToken() const { return sinaAccessToken_; }
  void setSinaAccessToken(std::optional<std::string> token) { sinaAccessToken_ = std::move(token); }
  std::shared_ptr<WeiboApiMangagerDelegate> sinaDelegate() const { return sinaDelegate_.lock(); }
  void setSinaDelegate(std::weak_ptr<WeiboApiMangagerDelegate> delegate) {
    sinaDelegate_ = std::move(delegate);
  }

  // sdk::ShareSdkDelegate
  void onShareResponse(const sdk::ShareResponse& response) override;

 private:
  std::optional<std::string> sinaAccessToken_;
  std::weak_ptr<WeiboApiMangagerDelegate> sinaDelegate_;
};
