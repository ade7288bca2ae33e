/*
 * Sends the passport site's signed GET requests and the live site's room-info request
 * synchronously. It turns their replies into a ZunoStatus or a room meta model. Each call builds a
 * YrHTTPProtoZNAuthGet with the shared time-out, adds the parameters from fillCommonParams and its
 * own, and asks for the JSON reply to be read as it arrives. It then maps the return code, HTTP
 * code and JSON through statusFromValue or roomMetaFromValue. A lazily created background queue
 * runs blocks for callers, and renewToken refreshes the stored access key's expiry in
 * ZunoLiveConfig.
 */
#include "service/ZunoApi.h"

#include <atomic>
#include <mutex>

#include "model/SKVObject.h"
#include "model/ZunoError.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "request/ZunoApiV2Helper.h"
#include "service/YrHTTPProtoZNAuthGet.h"

namespace {

// Seconds. It is atomic so that setTimeoutInterval on one thread and requests built on other
// threads need no lock.
std::atomic<double> gTimeout{15};

// The queue is created on the first call under the mutex, so concurrent first calls share one
// queue.
base::OperationQueue& backgroundQueue() {
  static base::CheckedMutex m;
  static std::unique_ptr<base::OperationQueue> queue GUARDED_BY(m);
  std::lock_guard lock(m);
  if (!queue)
    queue = std::make_unique<base::OperationQueue>("ZunoApi.background", 3);
  return *queue;
}

// A value's text: a text itself, a number its decimal digits; absent for null.
std::optional<std::string> textForm(const base::Value* value) {
  if (!value || value->isNull())
    return std::nullopt;
  if (value->isString())
    return value->string();
  // Numbers and booleans give their text through stringValue; arrays and dictionaries fall through
  // to SKVObject's description.
  if (value->isNumber() || value->isBool())
    return value->stringValue();
  return SKVObject::of(*value).description();
}

std::string formatCode(int64_t code) {
  // The code is narrowed to 32 bits before printing, so 4294967295 prints as -1.
  return std::to_string(static_cast<int32_t>(code));
}

ZunoStatus passportCall(std::string_view path,
                        const std::map<std::string, std::optional<std::string>>& own,
                        const std::map<int64_t, std::string>& ownTexts) {
  // Each call builds a fresh request, so no call shares parameters or a reply with another.
  YrHTTPProtoZNAuthGet request(ZunoServiceHosts::url(ZunoSite::Passport, path));
  request.setTimeoutInterval(ZunoApi::timeoutInterval());
  ZunoApi::fillCommonParams(request);
  // The call's own parameters are added after the common ones.
  for (const auto& [name, value] : own)
    request.setValue(value, name);
  // Read as it arrives, within the bounds of every reply: a passport reply is a few words.
  request.setReadsJsonReply(true);
  // statusFromValue reads ret as follows: 0 is a reply, -2 is a server error shown with the HTTP
  // code, and any other value is a network failure.
  int64_t ret = request.sendSynchronousRequest();
  // A refusal is only logged here; the status is decided from jsonReply alone.
  if (!request.jsonRefusal().empty())
    base::Log::detail("passport: " + request.jsonRefusal());
  return ZunoApi::statusFromValue(ret, request.httpCode(), request.jsonReply(), ownTexts);
}

}  // namespace

void ZunoApi::setTimeoutInterval(double seconds) {
  gTimeout = seconds;
}

double ZunoApi::timeoutInterval() {
  return gTimeout;
}

void ZunoApi::runBlockAtBackground(std::function<void()> block) {
  if (!block)
    return;
  // The queue runs the block later, and no handle is returned.
  backgroundQueue().addOperation(std::move(block));
}

std::shared_ptr<base::BlockOperation> ZunoApi::getOperationBlockAtBackground(
    std::function<void()> block) {
  auto operation = base::BlockOperation::make(std::move(block));
  backgroundQueue().addOperation([operation] { backgroundQueue().addOperation(operation); });
  return operation;
}

size_t ZunoApi::getOperationsCount() {
  return backgroundQueue().operationCount();
}

