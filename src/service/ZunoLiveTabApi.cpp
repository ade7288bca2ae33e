/*
 * Sends the in-room tab's requests to the live site and hands each reply to a typed action. Most
 * calls go through getModel. It asks for the reply's "data" mapped to T, bounds the reply's lists
 * while they are read, and turns either outcome into one call of the action: the model, or a data
 * error carrying the call's domain. roomParams supplies the "room_id" parameter that most calls
 * share, and getLiveOperationWithRoomId adds a type and the screen-scale text to it. addBlackList
 * is a POST whose whole reply is passed on wrapped but unmapped.
 */
#include "service/ZunoLiveTabApi.h"

#include <utility>

#include "model/ZunoLiveAppRoom.h"
#include "model/ZunoLiveDanmuConfig.h"
#include "model/ZunoLiveFansRank.h"
#include "model/ZunoLiveFeed.h"
#include "model/ZunoLiveHistoryMsg.h"
#include "model/ZunoLiveOperation.h"
#include "model/ZunoServiceHosts.h"
#include "request/ZunoApiV2Base.h"
#include "request/ZunoApiV2Helper.h"
#include "service/ZunoLiveApi.h"
#include "service/ZunoNetAccessHelper.h"

namespace {

// One mapped call: the "data" mapped to T, checked for its class before it is handed on.
template <class T>
void getModel(const std::string& path,
              ZunoNetAccessHelper::Params params,
              const char* errorDomain,
              ZunoLiveTabApi::Action<T> action,
              size_t maxListEntries = ZunoApiV2Base::kDefaultMaxListEntries,
              base::Json::KeptItems kept = base::Json::KeptItems::First) {
  // Both handlers below copy this pointer, so the action is moved in once and shared by the two,
  // not copied into each.
  auto shared = std::make_shared<ZunoLiveTabApi::Action<T>>(std::move(action));
  ZunoNetAccessHelper::request(
      {.url = ZunoServiceHosts::url(ZunoSite::Live, path),
       .params = std::move(params),
       .resultKey = "data",
       .resultClass = ZunoMappedClass::model<T>(),
       .maxListEntries = maxListEntries,
       .listEntriesKept = kept},
      [shared, errorDomain](const ZunoResultPtr& result) {
        // An empty action means nobody is listening, so the reply is dropped.
        if (!*shared)
          return;
        // A null result, or one whose model is not a T (modelAs gives null), falls through to the
        // data error below.
        if (auto model = result ? result->modelAs<T>() : nullptr) {
          (*shared)(model, nullptr);
          return;
        }
        (*shared)(nullptr, ZunoError::getErrorWithDomain(errorDomain, -1, std::string("数据错误"),
                                                         std::nullopt, ZUNO_ERROR_TRACKER()));
      },
      [shared](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        // The request's own error is passed on unchanged, and the reply that came with it is not
        // forwarded.
        if (*shared)
          (*shared)(nullptr, error);
      });
}

ZunoNetAccessHelper::Params roomParams(const std::string& roomId) {
  // The key is "room_id". addBlackList sends "roomid" instead.
  return {{"room_id", base::Value(roomId)}};
}

// The "%@" text of the screen's scale: "2" for 2.0, "2.5" for 2.5.
std::string scaleText() {
  // Example: 3.0 gives whole 3, which equals the scale, so the answer is "3" with no decimal
  // point.
  double scale = ZunoApiV2Helper::screenScale();
  // Truncates toward zero, so the comparison below holds only when the scale has no fractional
  // part.
  auto whole = static_cast<int64_t>(scale);
  if (static_cast<double>(whole) == scale)
    return std::to_string(whole);
  // std::to_string prints six decimals, so 2.5 becomes "2.500000", and the loop trims it to "2.5".
  std::string text = std::to_string(scale);
  while (!text.empty() && text.back() == '0')
    text.pop_back();
  return text;
}

}  // namespace

