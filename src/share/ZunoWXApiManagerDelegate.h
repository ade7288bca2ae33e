#pragma once

#include "platform/sdk/ShareSdk.h"

// Told of what the WeChat app hands back, sorted by kind. Every method is optional.
class ZunoWXApiManagerDelegate {
 public:
  virtual ~ZunoWXApiManagerDelegate() = default;
  virtual void didReceiveWechatGetMessageRequest(const sdk::ShareResponse& /*request*/) {}
  virtual void didReceiveWechatShowMessageRequest(const sdk::ShareResponse& /*request*/) {}
  virtual void didReceiveWechatAuthResponse(const sdk::ShareResponse& /*response*/) {}
  virtual void didReceiveWechatShareMessageResponse(const sdk::ShareResponse& /*response*/) {}
};
