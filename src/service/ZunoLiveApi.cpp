#include "service/ZunoLiveApi.h"

#include "platform/base/SequenceChecker.h"
#include "platform/net/RtmpAddress.h"

#include <atomic>
#include <utility>

#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "model/ZunoLiveStatusMng.h"
#include "model/ZunoServiceHosts.h"
#include "request/ZunoApiV2Base.h"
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

// Go-lives sent so far, and closes that have tries left and no answer yet.
std::atomic<uint64_t> gGoLivesSent{0};
std::atomic<int> gClosesUnderWay{0};

void tryToClose(std::string roomId,
                bool vertical,
                uint64_t goLivesBefore,
                int triesLeft,
                ZunoLiveApi::CloseDone done) {
  using Outcome = ZunoLiveApi::CloseOutcome;
  auto finish = [done](Outcome outcome) {
    --gClosesUnderWay;
    if (done)
      done(outcome);
  };
  ZunoLiveApi::getRtmpUrl(
      roomId, ZunoLiveApi::RoomStatus::Off, vertical ? 1 : 2,
      [finish, goLivesBefore](const ZunoResultPtr&) {
        if (gGoLivesSent.load() == goLivesBefore)
          ZunoLiveConfig::sharedConfig().setRoomMaybeLive(std::nullopt);
        finish(Outcome::Confirmed);
      },
      [=](const ZunoErrorPtr&, const ZunoResultPtr&) {
        if (triesLeft <= 1)
          finish(Outcome::NotConfirmed);
        else if (gGoLivesSent.load() != goLivesBefore)
          finish(Outcome::Overtaken);
        else
          tryToClose(roomId, vertical, goLivesBefore, triesLeft - 1, done);
      });
}

}  // namespace

void ZunoLiveApi::getRoomInfo(const std::string& uId, SuccessBlock success, FailBlock fail) {
  ZunoNetAccessHelper::request({.url = liveUrl("assistant/getRoomInfo"),
                                .params = {{"uId", base::Value(uId)}},
                                .resultKey = "data",
                                .resultClass = ZunoMappedClass::model<ZunoLiveRoomInfo>()},
                               passOn(std::move(success)), passOn(std::move(fail)));
}

std::shared_ptr<ZunoSimpleApi> ZunoLiveApi::getRtmpUrl(const std::string& roomId,
                                                       RoomStatus roomState,
                                                       uint64_t screenType,
                                                       SuccessBlock success,
                                                       FailBlock fail) {
  ZunoNetAccessHelper::Params params{
      {"roomId", base::Value(roomId)},
      {"status", base::Value(std::to_string(static_cast<int64_t>(roomState)))},
      {"type", base::Value(std::to_string(screenType))}};
  auto sent =
      ZunoNetAccessHelper::request({.url = liveUrl("assistant/live_status_mng"),
                                    .params = std::move(params),
                                    .resultKey = "data",
                                    .resultClass = ZunoMappedClass::model<ZunoLiveStatusMng>(),
                                    .timeoutSeconds = kGoLiveTimeoutSeconds},
                                   passOn(std::move(success)), passOn(std::move(fail)));
  // Sent, a go-live may open the room whatever comes back (its answer comes on the main queue,
  // after this).
  if (sent && roomState == RoomStatus::Live) {
    ++gGoLivesSent;
    ZunoLiveConfig::sharedConfig().setRoomMaybeLive(
        ZunoLiveConfig::RoomMaybeLive{roomId, screenType == 1});
  }
  return sent;
}

void ZunoLiveApi::closeRoom(const std::string& roomId, bool vertical, CloseDone done) {
  BASE_DCHECK_MAIN_THREAD();
  ++gClosesUnderWay;
  tryToClose(roomId, vertical, gGoLivesSent.load(), kCloseTries, std::move(done));
}

bool ZunoLiveApi::isClosingRoom() {
  return gClosesUnderWay.load() > 0;
}

void ZunoLiveApi::closeRoomLeftLive(CloseDone done) {
  BASE_DCHECK_MAIN_THREAD();
  auto& config = ZunoLiveConfig::sharedConfig();
  if (config.checkedRoomLeftLive())
    return;
  config.setCheckedRoomLeftLive(true);
  if (const auto left = config.roomMaybeLive())
    closeRoom(left->roomId, left->vertical, std::move(done));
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
  ZunoNetAccessHelper::request({.url = liveUrl("mhand/Assistant/getRoomGift"),
                                .params = {{"roomId", base::Value(roomId)}},
                                .maxListEntries = kMaxRoomGifts},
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

std::optional<std::string> ZunoLiveApi::nodeFromReply(std::string_view reply) {
  // The scheduler may break its answer over lines or pad it: every blank, tab and line break
  // goes, wherever it stands.
  std::string url;
  for (char c : reply) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
      continue;
    if (url.size() > net::kMaxRtmpAddressBytes)
      return std::nullopt;
    url.push_back(c);
  }
  // The same check the publisher makes: an address it refuses would end the broadcast that
  // the site's own address could have carried.
  if (!net::isPublishableRtmpAddress(url))
    return std::nullopt;
  return url;
}
