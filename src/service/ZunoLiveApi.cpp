#include "service/ZunoLiveApi.h"

#include <utility>

#include "ZunoApiV2/Base/ZunoApiV2Base.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "model/ZunoLiveStatusMng.h"
#include "model/ZunoServiceHosts.h"
#include "service/ZunoNetAccessHelper.h"

namespace {

std::string liveUrl(std::string_view path) {
  return ZunoServiceHosts::url(ZunoSite::Live, path);
}

ZunoNetAccessHelper::CompletionHandler passOn(ZunoLiveApi::SuccessBlock success) {
  return [success = std::move(success)](const ZunoResultPtr& result) {
    if (success)
      success(result);
  };
}

ZunoNetAccessHelper::ErrorHandler passOn(ZunoLiveApi::FailBlock fail) {
  return [fail = std::move(fail)](const ZunoErrorPtr& error, const ZunoResultPtr&) {
    if (fail)
      fail(error, nullptr);
  };
}

std::string liveRoomIdText() {
  return ZunoLiveConfig::sharedConfig().liveRoomId().value_or("");
}

}  // namespace

void ZunoLiveApi::getRoomInfo(const std::string& uId, SuccessBlock success, FailBlock fail) {
  ZunoNetAccessHelper::request({.url = liveUrl("assistant/getRoomInfo"),
                                .params = {{"uId", base::Value(uId)}},
                                .resultKey = "data",
                                .resultClass = ZunoMappedClass::model<ZunoLiveRoomInfo>()},
                               passOn(std::move(success)), passOn(std::move(fail)));
}

void ZunoLiveApi::getRtmpUrl(const std::string& roomId,
                             int64_t roomState,
                             uint64_t screenType,
                             SuccessBlock success,
                             FailBlock fail) {
  ZunoNetAccessHelper::Params params{{"roomId", base::Value(roomId)},
                                     {"status", base::Value(std::to_string(roomState))},
                                     {"type", base::Value(std::to_string(screenType))}};
  ZunoNetAccessHelper::request({.url = liveUrl("assistant/live_status_mng"),
                                .params = std::move(params),
                                .resultKey = "data",
                                .resultClass = ZunoMappedClass::model<ZunoLiveStatusMng>()},
                               passOn(std::move(success)), passOn(std::move(fail)));
}

void ZunoLiveApi::getNGBRtmpUrl(const std::string& rtmpUrl, SuccessBlock success, FailBlock fail) {
  // One Accept value: the reply is taken as raw bytes whatever its type.
  std::map<std::string, std::string> headers{
      {"Accept", "text/plain"}, {"WS_URL", rtmpUrl}, {"WS_RETIP_NUM", "1"}, {"WS_URL_TYPE", "3"}};
  ZunoNetAccessHelper::request({.url = ZunoServiceHosts::url(ZunoSite::CdnScheduler, ""),
                                .resultClass = ZunoMappedClass::none(),
                                .headers = std::move(headers),
                                .reply = ZunoNetRequestOptions::Reply::RawBytes,
                                .timeoutSeconds = 2.0},
                               passOn(std::move(success)), passOn(std::move(fail)));
}

void ZunoLiveApi::getRoomGift(const std::string& roomId, SuccessBlock success, FailBlock fail) {
  ZunoNetAccessHelper::request(
      {.url = liveUrl("mhand/Assistant/getRoomGift"), .params = {{"roomId", base::Value(roomId)}}},
      passOn(std::move(success)), passOn(std::move(fail)));
}

void ZunoLiveApi::getLiveScore(const std::string&, SuccessBlock success, FailBlock fail) {
  ZunoNetAccessHelper::request({.method = ZunoRequestMethod::PostQuery,
                                .url = liveUrl("mhand/Assistant/getRoomRcost"),
                                .params = {{"roomId", base::Value(liveRoomIdText())}}},
                               passOn(std::move(success)), passOn(std::move(fail)));
}

void ZunoLiveApi::getLiveRoomStatus(SuccessBlock success, FailBlock fail) {
  ZunoNetAccessHelper::request({.url = liveUrl("mhand/Assistant/getRoomLiveStatus"),
                                .params = {{"roomId", base::Value(liveRoomIdText())}}},
                               passOn(std::move(success)), passOn(std::move(fail)));
}

std::string ZunoLiveApi::pushUrlFromNodeReply(const std::string& original, std::string_view reply) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!reply.empty() && isSpace(reply.front()))
    reply.remove_prefix(1);
  while (!reply.empty() && isSpace(reply.back()))
    reply.remove_suffix(1);
  if (reply.empty() || reply.size() > kMaxPushUrlLength)
    return original;
  // rtmps:// is taken because publishing verifies its server (chain and host name).
  size_t hostStart = 0;
  if (reply.starts_with("rtmp://"))
    hostStart = 7;
  else if (reply.starts_with("rtmps://"))
    hostStart = 8;
  else
    return original;
  for (unsigned char c : reply) {
    // White space inside, control bytes or anything beyond ASCII: not one plain URL.
    if (c <= 0x20 || c >= 0x7f)
      return original;
  }
  size_t hostEnd = reply.find('/', hostStart);
  std::string_view host = reply.substr(
      hostStart, hostEnd == std::string_view::npos ? std::string_view::npos : hostEnd - hostStart);
  if (host.empty() || host.find_first_of("@?#") != std::string_view::npos)
    return original;
  // A second scheme inside means several URLs run together.
  if (reply.find("://", hostStart) != std::string_view::npos)
    return original;
  return std::string(reply);
}
