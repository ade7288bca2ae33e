/*
 * Connects the app to the Weibo share SDK, on the main thread only, through a lazily created
 * shared manager that resetManager() drops. handleOpenURL() makes that manager the SDK's delegate.
 * onShareResponse() stores the access token of share and authorisation answers before it tells the
 * delegate, so the delegate already sees the new token through sinaAccessToken().
 */
#include "share/ZunoWeiboApiManager.h"

#include "platform/base/SequenceChecker.h"
#include "uikit/ProgressHUD.h"

namespace {
std::shared_ptr<ZunoWeiboApiManager>& weiboManager() {
  static std::shared_ptr<ZunoWeiboApiManager> shared;
  return shared;
}
}  // namespace

std::shared_ptr<ZunoWeiboApiManager> ZunoWeiboApiManager::sharedManager() {
  BASE_DCHECK_MAIN_THREAD();
  if (!weiboManager())
    weiboManager() = std::make_shared<ZunoWeiboApiManager>();
  return weiboManager();
}

void ZunoWeiboApiManager::resetManager() {
  BASE_DCHECK_MAIN_THREAD();
  weiboManager().reset();
}

sdk::ShareSdk& ZunoWeiboApiManager::sdk() {
  static auto* sdk = new sdk::ShareSdk("Weibo");
  return *sdk;
}

bool ZunoWeiboApiManager::handleOpenURL(const std::string& url) {
  BASE_DCHECK_MAIN_THREAD();
  return sdk().handleOpenURL(url, sharedManager().get());
}

bool ZunoWeiboApiManager::isWeiboAvailable() {
  BASE_DCHECK_MAIN_THREAD();
  if (sdk().isAppInstalled())
    return true;
  ProgressHUD::showError("没有安装微博");
  return false;
}

void ZunoWeiboApiManager::onShareResponse(const sdk::ShareResponse& response) {
  BASE_DCHECK_MAIN_THREAD();
  switch (response.kind) {
    case sdk::ShareResponse::Kind::SendMessage:
      // The token is replaced even when no delegate is alive to hear of the answer.
      sinaAccessToken_ = response.accessToken;
      if (auto delegate = sinaDelegate())
        delegate->didReceiveSinaWeiboShareResponse(response);
      break;
    case sdk::ShareResponse::Kind::Authorize:
      sinaAccessToken_ = response.accessToken;
      if (auto delegate = sinaDelegate())
        delegate->didReceiveSinaAuthorizeResponse(response);
      break;
    // Other kinds leave both the stored token and the delegate untouched.
    default:
      break;
  }
}
