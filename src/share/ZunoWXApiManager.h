#pragma once

#include <memory>
#include <string>

#include "platform/sdk/ShareSdk.h"
#include "share/ZunoWXApiManagerDelegate.h"

// The glue between the app and the WeChat SDK: the installed check, and the SDK's delegate,
// which passes each answer the WeChat app hands back on to `wxDelegate` by kind (share and
// authorisation answers, get-message and show-message requests; other kinds are dropped).
//
// Main thread only. The shared instance is made on first use and lives until resetManager().
class ZunoWXApiManager : public sdk::ShareSdkDelegate,
                         public std::enable_shared_from_this<ZunoWXApiManager> {
 public:
  static std::shared_ptr<ZunoWXApiManager> sharedManager();
  static void resetManager();

  // The WeChat SDK of the process (registered at start-up).
  static sdk::ShareSdk& sdk();
  // Offers a handed-back URL to the WeChat SDK with the shared manager as its delegate.
  static bool handleOpenURL(const std::string& url);

  // True when the WeChat app is installed; otherwise shows "没有安装微信" and answers false.
  static bool isWeChatAvailable();

  std::shared_ptr<ZunoWXApiManagerDelegate> wxDelegate() const { return wxDelegate_.lock(); }
  void setWxDelegate(std::weak_ptr<ZunoWXApiManagerDelegate> delegate) {
    wxDelegate_ = std::move(delegate);
  }

  // sdk::ShareSdkDelegate
  void onShareResponse(const sdk::ShareResponse& response) override;

 private:
  std::weak_ptr<ZunoWXApiManagerDelegate> wxDelegate_;
};
