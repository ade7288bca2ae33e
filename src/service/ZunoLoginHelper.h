#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ZunoApiV2/Base/ZunoApiV2Base.h"
#include "service/ZunoLogin.h"

// Runs a ZunoLogin after the network check (without a network: nothing is sent, no block runs,
// and the answer is null).
class ZunoLoginHelper {
 public:
  static std::shared_ptr<ZunoLogin> requestWithMethod(int method,
                                                      const std::string& url,
                                                      const base::Value::Dictionary& params,
                                                      bool async,
                                                      const std::optional<std::string>& resultKey,
                                                      int resultType,
                                                      const ZunoMappedClass& resultClass,
                                                      ZunoApiV2Base::CompletionHandler complete,
                                                      ZunoApiV2Base::ErrorHandler error);
};
