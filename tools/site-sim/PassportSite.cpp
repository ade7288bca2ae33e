/*
 * Registers the passport calls: an unsigned SMS-code peek, plus signed GET handlers for access
 * keys, phone checks, sending and checking SMS codes, registration and password reset. Each
 * handler locks the shared SiteState. sendCaptcha stores the code in smsCodes, which checkCaptcha,
 * reg/byTel and member/reset compare against, and also notes it for the peek. Replies are a flat
 * {code, msg} object rather than a JsonEnvelope.
 */
#include "site-sim/PassportSite.h"

#include <algorithm>

#include "platform/base/Text.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/SiteCommon.h"

namespace sitesim {

namespace {

using json = nlohmann::ordered_json;
using StatePtr = std::shared_ptr<SiteState>;

Reply code(int64_t value, const std::string& text) {
  return Reply::json({{"code", value}, {"msg", text}});
}

// Accepts only 6 to 15 ASCII digits, so "+8613800000000" or a number containing spaces fails.
bool isPhone(const std::string& tel) {
  return tel.size() >= 6 && tel.size() <= 15 &&
         std::all_of(tel.begin(), tel.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void PassportSite::install(HttpServer& http, StatePtr state) {
  // The code of the SMS last sent to a phone (or, without "tel", of the latest one), whatever
  // it was for (registration, password reset, attestation): the simulator's stand-in for
  // reading the text message. Not signed, so one curl reads it.
  http.route("GET", "/passport/sms/peek", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    // An unsigned look-up: its number is in the plain query.
    const std::string tel = request.queryValue("tel").value_or("");
    // Without "tel", returns the latest code sent to any phone. With "tel", returns that phone's
    // last code, or 404 when none was sent.
    if (tel.empty()) {
      if (state->lastSmsCode.empty())
        return Reply::text("no SMS code sent yet", 404);
      return Reply::text(state->lastSmsCode);
    }
    auto sent = state->smsSent.find(tel);
    if (sent == state->smsSent.end())
      return Reply::text("no SMS code for this phone", 404);
    return Reply::text(sent->second);
  });

  auto route = [&http](const std::string& path, HttpServer::Handler handler) {
    http.route("GET", path, SiteCommon::signedOnly(std::move(handler)));
  };

  route("/passport/api/oauth", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    std::string key = SiteCommon::paramOr(request, "access_key");
    // The key is both checked and echoed back as "access_token"; when session() finds no session
    // for it at the current time, the reply is -2.
    auto session = state->session(key, SiteCommon::now());
    if (!session)
      return code(-2, "Access key错误");
    return Reply::json(
        {{"code", 0}, {"access_token", key}, {"mid", session->mid}, {"expires", session->expires}});
  });

  route("/passport/api/login/renewToken", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    int64_t expires = 0;
    if (!state->renewSession(SiteCommon::paramOr(request, "access_key"), SiteCommon::now(),
                             &expires))
      return code(-2, "Access key错误");
    return Reply::json({{"code", 0}, {"expires", expires}});
  });

  route("/passport/api/reg/checkTel", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    std::string tel = SiteCommon::paramOr(request, "tel");
    if (!isPhone(tel))
      return code(-646, "手机号格式错误");
    if (state->accountByPhone(tel))
      return code(-647, "手机号已被绑定");
    return code(0, "ok");
  });

