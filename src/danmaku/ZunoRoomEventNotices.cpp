#include "danmaku/ZunoRoomEventNotices.h"

#include "danmaku/ZunoDanmakuNotifications.h"

namespace {

// One overload per kind: a kind without its notifications does not build.
struct Notices {
  using List = std::vector<ZunoDanmakuNotice>;

  List operator()(const ZunoViewerCount& e) const {
    return {{ZunoRoomOnlineChangeNotification, base::Value::dictionary({{"count", e.count}})}};
  }
  List operator()(const ZunoOverlayComment& e) const {
    return {{ZunoReceiveDanmakuNotification,
             base::Value::dictionary({{"cid", base::Value(e.cid)}, {"danmaku", e.danmaku}})}};
  }
  // Gifts, welcomes and comment messages each go to their own observers first and then, as a
  // message, to the interaction page.
  List operator()(const ZunoGiftMessage& e) const {
    return {{ZunoLiveDidReceiveGiftNotification, e.message},
            {ZunoLiveDidReceiveMessageNotification, e.message}};
  }
  List operator()(const ZunoWelcomeMessage& e) const {
    return {{ZunoLiveLordEnterNotification, e.message},
            {ZunoLiveDidReceiveMessageNotification, e.message}};
  }
  List operator()(const ZunoCommentMessage& e) const {
    return {{ZunoLiveReceiveDanmuDicNotification, e.message},
            {ZunoLiveDidReceiveMessageNotification, e.message}};
  }
  List operator()(const ZunoWebLiveRoomCutOff& e) const {
    return {{ZunoWebLiveRoomCutOffNotification, e.message}};
  }
  List operator()(const ZunoPlayingEnd& e) const {
    return {{ZunoMediaPlayerEndLiveNotification, e.message}};
  }
  List operator()(const ZunoCuttingOff& e) const {
    return {{ZunoMediaPlayerCutOffNotification, e.message}};
  }
  List operator()(const ZunoLockingRoom& e) const {
    return {{ZunoLiveLockRoomNotification, e.message}};
  }
};

}  // namespace

std::vector<ZunoDanmakuNotice> ZunoRoomEventNotices(const ZunoRoomEvent& event) {
  return std::visit(Notices{}, event);
}
