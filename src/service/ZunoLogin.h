#pragma once

#include <optional>
#include <string>

#include "service/ZunoSimpleApi.h"

// The login request: a generic signed request (URL, result key, mapping type and class,
// parameters and method code as properties) whose run differs from the base's in two ways: no
// error carries "m_msg", and a reply the envelope check refuses reaches the error block together
// with the whole reply wrapped (as the second argument), so the login screen can read the
// server's code and message itself (-105 asks for a captcha).
class ZunoLogin : public ZunoSimpleApi {
 public:
  using ZunoSimpleApi::ZunoSimpleApi;

  // Login replies are never cached.
  bool responseAbleToCache() const override { return false; }

  void main() override;
};