  route("/passport/api/sms/sendCaptcha", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    std::string tel = SiteCommon::paramOr(request, "tel");
    bool reset = SiteCommon::paramOr(request, "reset_pwd") == "1";
    // The picture captcha is asked once per phone: a correct answer adds the phone to
    // smsCaptchaPassed, and later sends to that phone skip the check. This runs before the format
    // check, so even a malformed number can pass it.
    if (state->smsNeedsCaptcha && !state->smsCaptchaPassed.count(tel)) {
      if (SiteCommon::paramOr(request, "captcha") != state->captchaAnswer)
        return code(-105, "验证码错误");
      state->smsCaptchaPassed.insert(tel);
    }
    if (!isPhone(tel))
      return code(-649, "手机格式错误");
    // A reset send needs an existing account on the phone, while a registration send needs
    // "country_id" to be present.
    if (reset && !state->accountByPhone(tel))
      return code(-626, "用户不存在");
    if (!reset && !SiteCommon::param(request, "country_id"))
      return code(-400, "请求有误");
    // Every send uses the state's nextSmsCode and overwrites any earlier code for the phone.
    // smsCodes is what the checks compare against, and noteSmsSent feeds the peek.
    state->smsCodes[tel] = state->nextSmsCode;
    state->noteSmsSent(tel, state->nextSmsCode);
    return code(0, "ok");
  });

  route("/passport/api/sms/checkCaptcha", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    auto sent = state->smsCodes.find(SiteCommon::paramOr(request, "tel"));
    // Only compares: the code stays, so it can still be used by byTel or member/reset.
    if (sent == state->smsCodes.end() || sent->second != SiteCommon::paramOr(request, "captcha"))
      return code(-105, "验证码错误");
    return code(0, "ok");
  });

  route("/passport/api/reg/byTel", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    std::string tel = SiteCommon::paramOr(request, "tel");
    std::string uname = SiteCommon::paramOr(request, "uname");
    std::string pwd = SiteCommon::paramOr(request, "userpwd");
    if (!isPhone(tel))
      return code(-646, "手机号格式错误");
    if (state->accountByPhone(tel))
      return code(-647, "手机号已被绑定");
    auto sent = state->smsCodes.find(tel);
    if (sent == state->smsCodes.end() || sent->second != SiteCommon::paramOr(request, "captcha"))
      return code(-105, "验证码错误");
    // Sizes count bytes, so a name of one three-byte Chinese character passes the 2-byte minimum.
    // These length checks come before UTF-8 validity.
    if (uname.size() < 2 || pwd.size() < 6)
      return code(-645, "用户名或密码过短");
    if (uname.size() > SiteState::kMaxNameBytes)
      return code(-619, "用户名过长");
    if (pwd.size() > SiteState::kMaxPasswordBytes)
      return code(-618, "密码过长");
    if (!base::Text::isValidUtf8(uname) || !base::Text::isValidUtf8(pwd))
      return code(-400, "请求有误");
    if (!SiteState::isShowable(uname))
      return code(-618, "昵称重复或含有非法字符");
    // The account cap is checked before name uniqueness, so once the site is full every
    // registration gets the "full" reply, even one with a taken name.
    if (state->accountCount() >= SiteState::kMaxAccounts)
      return code(-400, "注册人数已满");
    if (state->accountByName(uname))
      return code(-620, "昵称已存在");
    SiteState::Account account;
    account.username = uname;
    account.password = pwd;
    account.telephone = tel;
    // The new account gets its room at once, so its profile (the room information every
    // screen reads the name from) carries what was registered.
    state->roomOf(state->addAccount(account));
    // The code is erased only on success, so each code serves one registration; a failed attempt
    // leaves it for a retry.
    state->smsCodes.erase(sent);
    return code(0, "ok");
  });

  route("/passport/api/member/reset", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    std::string tel = SiteCommon::paramOr(request, "tel");
    SiteState::Account* account = state->accountByPhone(tel);
    if (!account)
      return code(-626, "用户不存在");
    auto sent = state->smsCodes.find(tel);
    if (sent == state->smsCodes.end() || sent->second != SiteCommon::paramOr(request, "captcha"))
      return code(-105, "验证码错误");
    std::string pwd = SiteCommon::paramOr(request, "pwd");
    if (pwd.size() < 6)
      return code(-645, "用户名或密码过短");
    if (pwd.size() > SiteState::kMaxPasswordBytes)
      return code(-618, "密码过长");
    if (!base::Text::isValidUtf8(pwd))
      return code(-400, "请求有误");
    // A new password equal to the current one is refused with -627, after the length and UTF-8
    // checks; as with registration, the code is consumed only on success.
    if (pwd == account->password)
      return code(-627, "新密码不能和旧密码相同");
    account->password = pwd;
    state->smsCodes.erase(sent);
    return code(0, "ok");
  });
}

}  // namespace sitesim
