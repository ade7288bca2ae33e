#pragma once

#include <map>
#include <string>

#include "service/ZunoSimpleApi.h"

// The multipart upload: with customReq set it sends a multipart/form-data POST to
// "<url>?access_key=..&appkey=..&sign=.." (signed over those two values only), one form-data
// part per entry of bodyParams; the reply goes through the usual envelope check and mapping.
// Without customReq it is a plain ZunoSimpleApi.
class ZunoUploadSimpleApi : public ZunoSimpleApi {
 public:
  using ZunoSimpleApi::ZunoSimpleApi;

  bool customReq() const { return customReq_; }
  void setCustomReq(bool custom) { customReq_ = custom; }
  // Part name -> the part's bytes.
  const std::map<std::string, std::string>& bodyParams() const { return bodyParams_; }
  void setBodyParams(std::map<std::string, std::string> parts) { bodyParams_ = std::move(parts); }

  std::optional<net::HttpRequest> customeRequest() override;

 private:
  bool customReq_ = false;
  std::map<std::string, std::string> bodyParams_;
};
