/*
 * Serves the account endpoints from one shared SiteState, and every handler that reads the state
 * holds its mutex for the whole call, so counters, sessions and attestation fields change in one
 * step. Logging in takes two calls in order. get_key hands out a one-use hash and the public key,
 * and v2 expects the RSA-encrypted hash followed by the password, then opens a session whose key
 * later calls present through SiteCommon::caller. The attestation calls form their own sequence:
 * captureGet notes the code as sent, upload stores pictures by id, applyIden checks the code, the
 * fields and two picture ids and binds the card number, and checkStatus reports the outcome.
 */
#include "site-sim/AccountSite.h"

#include "platform/base/Crypto.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/SiteCommon.h"

namespace sitesim {

namespace {

using json = nlohmann::ordered_json;
using StatePtr = std::shared_ptr<SiteState>;

// A small grey PNG: the captcha picture (the answer is SiteState::captchaAnswer).
const unsigned char kCaptchaPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x5a,
    0xc3, 0x22, 0xbf, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x98,
    0x09, 0x04, 0x0c, 0x20, 0x02, 0x00, 0x17, 0xf2, 0x04, 0xc9, 0x6d, 0xa8, 0xba, 0xfb, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace

// Every route added through this helper passes SiteCommon::signedOnly first. In this function only
// the captcha picture is added to the server directly.
void AccountSite::install(HttpServer& http, StatePtr state) {
  auto route = [&http](const char* method, const std::string& path, HttpServer::Handler handler) {
    http.route(method, path, SiteCommon::signedOnly(std::move(handler)));
  };

  route("GET", "/account/api/login/get_key", [state](const Request&) {
    std::lock_guard lock(state->mutex());
    json reply = {{"code", 0}, {"hash", state->newLoginHash()}, {"key", state->publicKeyPem()}};
    return Reply::json(reply);
  });

  route("GET", "/account/api/login/v2", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    const std::string userid = SiteCommon::paramOr(request, "userid");
    auto captcha = SiteCommon::param(request, "captcha");
    // This is checked before the password is decrypted, so a missing or wrong captcha returns -105
    // without adding to failedLogins. With captchaAfterFailures at 0, every attempt must carry the
    // current answer, since this code only increments failedLogins or sets it to 0.
    if (state->failedLogins >= state->captchaAfterFailures &&
        (!captcha || *captcha != state->captchaAnswer)) {
      return Reply::json({{"code", -105}, {"message", "验证码错误"}});
    }
    auto plain = base::Crypto::rsaDecryptFromBase64(SiteCommon::paramOr(request, "pwd"),
                                                    state->privateKeyPem());
    // The user name is the account's name or its bound phone number.
    SiteState::Account* account = state->accountByName(userid);
    // The phone number is tried only when no account has that name, and never for an empty userid.
    if (!account && !userid.empty())
      account = state->accountByPhone(userid);
    bool ok = false;
    // The decrypted text must be longer than the password, so the hash prefix is at least one byte
    // and the substr length cannot wrap.
    if (plain && account && plain->size() > account->password.size()) {
      // Example: a hash "h1" from get_key and the password "pw" arrive as "h1pw", which splits
      // into the hash "h1" and the password tail.
      std::string hash = plain->substr(0, plain->size() - account->password.size());
      // The password is tested first, so with a wrong password the && never reaches takeLoginHash
      // and the hash is not used up.
      ok = plain->ends_with(account->password) && state->takeLoginHash(hash);
    }
    if (!ok) {
      ++state->failedLogins;
      return Reply::json({{"code", -629}, {"message", "用户名或密码错误"}});
    }
    // Any success clears the failure count, so the captcha demand starts over from zero failures.
    state->failedLogins = 0;
    int64_t now = SiteCommon::now();
    // Thirty days in seconds (2592000); the reply's expires is now plus this.
    int64_t lifetime = 30 * 86400;
    std::string key = state->openSession(account->mid, now, lifetime);
    return Reply::json({{"code", 0},
                        {"mid", account->mid},
                        {"ts", now},
                        {"access_key", key},
                        {"message", "ok"},
                        {"expires", now + lifetime}});
  });

  // The captcha picture: unsigned, like any picture.
  http.route("GET", "/account/captcha", [](const Request&) {
    return Reply::bytes(std::string(reinterpret_cast<const char*>(kCaptchaPng), sizeof kCaptchaPng),
                        "image/png");
  });

