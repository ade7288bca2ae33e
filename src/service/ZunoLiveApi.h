#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/ZunoError.h"
#include "model/ZunoResult.h"

class ZunoSimpleApi;

// The live site's calls of the going-live and live-room screens. Every call asks the network
// check first: without a network nothing is sent and the failure block hears
// ZunoNetAccessHelper::noNetworkError(). Exactly one block runs, on the main queue. Successes carry
// "m_code" and "m_msg"; errors carry "m_msg".
class ZunoLiveApi {
 public:
  using SuccessBlock = std::function<void(const ZunoResultPtr& result)>;
  // The second argument is always null.
  using FailBlock = std::function<void(const ZunoErrorPtr& error, const ZunoResultPtr& result)>;

  // The site's failure codes the screens branch on (the error's code).
  enum class Failure : int64_t {
    RoomNotOpened = -700,
    RoomCutOff = -701,
    PhoneNotBound = -800,
    ProbationOver = -801,
  };
  // Whether a room is on the air, as the site sends it and is told it ("status" 1 or 0).
  enum class RoomStatus : int64_t { Off = 0, Live = 1 };
  // The status in a getLiveRoomStatus reply ("data" -> "status"; none reads as Off), or none for
  // a number that is neither.
  static std::optional<RoomStatus> liveRoomStatusOf(const ZunoResultPtr& result);

  // The error carries the site's code for `failure`.
  static bool failedWith(const ZunoErrorPtr& error, Failure failure) {
    return error && error->code() == static_cast<int64_t>(failure);
  }

  // "assistant/getRoomInfo" with "uId": the "data" mapped to ZunoLiveRoomInfo. A user without a
  // room fails with the server's code (RoomNotOpened, PhoneNotBound).
  static void getRoomInfo(const std::string& uId, SuccessBlock success, FailBlock fail);
  // "assistant/live_status_mng": `roomState` Live opens the room and gives the push address,
  // Off closes it; `screenType` 1 portrait, 2 landscape. The "data" mapped to ZunoLiveStatusMng.
  // Opening fails with ProbationOver (probation over, room frozen), PhoneNotBound or RoomCutOff
  // (the room cut off, the reason in "m_msg"). The request gives up after
  // kGoLiveTimeoutSeconds, as the site's other calls do, so the spinner of a start on a site
  // that answers drip by drip does not stay a minute. Answers the request it queued.
  static constexpr double kGoLiveTimeoutSeconds = 15;
  static std::shared_ptr<ZunoSimpleApi> getRtmpUrl(const std::string& roomId,
                                                   RoomStatus roomState,
                                                   uint64_t screenType,
                                                   SuccessBlock success,
                                                   FailBlock fail);
  // Opening a room keeps it in the settings, under the account that opened it, as one that may
  // be on the air (ZunoLiveConfig::roomMaybeLive) until a close of it is confirmed: a start
  // whose answer never came may have opened it all the same.
  //
  // Closes the room on the site (getRtmpUrl with Off), again while the site has not confirmed
  // the close (no reply, one that cannot be read, an HTTP failure), kCloseTries times in all,
  // and never once a go-live has been sent since (a later try would close the new broadcast).
  // A refusal in the site's own words (its reply with a refusal code) ends the close at once:
  // the site will not take this close from this account, asked again or not, so the mark goes
  // too. A confirmed close clears the settings' mark unless a go-live was sent meanwhile or is
  // still unanswered. An id that cannot name a room (ZunoLiveConfig::canNameRoom) sends
  // nothing and hears nothing. `done` hears how it ended, on the main queue. Main thread.
  static constexpr int kCloseTries = 3;
  enum class CloseOutcome { Confirmed, NotConfirmed, Refused, Overtaken };
  struct CloseResult {
    CloseOutcome outcome = CloseOutcome::NotConfirmed;
    // A refusal's words, as the site gave them (its "msg", else its message).
    std::string siteWords;
  };
  using CloseDone = std::function<void(const CloseResult& result)>;
  static void closeRoom(const std::string& roomId, bool vertical, CloseDone done = nullptr);
  // What the anchor is told of a close that ended so: the room may still be on the air, or
  // the site's refusal in its words; empty for a close that needs no word.
  static std::string wordsOf(const CloseResult& result);
  // Whether a close has tries left and no answer yet: what a quitting app waits for.
  static bool isClosingRoom();
  // Runs `then` once no close of `roomId` has tries left: at once when none has. A go-live
  // waits so: sent while a close of the room is on its way, it would be taken off the air by
  // that close as soon as the site takes it. Main thread.
  static void afterClosesOf(const std::string& roomId, std::function<void()> then);
  // Closes the room an earlier launch of the logged-in account (ZunoLiveConfig::mid) may have
  // left on the air (the settings' mark), the first time it is asked for that account in a
  // launch: with a session, so after the login. Nothing is sent, and `done` is not called,
  // when the account has no room marked or it was asked before. Another account's mark is
  // kept for its own return.
  static void closeRoomLeftLive(CloseDone done);

  // What became of the rooms this launch opened or closed, for an app that ends: Untouched
  // (no go-live, no close), MayBeLive (a go-live sent and no close confirmed since, a close
  // under way, or none confirmed: the account's next start closes it), Closed (the last close
  // was confirmed after every go-live had been answered) or CloseRefused (the site refused
  // the close, in refusedWords()). Main thread.
  enum class RoomFate { Untouched, MayBeLive, Closed, CloseRefused };
  static RoomFate roomFate();
  static std::string refusedWords();
  // Told each change of roomFate(), on the main thread; set once by the shell.
  static void setRoomFateObserver(std::function<void(RoomFate fate)> observer);

  // Asks the CDN edge scheduler for a better node for `rtmpUrl` (sent as the WS_URL header,
  // never in the query). 2 s time-out; the success block gets the raw reply bytes. Turn them
  // into the push URL with nodeFromReply().
  static void getNGBRtmpUrl(const std::string& rtmpUrl, SuccessBlock success, FailBlock fail);
  // "mhand/Assistant/getRoomGift" with "roomId": the whole reply wrapped (SKVObject), each of
  // its lists cut to kMaxRoomGifts entries while it is read. The room's gift catalogue is looked
  // up by the ids that gifts on the comment connection name, never shown as rows, so it keeps
  // what a site can send: the bound is one of memory only (some megabytes at the most), far
  // above any real catalogue of a few dozen gifts.
  static constexpr size_t kMaxRoomGifts = 10000;
  static void getRoomGift(const std::string& roomId, SuccessBlock success, FailBlock fail);
  // "mhand/Assistant/getRoomRcost" (POST) for ZunoLiveConfig's liveRoomId: the whole reply
  // wrapped. `roomId` is not used. Failures reach `fail` too.
  static void getLiveScore(const std::string& roomId, SuccessBlock success, FailBlock fail);
  // "mhand/Assistant/getRoomLiveStatus" for ZunoLiveConfig's liveRoomId: the whole reply
  // wrapped ("data" -> "status": 1 live, 0 not; read it with liveRoomStatusOf).
  static void getLiveRoomStatus(SuccessBlock success, FailBlock fail);

  // The push URL the CDN node reply names: the reply without any blank, tab or line break, when
  // that is an address the publisher can use (net::isPublishableRtmpAddress: rtmp:// or
  // rtmps://, whose server publishing verifies); otherwise none, and the site's address stays.
  static std::optional<std::string> nodeFromReply(std::string_view reply);
};
