/*
 * Routes one decoded notice to the observer method that matches its name, pulling out the parts of
 * the user info that the method takes; a name matching none of the listed notifications is
 * ignored.
 */
#include "danmaku/ZunoDanmakuRoomObserver.h"

#include <string_view>

#include "danmaku/ZunoDanmakuNotifications.h"

namespace {

// Gives an empty string when the info is not a dictionary or lacks the key.
std::string entryText(const base::Value& info, const char* key) {
  const base::Value* entry = info.isDictionary() ? info.find(key) : nullptr;
  return entry ? entry->stringValue() : std::string();
}

}  // namespace

void ZunoDeliverRoomEvent(const ZunoDanmakuNotice& notice, ZunoDanmakuRoomObserver& observer) {
  const std::string_view name = notice.name;
  const base::Value& info = notice.userInfo;
  if (name == ZunoReceiveDanmakuNotification) {
    // A comment whose "danmaku" entry is missing or not a string is dropped without a call.
    const base::Value* text = info.isDictionary() ? info.find("danmaku") : nullptr;
    if (text && text->isString())
      observer.onComment(text->string());
  } else if (name == ZunoRoomOnlineChangeNotification) {
    const base::Value* count = info.isDictionary() ? info.find("count") : nullptr;
    // Unlike a comment, a missing "count" still calls the observer, with an empty value.
    observer.onViewerCount(count ? *count : base::Value());
  } else if (name == ZunoLiveDidReceiveGiftNotification) {
    // Gifts, welcomes and comment messages get the whole user info unchanged.
    observer.onGift(info);
  } else if (name == ZunoLiveLordEnterNotification) {
    observer.onWelcome(info);
  } else if (name == ZunoLiveReceiveDanmuDicNotification) {
    observer.onCommentMessage(info);
  } else if (name == ZunoWebLiveRoomCutOffNotification) {
    // Each room command carries its "msg" text, or an empty one when there is none.
    observer.onRoomCommand(ZunoRoomCommand::WebCutOff, entryText(info, "msg"));
  } else if (name == ZunoMediaPlayerEndLiveNotification) {
    observer.onRoomCommand(ZunoRoomCommand::PlayingEnd, entryText(info, "msg"));
  } else if (name == ZunoMediaPlayerCutOffNotification) {
    observer.onRoomCommand(ZunoRoomCommand::CuttingOff, entryText(info, "msg"));
  } else if (name == ZunoLiveLockRoomNotification) {
    observer.onRoomCommand(ZunoRoomCommand::LockRoom, entryText(info, "msg"));
  }
}
