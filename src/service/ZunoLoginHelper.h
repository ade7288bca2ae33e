#pragma once

#include <memory>

#include "request/ZunoApiV2Base.h"
#include "service/ZunoLogin.h"
#include "service/ZunoNetAccessHelper.h"

// Runs a ZunoLogin after the network check (without a network: nothing is sent, the error block
// hears ZunoNetAccessHelper::noNetworkError(), and the answer is null). The options are those of
// the one-off requests; upload parts do not apply.
class ZunoLoginHelper {
 public:
  static std::shared_ptr<ZunoLogin> request(const ZunoNetRequestOptions& options,
                                            ZunoApiV2Base::CompletionHandler complete,
                                            ZunoApiV2Base::ErrorHandler error);
};
