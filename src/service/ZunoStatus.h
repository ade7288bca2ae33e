#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/ZunoError.h"

// The outcome of a synchronous passport call. errorType: 0 success; 1 no HTTP reply; 2 an HTTP
// status other than 200 (httpCode); 3 a non-zero server code (apiCode) or a body that is not JSON
// (apiCode -9999). allmsg is the text to show for a failure, absent on success.
class ZunoStatus {
 public:
  int32_t errorType = 0;
  ZunoErrorPtr err;  // not set by any call
  int64_t httpCode = 0;
  int64_t apiCode = 0;
  std::optional<std::string> allmsg;
};
