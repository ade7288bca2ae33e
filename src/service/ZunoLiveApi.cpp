/*
 * Wraps the live site's calls and tracks, for the whole launch, whether rooms it opened may still
 * be on the air. Each call builds a request for ZunoNetAccessHelper, and passOn adapts the
 * caller's blocks. getRtmpUrl counts go-lives in the shared RoomCloses state. closeRoom starts
 * tryToClose, which retries the Off call and records a confirmed or refused close against the
 * go-live count it began with. Every state change goes through changeCloses so the fate observer
 * hears each move. Closes still in flight hold back any go-live queued with afterClosesOf until
 * they finish.
 */
#include "service/ZunoLiveApi.h"

#include "platform/base/SequenceChecker.h"
#include "platform/net/RtmpAddress.h"

#include <map>
#include <utility>
#include <vector>

#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "model/ZunoLiveStatusMng.h"
#include "model/ZunoPrepareDefaults.h"
#include "model/ZunoServiceHosts.h"
#include "request/ZunoApiV2Base.h"
#include "service/ZunoNetAccessHelper.h"

namespace {

std::string liveUrl(std::string_view path) {
  return ZunoServiceHosts::url(ZunoSite::Live, path);
}

// A null block is tolerated: the adapter skips the call.
ZunoNetAccessHelper::CompletionHandler passOn(ZunoLiveApi::SuccessBlock success) {
  return [success = std::move(success)](const ZunoResultPtr& result) {
    if (success)
      success(result);
  };
}

// The helper's result argument is dropped, so fail always receives null as its second argument.
ZunoNetAccessHelper::ErrorHandler passOn(ZunoLiveApi::FailBlock fail) {
  return [fail = std::move(fail)](const ZunoErrorPtr& error, const ZunoResultPtr&) {
    if (fail)
      fail(error, nullptr);
  };
}

std::string liveRoomIdText() {
  return ZunoLiveConfig::sharedConfig().liveRoomId().value_or("");
}

using RoomFate = ZunoLiveApi::RoomFate;

// The go-lives and closes of this launch, and what they made of the rooms (main thread).
struct RoomCloses {
  // Go-lives sent so far, and those of them whose answers have not come.
  uint64_t goLivesSent = 0;
  uint64_t goLivesUnanswered = 0;
  // Whether any go-live or close was sent in this launch.
  bool touched = false;
  // The go-lives sent when the last confirmed close, or the last refused one, was sent.
  std::optional<uint64_t> confirmedAfter;
  std::optional<uint64_t> refusedAfter;
  // The words of the last recorded refusal. They are kept even after a later go-live moves the
  // fate away from CloseRefused.
  std::string refusedWords;
  // Closes that have tries left and no answer yet, by room; go-lives waiting for them.
  std::map<std::string, int> underWay;
  std::map<std::string, std::vector<std::function<void()>>> waiting;
  std::function<void(RoomFate)> observer;

