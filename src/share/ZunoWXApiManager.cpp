/*
 * Connects the app to the WeChat share SDK, on the main thread only. The shared manager sits in a
 * function-local shared_ptr: the first sharedManager() call creates it, and resetManager() drops
 * it. handleOpenURL() gives the SDK that manager as its delegate, so a handed-back URL ends in
 * onShareResponse(). That method sends the answer to the delegate method that matches its kind.
 */
#include "share/ZunoWXApiManager.h"

#include "platform/base/SequenceChecker.h"
#include "uikit/ProgressHUD.h"

namespace {
std::shared_ptr<ZunoWXApiManager>& wxManager() {
  static std::shared_ptr<ZunoWXApiManager> shared;
  return shared;
}
}  // namespace

std::shared_ptr<ZunoWXApiManager> ZunoWXApiManager::sharedManager() {
  BASE_DCHECK_MAIN_THREAD();
  if (!wxManager())
    wxManager() = std::make_shared<ZunoWXApiManager>();
  return wxManager();
}

void ZunoWXApiManager::resetManager() {
  BASE_DCHECK_MAIN_THREAD();
  wxManager().reset();
}

sdk::ShareSdk& ZunoWXApiManager::sdk() {
  // Allocated once and never deleted, so the same SDK object serves every call until the process
  // ends.
  static auto* sdk = new sdk::ShareSdk("WeChat");
  return *sdk;
}

bool ZunoWXApiManager::handleOpenURL(const std::string& url) {
  BASE_DCHECK_MAIN_THREAD();
  // Creates the shared manager if none exists yet, so a URL that arrives first still finds a
  // delegate.
  return sdk().handleOpenURL(url, sharedManager().get());
}

bool ZunoWXApiManager::isWeChatAvailable() {
  BASE_DCHECK_MAIN_THREAD();
  if (sdk().isAppInstalled())
    return true;
  ProgressHUD::showError("没有安装微信");
  return false;
}

void ZunoWXApiManager::onShareResponse(const sdk::ShareResponse& response) {
  BASE_DCHECK_MAIN_THREAD();
  auto delegate = wxDelegate();
  // With no live delegate, an answer of any kind is dropped.
  if (!delegate)
    return;
  switch (response.kind) {
    case sdk::ShareResponse::Kind::SendMessage:
      delegate->didReceiveWechatShareMessageResponse(response);
      break;
    case sdk::ShareResponse::Kind::Authorize:
      delegate->didReceiveWechatAuthResponse(response);
      break;
    case sdk::ShareResponse::Kind::GetMessageRequest:
      delegate->didReceiveWechatGetMessageRequest(response);
      break;
    case sdk::ShareResponse::Kind::ShowMessageRequest:
      delegate->didReceiveWechatShowMessageRequest(response);
      break;
    case sdk::ShareResponse::Kind::Unknown:
      break;
  }
}
