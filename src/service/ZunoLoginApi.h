#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/ZunoError.h"
#include "model/ZunoResult.h"

// The account and passport calls of the login screen. Exactly one block runs, on the main
// queue; without a network nothing is sent and the failure block hears
// ZunoNetAccessHelper::noNetworkError().
class ZunoLoginApi {
 public:
  using SuccessBlock = std::function<void(const ZunoResultPtr& result)>;
  using FailBlock = std::function<void(const ZunoErrorPtr& error, const ZunoResultPtr& result)>;

  // Domain of the one error made here: a login key that cannot encrypt the password.
  static constexpr const char* kLoginKeyErrorDomain = "ZunoLoginKeyError";

  // The deadline of each of the login's requests (the key, the login), as the site's other
  // calls have: a site that answers drip by drip, or holds its headers back, is given up at it
  // and the screen says so, instead of a spinner for a minute.
  static constexpr double kTimeoutSeconds = 15;

  // "/api/login/get_key": the whole reply mapped to ZunoLoginKey.
  static void getLoginKey(SuccessBlock success, FailBlock fail);
  // "/api/login/v2" with "userid", "pwd" (Base64 of the RSA encryption of hash + password under
  // the PEM `key`) and "captcha" only when one is given. Success: the whole reply mapped to
  // ZunoLoginResponse. A refused login: (the server's "ZunoApiErrorDomain" error, the whole
  // reply wrapped); other failures: (error, null). The password is never stored or logged here.
  static void loginWithHash(const std::string& hash,
                            const std::string& key,
                            const std::string& username,
                            const std::string& password,
                            SuccessBlock success,
                            FailBlock fail);
  static void loginWithHash(const std::string& hash,
                            const std::string& key,
                            const std::string& username,
                            const std::string& password,
                            const std::optional<std::string>& captcha,
                            SuccessBlock success,
                            FailBlock fail);
  // The passport's "/api/oauth" with the stored access key: the whole reply wrapped.
  static void ValidateAccessKey(SuccessBlock success, FailBlock fail);
};
