#pragma once

#include "service/YrHTTPProtoZNAuthGet.h"

// The payment site's signed GET: the same request as YrHTTPProtoZNAuthGet.
class YrHTTPProtoZNPayGet : public YrHTTPProtoZNAuthGet {
 public:
  using YrHTTPProtoZNAuthGet::YrHTTPProtoZNAuthGet;
};
