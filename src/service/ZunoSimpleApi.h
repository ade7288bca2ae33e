#pragma once

#include <optional>
#include <string>

#include "request/ZunoApiV2Base.h"

// The generic signed request: the caller gives the method code, the full URL, the parameters,
// the result key, the mapping type and the result class instead of writing a class.
class ZunoSimpleApi : public ZunoApiV2Base {
 public:
  ZunoSimpleApi() = default;
  // initWithUrl:defaultKey:
  ZunoSimpleApi(std::string url, std::optional<std::string> defaultKey);

  std::string apiPath() const override { return apiPath_; }
  void setApiPath(std::string url) { apiPath_ = std::move(url); }
  const std::optional<std::string>& resultKey() const { return resultKey_; }
  void setResultKey(std::optional<std::string> key) { resultKey_ = std::move(key); }
  std::optional<std::string> defaultResultKey() const override { return resultKey_; }
  ZunoMappingType mapType() const { return mapType_; }
  void setMapType(ZunoMappingType type) { mapType_ = type; }
  ZunoMappingType mappingType() const override { return mapType_; }
  // No class until one is set: mapping then fails unless the request is in raw-bytes mode.
  const ZunoMappedClass& mapClass() const { return mapClass_; }
  void setMapClass(ZunoMappedClass mappedClass) { mapClass_ = std::move(mappedClass); }
  ZunoMappedClass mappedClass() const override { return mapClass_; }
  base::Value::Dictionary params() const override { return params_; }
  void setParams(base::Value::Dictionary params) { params_ = std::move(params); }
  ZunoRequestMethod requestMethod() const override { return requestMethod_; }
  void setRequestMethod(ZunoRequestMethod method) { requestMethod_ = method; }

 private:
  std::string apiPath_;
  std::optional<std::string> resultKey_;
  ZunoMappingType mapType_ = ZunoMappingType::Dictionary;
  ZunoMappedClass mapClass_;
  base::Value::Dictionary params_;
  // None until set: a request sent without a method fails as one with an unknown method.
  ZunoRequestMethod requestMethod_{};
};
