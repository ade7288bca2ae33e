#pragma once

#include "platform/sdk/ShareSdk.h"

// Told of the Weibo app's answers to a share and to an authorisation. Both are optional.
class WeiboApiMangagerDelegate {
 public:
  virtual ~WeiboApiMangagerDelegate() = default;
  virtual void didReceiveSinaWeiboShareResponse(const sdk::ShareResponse& /*response*/) {}
  virtual void didReceiveSinaAuthorizeResponse(const sdk::ShareResponse& /*response*/) {}
};
