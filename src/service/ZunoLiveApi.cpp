#include "service/ZunoLiveApi.h"

#include <utility>

#include "request/ZunoApiV2Base.h"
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
                             RoomStatus roomState,
                             uint64_t screenType,
                             SuccessBlock success,
                             FailBlock fail) {
  ZunoNetAccessHelper::Params params{
      {"roomId", base::Value(roomId)},
      {"status", base::Value(std::to_string(static_cast<int64_t>(roomState)))},
      {"type", base::Value(std::to_string(screenType))}};
  ZunoNetAccessHelper::request({.url = liveUrl("assistant/live_status_mng"),
                                .params = std::move(params),
                                .resultKey = "data",
                                .resultClass = ZunoMappedClass::model<ZunoLiveStatusMng>()},
                               passOn(std::move(success)), passOn(std::move(fail)));
}

void ZunoLiveApi::closeRoom(const std::string& roomId, bool vertical) {
  getRtmpUrl(
      roomId, RoomStatus::Off, vertical ? 1 : 2, [](const ZunoResultPtr&) {},
      [](const ZunoErrorPtr&, const ZunoResultPtr&) {});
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

std::optional<ZunoLiveApi::RoomStatus> ZunoLiveApi::liveRoomStatusOf(const ZunoResultPtr& result) {
  if (!result)
    return std::nullopt;
  switch (result->object()["data"]["status"].intValue()) {
    case 0:
      return RoomStatus::Off;
    case 1:
      return RoomStatus::Live;
    default:
      return std::nullopt;
  }
}

void ZunoLiveApi::getLiveRoomStatus(SuccessBlock success, FailBlock fail) {
  ZunoNetAccessHelper::request({.url = liveUrl("mhand/Assistant/getRoomLiveStatus"),
                                .params = {{"roomId", base::Value(liveRoomIdText())}}},
                               passOn(std::move(success)), passOn(std::move(fail)));
}

std::string ZunoLiveApi::pushUrlFromNodeReply(const std::string& original, std::string_view reply) {
  // The scheduler may break or pad its answer: every blank goes, wherever it stands.
  std::string url;
  for (char c : reply) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
      continue;
    if (url.size() == kMaxPushUrlLength)
      return original;
    url.push_back(c);
  }
  if (url.empty())
    return original;
  // rtmps:// is taken because publishing verifies its server (chain and host name).
  size_t hostStart = 0;
  if (url.starts_with("rtmp://"))
    hostStart = 7;
  else if (url.starts_with("rtmps://"))
    hostStart = 8;
  else
    return original;
  for (unsigned char c : url) {
    // Control bytes or anything beyond ASCII: not one plain URL.
    if (c <= 0x20 || c >= 0x7f)
      return original;
  }
  // A second scheme inside means several URLs run together.
  if (url.find("://", hostStart) != std::string::npos)
    return original;
  const size_t hostEnd = url.find('/', hostStart);
  if (hostEnd == std::string::npos)
    return original;
  const std::string_view host = std::string_view(url).substr(hostStart, hostEnd - hostStart);
  if (host.empty() || host.find_first_of("@?#") != std::string_view::npos)
    return original;
  // Publishing needs an application and a stream; a node without them would replace a
  // working address with one that cannot publish.
  std::string_view path = std::string_view(url).substr(hostEnd + 1);
  path = path.substr(0, path.find_first_of("?#"));
  const size_t split = path.find('/');
  if (split == 0 || split == std::string_view::npos || split + 1 == path.size())
    return original;
  return url;
}
