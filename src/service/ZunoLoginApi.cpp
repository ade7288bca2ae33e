/*
 * Sends the login screen's account and passport requests. getLoginKey and ValidateAccessKey go
 * through the generic helper, and any reply that comes with a failure is dropped. loginWithHash
 * first encrypts the password with the given key, then sends through ZunoLoginHelper, so a refused
 * login reaches the fail block together with the wrapped reply. passOn and dropResult adapt the
 * public blocks to the helper's handler types, and each checks for an empty block before calling
 * it.
 */
#include "service/ZunoLoginApi.h"

#include <memory>
#include <utility>

#include "model/ZunoLoginKey.h"
#include "model/ZunoLoginResponse.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/Crypto.h"
#include "platform/base/DispatchQueue.h"
#include "request/ZunoApiV2Base.h"
#include "service/ZunoLoginHelper.h"
#include "service/ZunoNetAccessHelper.h"

namespace {

// An empty success block turns into a handler that does nothing.
ZunoNetAccessHelper::CompletionHandler passOn(ZunoLoginApi::SuccessBlock success) {
  return [success = std::move(success)](const ZunoResultPtr& result) {
    if (success)
      success(result);
  };
}

// Drops the reply argument, so through this adapter the fail block always gets null as its second
// argument.
ZunoNetAccessHelper::ErrorHandler dropResult(ZunoLoginApi::FailBlock fail) {
  return [fail = std::move(fail)](const ZunoErrorPtr& error, const ZunoResultPtr&) {
    if (fail)
      fail(error, nullptr);
  };
}

}  // namespace

void ZunoLoginApi::getLoginKey(SuccessBlock success, FailBlock fail) {
  ZunoNetAccessHelper::request(
      {.url = ZunoServiceHosts::url(ZunoSite::Account, "/api/login/get_key"),
       .resultClass = ZunoMappedClass::model<ZunoLoginKey>(),
       .timeoutSeconds = kTimeoutSeconds},
      passOn(std::move(success)), dropResult(std::move(fail)));
}

// The overload without a captcha: no "captcha" key is sent.
void ZunoLoginApi::loginWithHash(const std::string& hash,
                                 const std::string& key,
                                 const std::string& username,
                                 const std::string& password,
                                 SuccessBlock success,
                                 FailBlock fail) {
  loginWithHash(hash, key, username, password, std::nullopt, std::move(success), std::move(fail));
}

void ZunoLoginApi::loginWithHash(const std::string& hash,
                                 const std::string& key,
                                 const std::string& username,
                                 const std::string& password,
                                 const std::optional<std::string>& captcha,
                                 SuccessBlock success,
                                 FailBlock fail) {
  // The network is checked first, so nothing is encrypted or sent while offline; the refusal
  // reaches fail with a null reply.
  if (!ZunoNetAccessHelper::checkNetworkOrRefuse([fail](const ZunoErrorPtr& e) {
        if (fail)
          fail(e, nullptr);
      }))
    return;
  // Encrypts the hash followed by the password as one string. The result is nullopt when the key
  // cannot be used for encryption.
  std::optional<std::string> pwd = base::Crypto::rsaEncryptToBase64(hash + password, key);
  if (!pwd) {
    // A key the client cannot use: nothing is sent, the screen hears of it like any failure.
    auto error = ZunoError::getErrorWithDomain(
        kLoginKeyErrorDomain, -1, std::string("登录密钥无效"), std::nullopt, ZUNO_ERROR_TRACKER());
    // Posted to the main queue so fail never runs inside this call, matching how the other
    // failures arrive.
    base::DispatchQueue::main()->async([fail = std::move(fail), error] {
      if (fail)
        fail(error, nullptr);
    });
    return;
  }
  base::Value::Dictionary params{{"userid", base::Value(username)}, {"pwd", base::Value(*pwd)}};
  // Without a captcha the key is left out entirely rather than sent empty.
  if (captcha)
    params["captcha"] = base::Value(*captcha);
  // ZunoLoginHelper makes a ZunoLogin, whose refused reply arrives as the second argument, and
  // that argument is forwarded unchanged.
  ZunoLoginHelper::request(
      {.url = ZunoServiceHosts::url(ZunoSite::Account, "/api/login/v2"),
       .params = std::move(params),
       .resultClass = ZunoMappedClass::model<ZunoLoginResponse>(),
       .timeoutSeconds = kTimeoutSeconds},
      passOn(std::move(success)),
      [fail = std::move(fail)](const ZunoErrorPtr& error, const ZunoResultPtr& reply) {
        if (fail)
          fail(error, reply);
      });
}

void ZunoLoginApi::ValidateAccessKey(SuccessBlock success, FailBlock fail) {
  // No result class or timeout is set, so the options' defaults apply: the reply wrapped as an
  // object, and 0 (60 seconds).
  ZunoNetAccessHelper::request({.url = ZunoServiceHosts::url(ZunoSite::Passport, "/api/oauth")},
                               passOn(std::move(success)), dropResult(std::move(fail)));
}