const std::map<std::string, std::string>& ZunoApi::getErrorDictionary() {
  // Keys are decimal text, so statusFromValue looks codes up with std::to_string of the number.
  static const std::map<std::string, std::string> table{{"-1", "应用程序不存在或已被封禁"},
                                                        {"-2", "Access key错误"},
                                                        {"-3", "API校验密匙错误"},
                                                        {"-101", "帐号未登录"},
                                                        {"-102", "帐号被封停"},
                                                        {"-103", "积分不足"},
                                                        {"-104", "硬币不足"},
                                                        {"-105", "验证码错误"},
                                                        {"-106", "帐号未激活"},
                                                        {"-107", "帐号非正式会员或在适应期"},
                                                        {"-108", "应用沒有存取相应功能的权限"},
                                                        {"-400", "请求有误"},
                                                        {"-403", "权限不足"},
                                                        {"-404", "文档不存在"},
                                                        {"-500", "服务器内部错误"},
                                                        {"-503", "调用速度过快"}};
  return table;
}

std::string ZunoApi::getFeedDevice() {
  return ZunoLiveConfig::isPadDevice() ? "ipad" : "iphone";
}

void ZunoApi::fillCommonParams(YrHTTPProtoZNAuthGet& request) {
  // The same app version is sent under both "build" and "appver".
  const std::string build = ZunoLiveConfig::appVersion();
  request.setValue("ios", "platform");
  request.setValue(getFeedDevice(), "_device");
  request.setValue(build, "build");
  request.setValue(build, "appver");
  request.setValue("json", "type");
  // appkey is the same clientKey whose secret createSign appends, so the signature matches the key
  // sent.
  request.setValue(ZunoApiV2Helper::clientKey(), "appkey");
}

ZunoStatus ZunoApi::statusFromReply(int64_t retCode,
                                    int64_t httpCode,
                                    const std::string& body,
                                    const std::map<int64_t, std::string>& ownTexts) {
  std::optional<base::Value> json;
  // Only a completed request has a body worth parsing; otherwise json stays empty and the retCode
  // branches decide the status.
  if (retCode == 0)
    json = base::Json::parse(body, YrHTTPProtoBase::jsonReplyOptions());
  return statusFromValue(retCode, httpCode, json, ownTexts);
}

ZunoStatus ZunoApi::statusFromValue(int64_t retCode,
                                    int64_t httpCode,
                                    const std::optional<base::Value>& json,
                                    const std::map<int64_t, std::string>& ownTexts) {
  ZunoStatus status;
  // Checks run in order: transport result, then reply shape, then API code. For -2 the message
  // carries the HTTP status, so 502 ends in "（502）".
  if (retCode == -2) {
    status.errorType = 2;
    status.httpCode = httpCode;
    status.allmsg = "(>д<)服务器错误：错误码（" + formatCode(httpCode) + "）";
    return status;
  }
  // Any other nonzero retCode is a local network failure; no HTTP or API code is set.
  if (retCode != 0) {
    status.errorType = 1;
    status.allmsg = "(>д<) 本地网络错误,请尝试检查网络链接";
    return status;
  }
  if (!json || !json->isDictionary()) {
    // Not JSON, JSON that is not an object, or more than a reply may hold: what came is no
    // message (an error page's markup, a cut reply, bytes), so the screen says the site's
    // answer could not be read instead of showing it.
    status.errorType = 3;
    // -9999 marks a reply that could not be read, kept apart from the server's own codes.
    status.apiCode = -9999;
    status.allmsg = ZunoError::kDataErrorText;
    return status;
  }
  SKVObject reply = SKVObject::of(*json);
  int64_t code = reply["code"].integerValue();
  // Code 0 returns the default-constructed status, which is the success case.
  if (code == 0)
    return status;
  status.errorType = 3;
  status.apiCode = code;
  // A call's own text replaces the generic message entirely. In sendCaptcha, code -105 shows the
  // call's text rather than the table's.
  if (auto own = ownTexts.find(code); own != ownTexts.end()) {
    status.allmsg = own->second;
    return status;
  }
  // The code, then the reply's "msg" and the table's text for the code, each where there is
  // one: a piece that is missing (or a "msg" that is a list or dictionary, which holds no
  // words) is left out rather than shown as a placeholder.
  const auto& table = getErrorDictionary();
  auto entry = table.find(std::to_string(code));
  // For code -101 with msg "x", the message ends "（-101）x", a space, then the table text for
  // "-101". With no msg, only the table text follows the code.
  std::string words = reply["msg"].scalarText().value_or("");
  if (entry != table.end())
    words += (words.empty() ? "" : " ") + entry->second;
  status.allmsg = "(>д<) api错误：错误码（" + formatCode(code) + "）" + words;
  return status;
}

