#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/ShareSdk.h"

// The glue between the app and the QQ SDK: the installed check, the SDK's authorisation object
// (made on first use with the QQ application id, which registers the app with the SDK), and the
// alert for each failed send. What a QQ or QZone share does inside the QQ app is not reported
// back, so the SDK's answers are taken and dropped.
//
// Main thread only. The shared instance is made on first use and lives until resetManager().
class ZunoQQApiManager : public sdk::ShareSdkDelegate,
                         public std::enable_shared_from_this<ZunoQQApiManager> {
 public:
  // Build configuration: the QQ application id (ten decimal digits).
  static constexpr const char* kQQAppId = "1105328741";

  // The SDK's authorisation object: the application id and who hears the SDK's answers.
  struct OAuth {
    std::string appId;
    std::weak_ptr<sdk::ShareSdkDelegate> delegate;
  };

  static std::shared_ptr<ZunoQQApiManager> sharedManager();
  static void resetManager();

  // The QQ SDK of the process.
  static sdk::ShareSdk& sdk();
  // Offers a handed-back URL to the QQ SDK with the shared manager as its delegate.
  static bool handleOpenURL(const std::string& url);

  // True when the QQ app is installed; otherwise shows "没有安装腾讯QQ" and answers false.
  static bool isQQAvailable();

  std::shared_ptr<OAuth> oauth();

  // The text of the alert for a send's result code; none for success and unknown codes.
  static std::optional<std::string> sendResultText(int32_t code);
  // Shows that text as an alert titled "Error" with the one button "取消".
  void handleSendResult(int32_t code);

  // sdk::ShareSdkDelegate: answers of the QQ app are not used.
  void onShareResponse(const sdk::ShareResponse& /*response*/) override {}

 private:
  std::shared_ptr<OAuth> oauth_;
};
