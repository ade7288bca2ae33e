/*
 * Keeps the shared QQ manager in a function-local slot and offers handed-back URLs to the QQ SDK
 * with that manager as delegate. The SDK authorisation object is made lazily, and making it
 * registers the app with the SDK. Failed send codes become an alert shown over the topmost screen.
 */
#include "share/ZunoQQApiManager.h"

#include <map>

#include "platform/base/SequenceChecker.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "uikit/ProgressHUD.h"

namespace {

// A function-local static, so resetManager() can empty this slot and the next sharedManager() call
// refills it.
std::shared_ptr<ZunoQQApiManager>& qqManager() {
  static std::shared_ptr<ZunoQQApiManager> shared;
  return shared;
}

// The controller on top of the key window, which presents the alert.
std::shared_ptr<ui::ViewController> topController() {
  auto window = ui::Application::shared().keyWindow();
  auto top = window ? window->rootViewController() : nullptr;
  // Walks up the presented controllers so the alert appears in front. With no key window or root,
  // nothing is returned.
  while (top && top->presentedViewController())
    top = top->presentedViewController();
  return top;
}

}  // namespace

std::shared_ptr<ZunoQQApiManager> ZunoQQApiManager::sharedManager() {
  BASE_DCHECK_MAIN_THREAD();
  if (!qqManager())
    qqManager() = std::make_shared<ZunoQQApiManager>();
  return qqManager();
}

void ZunoQQApiManager::resetManager() {
  BASE_DCHECK_MAIN_THREAD();
  qqManager().reset();
}

sdk::ShareSdk& ZunoQQApiManager::sdk() {
  // Allocated once and never deleted, so the SDK object outlives resetManager() and static
  // destruction.
  static auto* sdk = new sdk::ShareSdk("QQ");
  return *sdk;
}

bool ZunoQQApiManager::handleOpenURL(const std::string& url) {
  BASE_DCHECK_MAIN_THREAD();
  // Fetching the shared manager here recreates it after a reset, so the SDK always gets a
  // delegate.
  return sdk().handleOpenURL(url, sharedManager().get());
}

bool ZunoQQApiManager::isQQAvailable() {
  BASE_DCHECK_MAIN_THREAD();
  if (sdk().isAppInstalled())
    return true;
  ProgressHUD::showError("没有安装腾讯QQ");
  return false;
}

std::shared_ptr<ZunoQQApiManager::OAuth> ZunoQQApiManager::oauth() {
  BASE_DCHECK_MAIN_THREAD();
  if (!oauth_) {
    // weak_from_this() is non-empty because sharedManager() creates this object with make_shared.
    // Registration happens only on this first creation.
    oauth_ = std::make_shared<OAuth>(OAuth{kQQAppId, weak_from_this()});
    sdk().registerApp(oauth_->appId);
  }
  return oauth_;
}

std::optional<std::string> ZunoQQApiManager::sendResultText(int32_t code) {
  // Codes 3, 4 and 5 share one text. Success and any unlisted code give no text.
  static const std::map<int32_t, std::string> texts = {
      {-1, "发送失败"},     {1, "未安装手Q"},
      {2, "API接口不支持"}, {3, "发送参数错误"},
      {4, "发送参数错误"},  {5, "发送参数错误"},
      {6, "App未注册"},     {10002, "当前QQ版本太低，需要更新"},
  };
  auto found = texts.find(code);
  if (found == texts.end())
    return std::nullopt;
  return found->second;
}

void ZunoQQApiManager::handleSendResult(int32_t code) {
  BASE_DCHECK_MAIN_THREAD();
  auto text = sendResultText(code);
  if (!text)
    return;
  auto alert = ui::AlertController::make("Error", *text, ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel, nullptr));
  // If there is no controller to present on, the alert is dropped.
  if (auto top = topController())
    top->presentViewController(alert, true);
}
