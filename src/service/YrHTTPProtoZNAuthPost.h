#pragma once

#include <string>

#include "service/YrHTTPProtoPost.h"

// A signed POST: the form body is the parameters sorted and encoded as the signed GET does, then
// "sign=" and the same signature; a multipart body is not signed.
class YrHTTPProtoZNAuthPost : public YrHTTPProtoPost {
 public:
  using YrHTTPProtoPost::YrHTTPProtoPost;

  std::string createSign() const;
  std::string formBody() const override;
};
