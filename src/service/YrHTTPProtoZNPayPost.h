#pragma once

#include "service/YrHTTPProtoZNAuthPost.h"

// The payment site's signed POST: the same request as YrHTTPProtoZNAuthPost.
class YrHTTPProtoZNPayPost : public YrHTTPProtoZNAuthPost {
 public:
  using YrHTTPProtoZNAuthPost::YrHTTPProtoZNAuthPost;
};