  // An empty optional never equals the count, so the fate is never Closed before a close has been
  // recorded. Closed is checked first. For example, goLivesSent 2 with confirmedAfter 2 reads
  // Closed, and one more go-live makes goLivesSent 3, which falls back to MayBeLive.
  RoomFate fate() const {
    if (confirmedAfter == goLivesSent)
      return RoomFate::Closed;
    if (refusedAfter == goLivesSent)
      return RoomFate::CloseRefused;
    return touched ? RoomFate::MayBeLive : RoomFate::Untouched;
  }
};

RoomCloses& closes() {
  // Allocated once and never deleted, so no destructor runs on it at exit.
  static RoomCloses* state = new RoomCloses();
  return *state;
}

// Runs `change` on the closes' state and tells the observer when the rooms' fate moved.
template <class Change>
void changeCloses(Change&& change) {
  auto& state = closes();
  const RoomFate before = state.fate();
  change(state);
  if (state.fate() != before && state.observer) {
    // The observer is copied before it runs, so an observer that replaces itself through
    // setRoomFateObserver does not destroy the function being executed.
    auto observer = state.observer;
    observer(state.fate());
  }
}

std::string accountMid() {
  return ZunoLiveConfig::sharedConfig().mid().value_or("");
}

void tryToClose(std::string roomId,
                bool vertical,
                std::string mid,
                uint64_t goLivesBefore,
                int triesLeft,
                ZunoLiveApi::CloseDone done) {
  using Outcome = ZunoLiveApi::CloseOutcome;
  // finish ends one closeRoom call, however many tries it took. The room's count drops by one, and
  // only when it reaches zero are the callbacks parked by afterClosesOf released. They run after
  // `done`, so `done` sees the result first.
  auto finish = [roomId, done](ZunoLiveApi::CloseResult result) {
    std::vector<std::function<void()>> released;
    auto& state = closes();
    if (--state.underWay[roomId] <= 0) {
      state.underWay.erase(roomId);
      released = std::move(state.waiting[roomId]);
      state.waiting.erase(roomId);
    }
    if (done)
      done(result);
    for (auto& then : released)
      then();
  };
  // vertical maps to screen type 1 and otherwise to 2, matching getRtmpUrl's portrait and
  // landscape.
  ZunoLiveApi::getRtmpUrl(
      roomId, ZunoLiveApi::RoomStatus::Off, vertical ? 1 : 2,
      [=](const ZunoResultPtr&) {
        changeCloses([&](RoomCloses& state) {
          // A go-live sent since, or one sent before whose answer has not come, may open the
          // room again after this close: it stays marked.
          if (state.goLivesSent != goLivesBefore || state.goLivesUnanswered != 0)
            return;
          state.confirmedAfter = goLivesBefore;
          ZunoLiveConfig::sharedConfig().forgetRoomMaybeLive(mid, roomId);
        });
        finish({Outcome::Confirmed, {}});
      },
      [=](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        // A refusal needs only that no go-live was sent since, not that every go-live was
        // answered. It clears the mark and ends the tries at once.
        if (error && error->isSiteRefusal()) {
          changeCloses([&](RoomCloses& state) {
            if (state.goLivesSent != goLivesBefore)
              return;
            ZunoLiveConfig::sharedConfig().forgetRoomMaybeLive(mid, roomId);
            state.refusedAfter = goLivesBefore;
            state.refusedWords = error->mMsg().value_or("");
          });
          finish({Outcome::Refused, error->mMsg().value_or("")});
        } else if (triesLeft <= 1) {
          finish({Outcome::NotConfirmed, {}});
        } else if (closes().goLivesSent != goLivesBefore) {
          finish({Outcome::Overtaken, {}});
        } else {
          tryToClose(roomId, vertical, mid, goLivesBefore, triesLeft - 1, done);
        }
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
  // A go-live's answer, whichever it is, says that the site has dealt with it: until then a
  // close confirmed meanwhile may have come before it.
  const bool goLive = roomState == RoomStatus::Live;
  // Shared by both answer blocks. It is set only once the request is known to have been sent as a
  // go-live, and it is reset on the first answer, so goLivesUnanswered drops at most once per
  // counted go-live.
  auto counted = std::make_shared<bool>(false);
  auto answered = [counted] {
    if (*counted)
      changeCloses([](RoomCloses& state) { --state.goLivesUnanswered; });
    *counted = false;
  };
  auto sent = ZunoNetAccessHelper::request(
      {.url = liveUrl("assistant/live_status_mng"),
       .params = std::move(params),
       .resultKey = "data",
       .resultClass = ZunoMappedClass::model<ZunoLiveStatusMng>(),
       .timeoutSeconds = kGoLiveTimeoutSeconds},
      [answered, success = passOn(std::move(success))](const ZunoResultPtr& result) {
        answered();
        success(result);
      },
      [answered, fail = passOn(std::move(fail))](const ZunoErrorPtr& error,
                                                 const ZunoResultPtr& result) {
        answered();
        fail(error, result);
      });
  // Sent, a go-live may open the room whatever comes back (its answer comes on the main queue,
  // after this).
  if (sent && goLive) {
    *counted = true;
    changeCloses([](RoomCloses& state) {
      ++state.goLivesSent;
      ++state.goLivesUnanswered;
      state.touched = true;
    });
    // The mark is stored under the current account, as portrait when screenType is 1.
    ZunoLiveConfig::sharedConfig().markRoomMaybeLive(
        accountMid(), ZunoLiveConfig::RoomMaybeLive{roomId, screenType == 1});
  }
  return sent;
}

void ZunoLiveApi::closeRoom(const std::string& roomId, bool vertical, CloseDone done) {
  BASE_DCHECK_MAIN_THREAD();
  // An id that cannot name a room returns before anything is counted, so `done` is never called
  // for it.
  if (!ZunoLiveConfig::canNameRoom(roomId))
    return;
  // The close is counted before the first try so that isClosingRoom and afterClosesOf see it at
  // once. goLivesSent is read afterwards as the snapshot that later tries compare against.
  changeCloses([&](RoomCloses& state) {
    ++state.underWay[roomId];
    state.touched = true;
  });
  tryToClose(roomId, vertical, accountMid(), closes().goLivesSent, kCloseTries, std::move(done));
}

std::string ZunoLiveApi::wordsOf(const CloseResult& result) {
  switch (result.outcome) {
    case CloseOutcome::NotConfirmed:
      return ZunoPrepareDefaults::kRoomMayStayLiveText;
    case CloseOutcome::Refused:
      // The refusal text is placed before the site's words, which may be empty.
      return ZunoPrepareDefaults::kRoomCloseRefusedText + result.siteWords;
    case CloseOutcome::Confirmed:
    case CloseOutcome::Overtaken:
      break;
  }
  return {};
}

bool ZunoLiveApi::isClosingRoom() {
  BASE_DCHECK_MAIN_THREAD();
  return !closes().underWay.empty();
}

void ZunoLiveApi::afterClosesOf(const std::string& roomId, std::function<void()> then) {
  BASE_DCHECK_MAIN_THREAD();
  auto& state = closes();
  // While a close of this room is still counted, `then` is queued until finish releases it.
  // Otherwise it runs here, synchronously.
  if (state.underWay.count(roomId))
    state.waiting[roomId].push_back(std::move(then));
  else if (then)
    then();
}

void ZunoLiveApi::closeRoomLeftLive(CloseDone done) {
  BASE_DCHECK_MAIN_THREAD();
  auto& config = ZunoLiveConfig::sharedConfig();
  const std::string mid = accountMid();
  if (config.checkedRoomLeftLiveOf() == mid)
    return;
  // The account is recorded as checked before any close starts. A second call in this launch
  // therefore does nothing, even when no room was marked.
  config.setCheckedRoomLeftLiveOf(mid);
  if (const auto left = config.roomMaybeLive(mid))
    closeRoom(left->roomId, left->vertical, std::move(done));
}

ZunoLiveApi::RoomFate ZunoLiveApi::roomFate() {
  BASE_DCHECK_MAIN_THREAD();
  return closes().fate();
}

std::string ZunoLiveApi::refusedWords() {
  BASE_DCHECK_MAIN_THREAD();
  return closes().refusedWords;
}

void ZunoLiveApi::setRoomFateObserver(std::function<void(RoomFate fate)> observer) {
  BASE_DCHECK_MAIN_THREAD();
  closes().observer = std::move(observer);
}

void ZunoLiveApi::getNGBRtmpUrl(const std::string& rtmpUrl, SuccessBlock success, FailBlock fail) {
  // One Accept value: the reply is taken as raw bytes whatever its type.
  std::map<std::string, std::string> headers{
      {"Accept", "text/plain"}, {"WS_URL", rtmpUrl}, {"WS_RETIP_NUM", "1"}, {"WS_URL_TYPE", "3"}};
  // An empty path asks the scheduler host's root, and the rtmp address travels in the WS_URL
  // header.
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
  // 0 and 1 map to the two states, and any other number gives none.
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
    // The length is checked before each append, so an overlong reply stops early instead of being
    // copied whole.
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
