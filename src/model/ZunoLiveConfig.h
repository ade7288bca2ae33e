#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "model/ZunoSceneType.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/Value.h"

namespace base {
class UserDefaults;
}
class ZunoLiveRoomInfo;

// The one app-wide store of settings and of the login session.
//
// Persisted values go straight to the standard user-defaults store under fixed keys (nothing is
// cached here, nothing is validated, no notification is sent); the rest lives in memory for the
// life of the process. Persisted values may be read and written from any thread (the store
// locks); the memory-only values are guarded by a lock of their own.
//
// Texts that may be absent are std::optional: writing nullopt removes the key and reads back as
// nullopt, while an empty text is stored and read back as such.
class ZunoLiveConfig {
 public:
  // The shared store, created on the first call. That first call also records whether the
  // device is a pad (for the "device" parameter of signed requests) and registers the defaults
  // "firstRunAppTime" = -1 and "lastReportDelayTime" = -1. Start-up makes it on the main thread
  // before any signed request.
  static ZunoLiveConfig& sharedConfig();
  // The flag recorded by the first sharedConfig() (false before).
  static bool isPadDevice();
  // Where the first sharedConfig() learns the idiom; the app wires it to the screen. Phone when
  // unset.
  static void setPadIdiomSource(std::function<bool()> source);
  // Where hasCameraPersion / hasMicPersion ask; authorised when unset (a desktop has no
  // permission prompt).
  static void setCameraAuthorizationSource(std::function<bool()> source);
  static void setMicrophonePermissionSource(std::function<bool()> source);
  // The bundle version ("build" of signed requests): the build setting CASTNOVA_BUNDLE_VERSION
  // unless the app sets another.
  static void setBundleVersion(std::string version);

  // Tests: forget the shared instance and the device flag, as a process restart would (call
  // base::UserDefaults::resetSharedInstancesForTesting() too for the stored values).
  static void resetSharedForTesting();

  base::UserDefaults& store() const;
  void synchronize() const;
  // A table of defaults that is never filled: nullopt for every key.
  static std::optional<base::Value> defaultValue(const std::string& key);

  // ---- Persisted ---------------------------------------------------------------------------
  int64_t firstRunAppTime() const;  // "firstRunAppTime", -1 when never written (sync)
  void setFirstRunAppTime(int64_t seconds);
  int64_t lastReportDelayTime() const;  // "lastReportDelayTime", -1 when never written (sync)
  void setLastReportDelayTime(int64_t seconds);
  double lastRunAppTime() const;  // "LAST_RUN_APP_TIME" (sync)
  void setLastRunAppTime(double seconds);

  std::optional<std::string> username() const;  // "username"
  void setUsername(std::optional<std::string> value);
  std::optional<std::string> accessKey() const;  // "accessKey"
  void setAccessKey(std::optional<std::string> value);
  std::optional<std::string> mid() const;  // "mid"
  void setMid(std::optional<std::string> value);
  // "expires": read back as text; a number written with setExpiresObject reads as its decimal
  // text.
  std::optional<std::string> expires() const;
  void setExpires(std::optional<std::string> value);
  void setExpiresObject(base::Value value);