  route("GET", "/account/api/myinfo", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    // Only mid, uname, telephone, the face addresses built from mid, and mobile_verified ("1" when
    // a telephone is set) come from the account; the other fields are fixed.
    return Reply::json({{"code", 0},
                        {"mid", std::to_string(me->mid)},
                        {"uname", me->username},
                        {"face", "http://127.0.0.1/face/" + std::to_string(me->mid) + ".jpg"},
                        {"s_face", "http://127.0.0.1/face/" + std::to_string(me->mid) + "_s.jpg"},
                        {"rank", "10000"},
                        {"telephone", me->telephone},
                        {"scores", "0"},
                        {"coins", "12"},
                        {"sex", "保密"},
                        {"maxstow", "1000"},
                        {"sign", ""},
                        {"jointime", "1500000000"},
                        {"spacesta", "0"},
                        {"attentions", json::array({7})},
                        {"identification", nullptr},
                        {"level_info", {{"current_level", 3}}},
                        {"security_level", "2"},
                        {"birthday", "2000-01-01"},
                        {"mobile_verified", me->telephone.empty() ? "0" : "1"},
                        {"pendant", json::object()},
                        {"nameplate", json::object()}});
  });

  route("GET", "/account/api/identify/idenList", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    if (!SiteCommon::caller(*state, request))
      return SiteCommon::notLoggedIn();
    // Keyed by position, as the site sends it.
    json list = json::object();
    // Example: idenTypes ["a","b"] becomes {"0":"a","1":"b"}.
    for (size_t i = 0; i < state->idenTypes.size(); ++i)
      list[std::to_string(i)] = state->idenTypes[i];
    return JsonEnvelope::ok(list).reply();
  });

  route("GET", "/account/api/identify/captureGet", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    // Nothing in these handlers clears the flag, so each account is sent one code and later calls
    // answer -902.
    if (me->attestationCodeSent)
      return JsonEnvelope::error(-902, "短信发送过于频繁").reply();
    me->attestationCodeSent = true;
    state->noteSmsSent(me->telephone, state->attestationCode);
    return JsonEnvelope::ok(json::object()).reply();
  });

  route("POST", "/account/api/identify/upload", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    if (!SiteCommon::caller(*state, request))
      return SiteCommon::notLoggedIn();
    // Only the first part named img_file is stored; a request with no such part gets -400.
    for (const FormPart& part : request.multipartParts()) {
      if (part.name != "img_file")
        continue;
      // The size is checked before an id is taken, so a refused picture uses up no id.
      if (part.bytes.size() > state->maxImageBytes)
        return JsonEnvelope::error(-653, "图片过大").reply();
      int64_t id = state->nextImageId++;
      std::string url = "http://127.0.0.1/iden/" + std::to_string(id) + ".jpg";
      state->uploadedImages[id] = url;
      // Only the latest pictures can still be named by an application.
      while (state->uploadedImages.size() > SiteState::kMaxUploadedImages)
        state->uploadedImages.erase(state->uploadedImages.begin());
      return JsonEnvelope::ok({{"image_id", id}, {"image_url", url}}).reply();
    }
    return JsonEnvelope::error(-400, "请求有误").reply();
  });

  route("GET", "/account/api/identify/applyIden", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    // The checks run in this order and the first one that fails picks the error: capture -901,
    // realname -903, card length -905, card already bound -906, picture ids -904.
    if (SiteCommon::paramOr(request, "capture") != state->attestationCode)
      return JsonEnvelope::error(-901, "验证码错误").reply();
    if (SiteCommon::paramOr(request, "realname").empty())
      return JsonEnvelope::error(-903, "真实姓名错误").reply();
    const std::string number = SiteCommon::paramOr(request, "card_number");
    if (number.size() < 6 || number.size() > SiteState::kMaxCardNumberBytes)
      return JsonEnvelope::error(-905, "证件号码错误").reply();
    // At this point the caller's own current number is still in the set, so applying again with
    // the same number answers -906.
    if (state->boundCardNumbers.count(number))
      return JsonEnvelope::error(-906, "证件号已经绑定").reply();
    // Both picture ids must parse as numbers and still be in uploadedImages; they stay there after
    // the application.
    for (const char* name : {"idenImg1", "idenImg2"}) {
      auto id = SiteCommon::number(SiteCommon::paramOr(request, name));
      if (!id || !state->uploadedImages.count(*id))
        return JsonEnvelope::error(-904, "图片id不存在").reply();
    }
    // The application is the caller's own: another account's status stays as it is.
    if (!me->attestationCardNumber.empty())
      state->boundCardNumbers.erase(me->attestationCardNumber);
    // A new application resets the status to 0 with no remark and moves the binding from the old
    // card number to the new one.
    me->attestationStatus = 0;
    me->attestationRemark.clear();
    me->attestationCardNumber = number;
    state->boundCardNumbers.insert(number);
    return JsonEnvelope::ok(json::object()).reply();
  });

  route("GET", "/account/api/identify/checkStatus", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    return JsonEnvelope::ok({{"status", me->attestationStatus}, {"remark", me->attestationRemark}})
        .reply();
  });
}

}  // namespace sitesim
