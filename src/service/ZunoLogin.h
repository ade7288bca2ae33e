#pragma once

#include <optional>
#include <string>

#include "ZunoApiV2/Base/ZunoApiV2Base.h"

// The login request: a signed request whose hooks are plain properties, and whose run differs
// from the base's in two ways: no error carries "m_msg", and a reply the envelope check refuses
// reaches the error block together with the whole reply wrapped (as the result argument), so
// the login screen can read the server's code and message itself (-105 asks for a captcha).
class ZunoLogin : public ZunoApiV2Base {
 public:
  ZunoLogin() = default;
  // initWithUrl:defaultKey:
  ZunoLogin(std::string url, std::optional<std::string> defaultKey);

  std::string apiPath() const override { return apiPath_; }
  void setApiPath(std::string url) { apiPath_ = std::move(url); }
  const std::optional<std::string>& resultKey() const { return resultKey_; }
  void setResultKey(std::optional<std::string> key) { resultKey_ = std::move(key); }
  std::optional<std::string> defaultResultKey() const override { return resultKey_; }
  int mapType() const { return mapType_; }
  void setMapType(int type) { mapType_ = type; }
  int mappingType() const override { return mapType_; }
  const ZunoMappedClass& mapClass() const { return mapClass_; }
  void setMapClass(ZunoMappedClass mappedClass) { mapClass_ = std::move(mappedClass); }
  ZunoMappedClass mappedClass() const override { return mapClass_; }
  base::Value::Dictionary params() const override { return params_; }
  void setParams(base::Value::Dictionary params) { params_ = std::move(params); }
  int requestMethod() const override { return requestMethod_; }
  void setRequestMethod(int method) { requestMethod_ = method; }
  // Login replies are never cached.
  bool responseAbleToCache() const override { return false; }

  void main() override;

 private:
  std::string apiPath_;
  std::optional<std::string> resultKey_;
  int mapType_ = kZunoMappingDictionary;
  ZunoMappedClass mapClass_;
  base::Value::Dictionary params_;
  int requestMethod_ = kZunoRequestGet;
};
