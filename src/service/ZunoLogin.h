#pragma once

#include <optional>
#include <string>

#include "service/ZunoSimpleApi.h"

// The login request: a generic signed request (URL, result key, mapping type and class,
// parameters and method code as properties) whose failures are handed on differently from the
// base's (its deliverFailure step): a reply the envelope check refuses reaches the error block
// together with the whole reply wrapped (as the second argument), so the login screen can read
// the server's code and message itself (-105 asks for a captcha).
class ZunoLogin : public ZunoSimpleApi {
 public:
  using ZunoSimpleApi::ZunoSimpleApi;

  // Login replies are never cached.
  bool responseAbleToCache() const override { return false; }

 protected:
  // A refused reply goes along wrapped instead of a cached result.
  void deliverFailure(const ZunoErrorPtr& error,
                      const ZunoResultPtr& cached,
                      FailureStep step) override;
};