void ZunoLiveTabApi::getLiveRoomWithId(const std::string& roomId, Action<ZunoLiveAppRoom> action) {
  // Read with the catalogue's bound, as every list of the reply is bounded alike while it is
  // read; the lists that become rows are cut to theirs once it is mapped.
  getModel<ZunoLiveAppRoom>(
      "AppRoom/index", roomParams(roomId), kGetLiveRoomError,
      [action = std::move(action)](const std::shared_ptr<ZunoLiveAppRoom>& room,
                                   const ZunoErrorPtr& error) {
        if (room) {
          // resize keeps the front of the list: a toplist of 250 drops its last 50 and keeps the
          // first 200.
          if (room->toplist.size() > kMaxRoomListEntries)
            room->toplist.resize(kMaxRoomListEntries);
          if (room->recommend.size() > kMaxRoomListEntries)
            room->recommend.resize(kMaxRoomListEntries);
        }
        // The room is trimmed before the action sees it. The action gets the room or the error
        // from getModel, never both.
        if (action)
          action(room, error);
      },
      ZunoLiveApi::kMaxRoomGifts);
}

void ZunoLiveTabApi::getLiveFeedWithRoomId(const std::string& roomId, Action<ZunoLiveFeed> action) {
  // Each list in the feed reply is cut to its first kMaxRankEntries (100) while the reply is read.
  getModel<ZunoLiveFeed>("AppRoom/getGiftTop", roomParams(roomId), kGetLiveFeedError,
                         std::move(action), kMaxRankEntries);
}

// With KeptItems::Last, a list longer than the default bound loses its oldest entries, not its
// newest.
void ZunoLiveTabApi::getLiveRoomMsgWithRoomId(const std::string& roomId,
                                              Action<ZunoLiveHistoryMsg> action) {
  // The newest comments come last, and the page shows the newest it can hold.
  getModel<ZunoLiveHistoryMsg>("AppRoom/msg", roomParams(roomId), kGetLiveRoomMsgError,
                               std::move(action), ZunoApiV2Base::kDefaultMaxListEntries,
                               base::Json::KeptItems::Last);
}

void ZunoLiveTabApi::getLiveOperationWithRoomId(const std::string& roomId,
                                                const std::string& type,
                                                Action<ZunoLiveOperation> action) {
  // Starts from the shared "room_id" dictionary, and the two extra keys are added to it.
  ZunoNetAccessHelper::Params params = roomParams(roomId);
  params["type"] = base::Value(type);
  // Sends scaleText(), for example "2" or "2.5", rather than a number value.
  params["scale"] = base::Value(scaleText());
  getModel<ZunoLiveOperation>("AppRoom/opTop", std::move(params), kGetLiveOperationError,
                              std::move(action), kMaxRankEntries);
}

void ZunoLiveTabApi::getLiveFanRankWithRoomId(const std::string& roomId,
                                              Action<ZunoLiveFansRank> action) {
  // Keeps only the first 100 places of each list in the fan ranking reply.
  getModel<ZunoLiveFansRank>("AppRoom/medalRankList", roomParams(roomId), kGetLiveFanRankError,
                             std::move(action), kMaxRankEntries);
}

void ZunoLiveTabApi::getLiveDanmuConfig(Action<ZunoLiveDanmuConfig> action) {
  // The query is written into the path and the parameter dictionary is empty.
  getModel<ZunoLiveDanmuConfig>("appRoom/danmuConfig?type=all", {}, kGetLiveDanmuConfigError,
                                std::move(action));
}

void ZunoLiveTabApi::addBlackList(
    const std::string& uid,
    const std::string& roomId,
    std::function<void(const ZunoResultPtr& result, const ZunoErrorPtr& error)> action) {
  // Shared between the two handlers, the same way getModel shares its action.
  auto shared = std::make_shared<decltype(action)>(std::move(action));
  ZunoNetAccessHelper::request(
      {.method = ZunoRequestMethod::PostQuery,
       .url = ZunoServiceHosts::url(ZunoSite::Live, "mhand/Assistant/roomBlockUser"),
       .params = {{"roomid", base::Value(roomId)}, {"uid", base::Value(uid)}}},
      [shared](const ZunoResultPtr& result) {
        // No result key is set, so the result is the whole reply wrapped with the default object
        // class.
        if (*shared)
          (*shared)(result, nullptr);
      },
      [shared](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        // The error path passes null as the result, whatever reply arrived.
        if (*shared)
          (*shared)(nullptr, error);
      });
}
