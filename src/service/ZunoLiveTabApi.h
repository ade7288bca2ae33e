#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "model/ZunoError.h"
#include "model/ZunoResult.h"

class ZunoLiveAppRoom;
class ZunoLiveFeed;
class ZunoLiveHistoryMsg;
class ZunoLiveOperation;
class ZunoLiveFansRank;
class ZunoLiveDanmuConfig;

// The in-room tab panel's calls to the live site. Each action block gets exactly one of
// (result, null) or (null, error), on the main queue; without a network nothing is sent and the
// error is ZunoNetAccessHelper::noNetworkError(). A reply
// whose "data" does not give the expected model fails with the call's own domain, code -1,
// "数据错误" (and no "m_msg"); a failed request passes the request's error on.
class ZunoLiveTabApi {
 public:
  template <class T>
  using Action = std::function<void(const std::shared_ptr<T>& result, const ZunoErrorPtr& error)>;

  static constexpr const char* kGetLiveRoomError = "ZunoGetLiveRoomError";
  static constexpr const char* kGetLiveFeedError = "ZunoGetLiveFeedError";
  static constexpr const char* kGetLiveRoomMsgError = "ZunoGetLiveRoomMsgError";
  static constexpr const char* kGetLiveOperationError = "ZunoGetLiveOperationError";
  static constexpr const char* kGetLiveFanRankError = "ZunoGetLiveFanRankError";
  static constexpr const char* kGetLiveDanmuConfigError = "ZunoGetLiveDanmuConfigError";

  // Entries kept of each list in a reply, dropped while the reply is read: a ranking page shows
  // its first hundred places. The room's shown lists (ranking tabs, recommended rooms) keep
  // their first kMaxRoomListEntries, the site's few dozen; its gift catalogue and ignored gifts,
  // which are looked up by gift id and never shown as rows, keep ZunoLiveApi::kMaxRoomGifts.
  static constexpr size_t kMaxRankEntries = 100;
  static constexpr size_t kMaxRoomListEntries = 200;

  // "AppRoom/index" with "room_id"; the lists bounded as said above.
  static void getLiveRoomWithId(const std::string& roomId, Action<ZunoLiveAppRoom> action);
  // "AppRoom/getGiftTop" with "room_id".
  static void getLiveFeedWithRoomId(const std::string& roomId, Action<ZunoLiveFeed> action);
  // "AppRoom/msg" with "room_id".
  static void getLiveRoomMsgWithRoomId(const std::string& roomId,
                                       Action<ZunoLiveHistoryMsg> action);
  // "AppRoom/opTop" with "room_id", "type" and "scale" (the screen's scale, in place of the
  // common one).
  static void getLiveOperationWithRoomId(const std::string& roomId,
                                         const std::string& type,
                                         Action<ZunoLiveOperation> action);
  // "AppRoom/medalRankList" with "room_id".
  static void getLiveFanRankWithRoomId(const std::string& roomId, Action<ZunoLiveFansRank> action);
  // "appRoom/danmuConfig?type=all": the signed query follows after a second "?".
  static void getLiveDanmuConfig(Action<ZunoLiveDanmuConfig> action);
  // POST "mhand/Assistant/roomBlockUser" with "roomid" and "uid": (wrapped whole reply, null) or
  // (null, the request's error).
  static void addBlackList(
      const std::string& uid,
      const std::string& roomId,
      std::function<void(const ZunoResultPtr& result, const ZunoErrorPtr& error)> action);
};