  bool ignorePoster() const;  // "ignorePoster"
  void setIgnorePoster(bool value);
  bool isLiveVertical() const;  // "isLiveVertical"
  void setIsLiveVertical(bool value);
  bool isLogoutSelected() const;  // "IS_LOGOUT_SELECTED"
  void setIsLogoutSelected(bool value);
  bool isFirstTopic() const;  // "TOPIC_FIRST_LOAD"
  void setIsFirstTopic(bool value);
  bool isClearGuide() const;  // "FIRST_GUIDE_CLEAR"
  void setIsClearGuide(bool value);
  bool isUserCenterGuide() const;  // "IS_FIRST_USECENTER_LOAD"
  void setIsUserCenterGuide(bool value);
  bool hasReachableNetwork() const;  // "HAS_REACHABLE_NETWORK" (the previous run's until set)
  void setHasReachableNetwork(bool value);
  // "giftImageDic": a dictionary of gift id text to image URL text; null when not a dictionary.
  base::Value giftImageDic() const;
  void setGiftImageDic(base::Value value);
  // "BAR_STATE_ARRAY": an array of integer tags; null when not an array (sync).
  base::Value barStateArray() const;
  void setBarStateArray(base::Value value);
  void removeBarState();
  // "beautyNum", stored as a 32-bit float: 0.55 reads back as 0.550000011920929.
  double beautyNum() const;
  void setBeautyNum(double value);
  bool isTabControllerShow() const;  // "isTabControllerShow"
  void setIsTabControllerShow(bool value);
  uint64_t clearType() const;  // "LIVE_CLEAR_TYPE": 200 person, 201 outdoor (sync)
  void setClearType(uint64_t value);
  // The stored number as a scene: none while unset or when it names no scene.
  std::optional<ZunoSceneType> sceneType() const;
  void setSceneType(ZunoSceneType type);
  std::optional<std::string> userCustomTopic() const;  // "CUSTOM_TOPIC" (sync)
  void setUserCustomTopic(std::optional<std::string> value);
  // "FIRST_VERTICAL_LIVE" / "FIRST_HORIZONTAL_LIVE", stored inverted: true when never written.
  bool isFirstVerticalLive() const;
  void setFirstVerticalLive(bool value);
  bool isFirstHorizontalLive() const;
  void setFirstHorizontalLive(bool value);
  // "ROOM_MAYBE_LIVE": for each account (its mid), the room a go-live was sent for while no
  // close of it has been confirmed since, so that the account's next start can close a room
  // this one may have left on the air (the app killed, the close lost). Only that account can
  // close it: another account's close is refused by the site, and would leave the room on the
  // air for good. Written to the file at once (sync). A mark stored before marks named their
  // account belongs to whichever account asks first; an entry that names no room is none.
  struct RoomMaybeLive {
    std::string roomId;
    bool vertical = true;
  };
  std::optional<RoomMaybeLive> roomMaybeLive(const std::string& mid) const;
  // Marks the room of `mid`; an id that cannot name a room marks nothing.
  void markRoomMaybeLive(const std::string& mid, const RoomMaybeLive& room);
  // Forgets the mark of `mid`, and the mark of no account, where they name `roomId`.
  void forgetRoomMaybeLive(const std::string& mid, const std::string& roomId);
  // Whether `id` can name a room of the site: a whole number above 0 that fits 63 bits, in
  // decimal digits without sign or leading zero.
  static bool canNameRoom(std::string_view id);

  // ---- In memory only ----------------------------------------------------------------------
  bool isBackground() const;
  void setIsBackground(bool value);
  std::optional<std::string> password() const;
  void setPassword(std::optional<std::string> value);
  std::optional<std::string> rtmpUrl() const;
  void setRtmpUrl(std::optional<std::string> value);
  std::optional<std::string> liveRoomId() const;
  void setLiveRoomId(std::optional<std::string> value);
  bool didNotOpenLiveRoom() const;
  void setDidNotOpenLiveRoom(bool value);
  bool needBindPhone() const;
  void setNeedBindPhone(bool value);
  bool isAutoLogin() const;
  void setIsAutoLogin(bool value);
  std::shared_ptr<ZunoLiveRoomInfo> roomInfo() const;
  void setRoomInfo(std::shared_ptr<ZunoLiveRoomInfo> value);
  std::optional<std::string> currentLiveTopic() const;
  void setCurrentLiveTopic(std::optional<std::string> value);
  base::Value currentTopicArray() const;
  void setCurrentTopicArray(base::Value value);
  bool isReachableViaWWAN() const;
  void setIsReachableViaWWAN(bool value);
  // The account for which this launch last looked for a room an earlier one left on the air.
  std::optional<std::string> checkedRoomLeftLiveOf() const;
  void setCheckedRoomLeftLiveOf(std::optional<std::string> mid);

  // ---- Computed ----------------------------------------------------------------------------
  static std::string appVersion();
  bool hasCameraPersion() const;
  bool hasMicPersion() const;
  // False when "NewFeatureVersionKey" holds appVersion(); else stores it there and answers true.
  bool canShowNewFeature() const;

  ZunoLiveConfig() = default;

 private:
  void storeRoomMarks(std::map<std::string, RoomMaybeLive> marks,
                      const std::string& mid,
                      const std::string& roomId);

  // Guards every field: the settings are read and written from any thread.
  mutable base::CheckedMutex mutex_;
  bool isBackground_ GUARDED_BY(mutex_) = false;
  std::optional<std::string> password_ GUARDED_BY(mutex_);
  std::optional<std::string> rtmpUrl_ GUARDED_BY(mutex_);
  std::optional<std::string> liveRoomId_ GUARDED_BY(mutex_);
  bool didNotOpenLiveRoom_ GUARDED_BY(mutex_) = false;
  bool needBindPhone_ GUARDED_BY(mutex_) = false;
  bool isAutoLogin_ GUARDED_BY(mutex_) = false;
  std::shared_ptr<ZunoLiveRoomInfo> roomInfo_ GUARDED_BY(mutex_);
  std::optional<std::string> currentLiveTopic_ GUARDED_BY(mutex_);
  base::Value currentTopicArray_ GUARDED_BY(mutex_);
  bool isReachableViaWWAN_ GUARDED_BY(mutex_) = false;
  std::optional<std::string> checkedRoomLeftLiveOf_ GUARDED_BY(mutex_);
};
