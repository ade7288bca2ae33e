#pragma once

// The notifications through which the comment sockets report what arrives, and which the
// interaction page, the gift views and the danmaku probe observe. Every one is posted on the
// main queue with no sender object; ZunoRoomEventNotices makes them from the typed room events.
// These names and their user-info keys are a contract: keep them.

// Viewer count: userInfo "count" (number).
inline constexpr const char* ZunoRoomOnlineChangeNotification = "ZunoRoomOnlineChangeNotification";
// A comment for the overlay: userInfo "cid" (the room id) and "danmaku" (the comment array
// text, or a plain comment's text unchanged).
inline constexpr const char* ZunoReceiveDanmakuNotification = "ZunoReceiveDanmakuNotification";
// The rest carry the whole command message as their userInfo (the first protocol version's
// end-of-live notice carries none).
// (The posted name keeps its spelling, which observers know; only the C++ name is mended.)
inline constexpr const char* ZunoLiveReceiveDanmuDicNotification =
    "ZunoLiveRecieveDanmuDicNotification";
inline constexpr const char* ZunoLiveDidReceiveMessageNotification =
    "ZunoLiveDidReceiveMessageNotification";
inline constexpr const char* ZunoLiveDidReceiveGiftNotification =
    "ZunoLiveDidReceiveGiftNotification";
inline constexpr const char* ZunoLiveLordEnterNotification = "ZunoLiveLordEnterNotification";
inline constexpr const char* ZunoMediaPlayerEndLiveNotification =
    "ZunoMediaPlayerEndLiveNotification";
inline constexpr const char* ZunoWebLiveRoomCutOffNotification =
    "ZunoWebLiveRoomCutOffNotification";
inline constexpr const char* ZunoMediaPlayerCutOffNotification =
    "ZunoMediaPlayerCutOffNotification";
inline constexpr const char* ZunoLiveLockRoomNotification = "ZunoLiveLockRoomNotification";
