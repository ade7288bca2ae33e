/*
 * Sends each account-site call through ZunoNetAccessHelper::request, using a URL on the account
 * host, and turns the helper's success and failure callbacks into the caller's single action. The
 * action is wrapped once in a shared pointer so that both callbacks hold the same one, and each
 * callback checks that it is non-empty before calling it. A successful reply is read either as a
 * mapped model or as the raw object's "data"; a missing or unmappable answer becomes an error with
 * this class's own code. A failure passes the helper's error on unchanged, except where a known
 * server code is replaced by a fixed text.
 */
#include "service/ZunoUserAttestationApi.h"

#include <utility>

#include "model/ZunoAttestationCheck.h"
#include "model/ZunoServiceHosts.h"
#include "model/ZunoUploadImageModel.h"
#include "model/ZunoUserAttestation.h"
#include "model/ZunoUserModel.h"
#include "request/ZunoApiV2Base.h"
#include "service/ZunoNetAccessHelper.h"

namespace {

std::string accountUrl(std::string_view path) {
  return ZunoServiceHosts::url(ZunoSite::Account, path);
}

// Every error built here carries kErrorCode (-10000) whatever its domain, so it can be told apart
// from server errors by its code.
ZunoErrorPtr ownError(const char* domain, const std::string& text) {
  return ZunoError::getErrorWithDomain(domain, ZunoUserAttestationApi::kErrorCode, text,
                                       std::nullopt, ZUNO_ERROR_TRACKER());
}

// True only for an API-domain error with this exact server code. A null error, or an error of
// another domain with the same number, does not match.
bool isServerCode(const ZunoErrorPtr& error, int64_t code) {
  return error && error->isDomainName(ZunoApiErrorDomain) && error->code() == code;
}

// Moves the callback into a shared pointer so the success and failure lambdas capture one instance
// rather than each owning a copy.
template <class F>
std::shared_ptr<F> share(F f) {
  return std::make_shared<F>(std::move(f));
}

}  // namespace

// Maps the commit's server failure codes to user texts. Any other code, including 0, falls to the
// default network text.
std::string ZunoUserAttestationApi::commitErrorText(int64_t code) {
  switch (code) {
    case -906:
      return "证件号已经绑定";
    case -905:
      return "证件号码错误";
    case -904:
      return "图片id不存在";
    case -903:
      return "真实姓名错误";
    case -902:
      return "短信发送过于频繁";
    case -901:
      return "验证码错误";
    default:
      return "网络不给力";
  }
}

void ZunoUserAttestationApi::getUserInfoAction(Action<ZunoUserModel> action) {
  auto act = share(std::move(action));
  ZunoNetAccessHelper::request(
      {.url = accountUrl("/api/myinfo"), .resultClass = ZunoMappedClass::model<ZunoUserModel>()},
      [act](const ZunoResultPtr& result) {
        // An empty std::function is accepted, and the reply is then dropped.
        if (!*act)
          return;
        // A null result, or one that does not map to ZunoUserModel, is reported as this class's
        // own data error instead of a success with null.
        if (auto user = result ? result->modelAs<ZunoUserModel>() : nullptr)
          (*act)(user, nullptr);
        else
          (*act)(nullptr, ownError("ZunoGetUserInfoError", "数据出错啦"));
      },
      [act](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        if (*act)
          (*act)(nullptr, error);
      });
}

void ZunoUserAttestationApi::commitAttestationAppleIden(const ZunoUserAttestation& form,
                                                        BoolAction action) {
  auto act = share(std::move(action));
  // Absent text fields are sent as empty strings. The numeric card type and photo ids are sent as
  // decimal text, so idenImg1ID 42 becomes "42".
  ZunoNetAccessHelper::Params params{{"capture", base::Value(form.capture.value_or(""))},
                                     {"card_type", base::Value(std::to_string(form.cardType))},
                                     {"card_number", base::Value(form.cardNumber.value_or(""))},
                                     {"idenImg1", base::Value(std::to_string(form.idenImg1ID))},
                                     {"idenImg2", base::Value(std::to_string(form.idenImg2ID))},
                                     {"realname", base::Value(form.realname.value_or(""))}};
  ZunoNetAccessHelper::request(
      {.url = accountUrl("/api/identify/applyIden"), .params = std::move(params)},
      [act](const ZunoResultPtr&) {
        if (*act)
          (*act)(true, nullptr);
      },
      [act](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        // Every failure is replaced by an own error whose text comes from commitErrorText. When
        // there is no error object, it is looked up as code 0 and gets the default text.
        if (*act)
          (*act)(false,
                 ownError("ZunoGetUserInfoError", commitErrorText(error ? error->code() : 0)));
      });
}