ZunoStatus ZunoApi::checkTelephoneNumber(const std::string& tel, int64_t country) {
  return passportCall("/api/reg/checkTel", {{"tel", tel}, {"country_id", std::to_string(country)}},
                      {{-647, "手机号已被绑定"}, {-646, "手机号格式错误"}});
}

ZunoStatus ZunoApi::sendCaptcha(const std::string& tel,
                                int64_t country,
                                int64_t resetPwd,
                                const std::string& captcha) {
  std::map<std::string, std::optional<std::string>> own{
      {"tel", tel}, {"captcha", captcha}, {"reset_pwd", std::to_string(resetPwd)}};
  // country_id is left out for any resetPwd other than 0, not just for 1.
  if (resetPwd == 0)
    own["country_id"] = std::to_string(country);
  return passportCall("/api/sms/sendCaptcha", own,
                      {{-652, "用户名与手机号重复"},
                       {-649, "手机格式错误"},
                       {-648, "发送失败"},
                       {-626, "用户不存在"},
                       {-105, "验证码错误"}});
}

ZunoStatus ZunoApi::checkCaptcha(const std::string& tel,
                                 const std::string& captcha,
                                 int64_t country,
                                 int64_t resetPwd) {
  std::map<std::string, std::optional<std::string>> own{
      {"tel", tel}, {"captcha", captcha}, {"reset_pwd", std::to_string(resetPwd)}};
  if (resetPwd == 0)
    own["country_id"] = std::to_string(country);
  return passportCall("/api/sms/checkCaptcha", own, {{-105, "验证码错误"}});
}

ZunoStatus ZunoApi::registerByTel(const std::string& tel,
                                  const std::string& username,
                                  const std::string& userpwd,
                                  int64_t country,
                                  const std::string& captcha) {
  return passportCall("/api/reg/byTel",
                      {{"tel", tel},
                       {"uname", username},
                       {"userpwd", userpwd},
                       {"country_id", std::to_string(country)},
                       {"captcha", captcha}},
                      {{-647, "手机号已被绑定"},
                       {-646, "手机号格式错误"},
                       {-645, "用户名或密码过短"},
                       {-622, "Email已存在"},
                       {-620, "昵称已存在"},
                       {-619, "用户名过长"},
                       {-618, "昵称重复或含有非法字符"}});
}

ZunoStatus ZunoApi::resetPWDByTel(const std::string& tel,
                                  const std::string& userpwd,
                                  const std::string& captcha) {
  return passportCall("/api/member/reset", {{"tel", tel}, {"captcha", captcha}, {"pwd", userpwd}},
                      {});
}

ZunoStatus ZunoApi::oauth() {
  return passportCall("/api/oauth", {{"access_key", ZunoLiveConfig::sharedConfig().accessKey()}},
                      {});
}

void ZunoApi::renewToken() {
  ZunoLiveConfig& config = ZunoLiveConfig::sharedConfig();
  std::optional<std::string> expires = config.expires();
  // Without a stored expiry there is nothing to compare, so nothing is renewed.
  if (!expires)
    return;
  auto now = static_cast<int64_t>(base::Clock::current().wallTime());
  // left is the number of seconds until expiry, negative once the key has expired.
  int64_t left = SKVObject::of(base::Value(*expires)).longLongValue() - now;
  // 604799 is one second short of 7 days. An expiry 604800 seconds away is left alone; one 604799
  // seconds away is renewed.
  if (left > 604799)
    return;
  YrHTTPProtoZNAuthGet request(ZunoServiceHosts::url(ZunoSite::Passport, "/api/login/renewToken"));
  request.setTimeoutInterval(timeoutInterval());
  fillCommonParams(request);
  request.setValue(config.accessKey(), "access_key");
  request.setReadsJsonReply(true);
  // Any failure (transport, reply shape or code) returns early and leaves the stored expiry
  // unchanged.
  if (request.sendSynchronousRequest() != 0)
    return;
  const std::optional<base::Value>& json = request.jsonReply();
  if (!json || !json->isDictionary())
    return;
  SKVObject reply = SKVObject::of(*json);
  if (reply["code"].integerValue() != 0)
    return;
  // The site's word as it stands: an accepted renewal without an expiry leaves none stored.
  config.setExpiresObject(reply["expires"].value());
}

std::string ZunoApi::removeHTML(std::string_view input) {
  // Line-break tags first, so that a tag left open before one runs on past it.
  std::string text;
  text.reserve(input.size());
  for (size_t at = 0; at < input.size();) {
    const std::string_view rest = input.substr(at);
    // Matching is exact and case-sensitive. "<BR>" and "<br/>" are left for the tag pass, which
    // removes them without a line break.
    if (rest.starts_with("<br>") || rest.starts_with("</p>")) {
      text += "\r\n";
      at += 4;
    } else {
      text += input[at++];
    }
  }
  // Then every run from a "<" to the next ">" goes, in one pass over the text (a description
  // of many thousand tags must not hold up the room); a "<" that never closes stays, with
  // everything after it.
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('<', at);
    if (open == std::string::npos)
      break;
    // For "b<i>c</i>" the output is "bc". For "x<y" no ">" follows, so "x<y" stays whole.
    const size_t close = text.find('>', open);
    if (close == std::string::npos)
      break;
    // Text before the tag is copied and the tag is skipped; a ">" with no "<" before it is kept.
    out.append(text, at, open - at);
    at = close + 1;
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::shared_ptr<ZunoLiveRoomMetaModel> ZunoApi::roomMetaFromReply(std::string_view body) {
  // The body is parsed with the same reply options the request uses while reading.
  return roomMetaFromValue(base::Json::parse(body, YrHTTPProtoBase::jsonReplyOptions()));
}

std::shared_ptr<ZunoLiveRoomMetaModel> ZunoApi::roomMetaFromValue(
    const std::optional<base::Value>& json) {
  auto model = std::make_shared<ZunoLiveRoomMetaModel>();
  // A body that is no JSON object, or has no "data" object, gives an empty model rather than null.
  if (!json || !json->isDictionary())
    return model;
  const base::Value* data = json->find("data");
  if (!data || !data->isDictionary())
    return model;
  ZunoLiveItem& item = *model->liveItem;
  // Each field is absent where its key is missing or null; numbers become their decimal text.
  item.room_id = textForm(data->find("room_id"));
  item.title = textForm(data->find("title"));
  item.cover = textForm(data->find("cover"));
  item.mid = textForm(data->find("mid"));
  item.attention = textForm(data->find("attention"));
  item.online = textForm(data->find("online"));
  item.create = textForm(data->find("create"));
  item.create_at = textForm(data->find("create_at"));
  item.sch_id = textForm(data->find("sch_id"));
  item.status = textForm(data->find("status"));
  item.uname = textForm(data->find("uname"));
  item.face = textForm(data->find("face"));
  item.cmt = textForm(data->find("cmt"));
  // cmtPort is read from "cmt_port_goim", the only field whose key differs from its name.
  item.cmtPort = textForm(data->find("cmt_port_goim"));
  if (const base::Value* meta = data->find("meta"); meta && meta->isDictionary()) {
    if (const base::Value* description = meta->find("description");
        description && description->isString())
      model->vdescription = removeHTML(base::Text::decodeHtmlEntities(description->string()));
    if (const base::Value* tag = meta->find("tag"))
      model->taglist = *tag;
  }
  if (const base::Value* schedule = data->find("schedule"); schedule && schedule->isDictionary())
    model->cid = textForm(schedule->find("cid"));
  return model;
}

std::shared_ptr<ZunoLiveRoomMetaModel> ZunoApi::getLiveRoomMeta(const std::string& roomId) {
  YrHTTPProtoZNAuthGet request(ZunoServiceHosts::url(ZunoSite::Live, "api/room_info"));
  request.setTimeoutInterval(timeoutInterval());
  fillCommonParams(request);
  request.setValue(roomId, "room_id");
  request.setValue(ZunoLiveConfig::appVersion(), "buld");
  std::optional<std::string> accessKey = ZunoLiveConfig::sharedConfig().accessKey();
  // access_key is added only when one is stored, so a request without a stored key carries none.
  if (accessKey)
    request.setValue(accessKey, "access_key");
  request.setReadsJsonReply(true);
  // A nonzero result means there is no usable HTTP reply, and the caller gets null rather than an
  // empty model.
  if (request.sendSynchronousRequest() != 0)
    return nullptr;
  // The room goes on without what the reply would have said; the log says why, and so does the
  // room record, for whatever would have needed it.
  if (!request.jsonRefusal().empty())
    base::Log::detail("room meta: " + request.jsonRefusal());
  auto meta = roomMetaFromValue(request.jsonReply());
  // refusal is set even when empty, so it always reflects this reply.
  meta->liveItem->refusal = request.jsonRefusal();
  return meta;
}