void ZunoUserAttestationApi::getAttestationIdenListAction(ObjectAction action) {
  auto act = share(std::move(action));
  ZunoNetAccessHelper::request(
      {.url = accountUrl("/api/identify/idenList")},
      [act](const ZunoResultPtr& result) {
        if (!*act)
          return;
        // Only the "data" member is handed back. A null result, or a reply without "data", is
        // reported as an error.
        SKVObject data = result ? result->object()["data"] : SKVObject();
        if (data.isNil())
          (*act)(SKVObject(), ownError("ZunoGetIdenListError", "数据出错啦"));
        else
          (*act)(data, nullptr);
      },
      [act](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        if (*act)
          (*act)(SKVObject(), error);
      });
}

void ZunoUserAttestationApi::uploadAttestationIdenPhoto(const std::string& jpegBytes,
                                                        Action<ZunoUploadImageModel> action) {
  auto act = share(std::move(action));
  ZunoNetAccessHelper::request(
      {.method = ZunoRequestMethod::PostQuery,
       .url = accountUrl("/api/identify/upload"),
       .uploadParts = std::map<std::string, std::string>{{"img_file", jpegBytes}}},
      [act](const ZunoResultPtr& result) {
        if (!*act)
          return;
        // Nothing checks "data" here: any successful reply yields a model whose two fields are
        // read from whatever "data" holds.
        SKVObject data = result ? result->object()["data"] : SKVObject();
        auto model = std::make_shared<ZunoUploadImageModel>();
        model->image_id = data["image_id"].longLongValue();
        model->image_url = data["image_url"].stringValue();
        (*act)(model, nullptr);
      },
      [act](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        if (!*act)
          return;
        // Server code -653 gets a fixed size text; every other failure is passed on as received.
        if (isServerCode(error, -653))
          (*act)(nullptr, ownError("ZunoGetUserInfoError", "图片不能大于5M"));
        else
          (*act)(nullptr, error);
      });
}

void ZunoUserAttestationApi::checkAttestationIdenStatusAction(Action<ZunoAttestationCheck> action) {
  auto act = share(std::move(action));
  ZunoNetAccessHelper::request(
      {.url = accountUrl("/api/identify/checkStatus"),
       .resultKey = "data",
       .resultClass = ZunoMappedClass::model<ZunoAttestationCheck>()},
      [act](const ZunoResultPtr& result) {
        if (!*act)
          return;
        // A "data" without a status (every value null) says nothing: it does not map.
        if (auto check = result ? result->modelAs<ZunoAttestationCheck>() : nullptr;
            check && check->hasStatus)
          (*act)(check, nullptr);
        else
          (*act)(nullptr, ownError("ZunoAttestationCheckStatusError", "数据出错啦"));
      },
      [act](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        if (*act)
          (*act)(nullptr, error);
      });
}

void ZunoUserAttestationApi::getAttestationCaptureAction(BoolAction action) {
  auto act = share(std::move(action));
  ZunoNetAccessHelper::request(
      {.url = accountUrl("/api/identify/captureGet")},
      [act](const ZunoResultPtr&) {
        if (*act)
          (*act)(true, nullptr);
      },
      [act](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        if (!*act)
          return;
        // Only the server's -902 is replaced. Network and other errors go through unchanged.
        if (isServerCode(error, -902))
          (*act)(false, ownError("ZunoGetAttestationCaptureError", "发送过于频繁"));
        else
          (*act)(false, error);
      });
}
