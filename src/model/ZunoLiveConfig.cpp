/*
 * Settings and session store behind one shared ZunoLiveConfig. Persisted accessors forward
 * straight to the standard UserDefaults under the fixed keys below, and some follow the write with
 * synchronize(). The memory-only values sit behind the instance's own mutex through a generated
 * getter and setter pair. Process-wide state (the shared pointer, the hook functions and the
 * bundle version) lives in Globals under a separate mutex. Room marks are read as one dictionary,
 * changed as a std::map and written back whole.
 */
#include "model/ZunoLiveConfig.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/UserDefaults.h"

#ifndef CASTNOVA_BUNDLE_VERSION
// Used when the build defines no version; appVersion() returns it until setBundleVersion replaces
// it.
#define CASTNOVA_BUNDLE_VERSION "1040"
#endif

namespace {

// These texts are the stored key names: renaming one leaves values saved under the old name
// unread.
constexpr const char* kFirstRunAppTime = "firstRunAppTime";
constexpr const char* kLastReportDelayTime = "lastReportDelayTime";
constexpr const char* kLastRunAppTime = "LAST_RUN_APP_TIME";
constexpr const char* kUsername = "username";
constexpr const char* kAccessKey = "accessKey";
constexpr const char* kMid = "mid";
constexpr const char* kExpires = "expires";
constexpr const char* kIgnorePoster = "ignorePoster";
constexpr const char* kIsLiveVertical = "isLiveVertical";
constexpr const char* kIsLogoutSelected = "IS_LOGOUT_SELECTED";
constexpr const char* kIsFirstTopic = "TOPIC_FIRST_LOAD";
constexpr const char* kIsClearGuide = "FIRST_GUIDE_CLEAR";
constexpr const char* kIsUserCenterGuide = "IS_FIRST_USECENTER_LOAD";
constexpr const char* kHasReachableNetwork = "HAS_REACHABLE_NETWORK";
constexpr const char* kGiftImageDic = "giftImageDic";
constexpr const char* kBarStateArray = "BAR_STATE_ARRAY";
constexpr const char* kBeautyNum = "beautyNum";
constexpr const char* kIsTabControllerShow = "isTabControllerShow";
constexpr const char* kClearType = "LIVE_CLEAR_TYPE";
constexpr const char* kUserCustomTopic = "CUSTOM_TOPIC";
constexpr const char* kFirstVerticalLive = "FIRST_VERTICAL_LIVE";
constexpr const char* kFirstHorizontalLive = "FIRST_HORIZONTAL_LIVE";
constexpr const char* kNewFeatureVersionKey = "NewFeatureVersionKey";
constexpr const char* kRoomMaybeLive = "ROOM_MAYBE_LIVE";

// One mutex guards every member, so a hook and the shared pointer are always read together
// consistently.
struct Globals {
  base::CheckedMutex mutex;
  // Raw and never deleted: callers hold plain references to it.
  ZunoLiveConfig* shared GUARDED_BY(mutex) = nullptr;
  // Instances dropped by resetSharedForTesting stay allocated: references may still be held.
  std::vector<ZunoLiveConfig*> retired GUARDED_BY(mutex);
  std::function<bool()> padSource GUARDED_BY(mutex);
  std::function<bool()> cameraSource GUARDED_BY(mutex);
  std::function<bool()> micSource GUARDED_BY(mutex);
  std::string bundleVersion GUARDED_BY(mutex) = CASTNOVA_BUNDLE_VERSION;
};

// Heap-allocated and never freed, so a call made during static destruction at exit still finds a
// live object.
Globals& globals() {
  static Globals* g = new Globals();
  return *g;
}

// Kept outside the mutex so isPadDevice() can read it without locking.
std::atomic<bool> gIsPad{false};

std::optional<std::string> readText(const char* key) {
  return base::UserDefaults::standardUserDefaults().stringForKey(key);
}

// A nullopt value removes the key, so a later readText() also gives nullopt instead of an empty
// string.
void writeText(const char* key, const std::optional<std::string>& value) {
  auto& store = base::UserDefaults::standardUserDefaults();
  if (value)
    store.setObject(key, base::Value(*value));
  else
    store.removeObjectForKey(key);
}

// The truth value of the stored object (false when there is none).
bool readObjectTruth(const char* key) {
  return base::UserDefaults::standardUserDefaults().objectForKey(key).boolValue();
}

}  // namespace

// Under the lock it either returns the existing instance or creates one, copies the pad hook and
// registers defaults. The hook is then called after the lock is released.
ZunoLiveConfig& ZunoLiveConfig::sharedConfig() {
  Globals& g = globals();
  std::function<bool()> padSource;
  ZunoLiveConfig* made = nullptr;
  {
    std::lock_guard lock(g.mutex);
    if (g.shared)
      return *g.shared;
    // `made` keeps the pointer, so the return below needs no second read of g.shared outside the
    // lock.
    made = g.shared = new ZunoLiveConfig();
    // Copied so that a concurrent setPadIdiomSource cannot replace the function while it runs
    // outside the lock.
    padSource = g.padSource;
    // Registered defaults make firstRunAppTime() and lastReportDelayTime() read -1 until they are
    // first written.
    base::UserDefaults::standardUserDefaults().registerDefaults(
        {{kFirstRunAppTime, base::Value(-1)}, {kLastReportDelayTime, base::Value(-1)}});
  }
  // The idiom source is the app's hook: asked without the lock, so that one that reads the
  // settings finds them instead of waiting on itself.
  gIsPad.store(padSource ? padSource() : false);
  return *made;
}

bool ZunoLiveConfig::isPadDevice() {
  return gIsPad.load();
}

// Only the first sharedConfig() after creation or reset asks this hook, so setting it later has no
// effect on isPadDevice().
void ZunoLiveConfig::setPadIdiomSource(std::function<bool()> source) {
  std::lock_guard lock(globals().mutex);
  globals().padSource = std::move(source);
}

void ZunoLiveConfig::setCameraAuthorizationSource(std::function<bool()> source) {
  std::lock_guard lock(globals().mutex);
  globals().cameraSource = std::move(source);
}

void ZunoLiveConfig::setMicrophonePermissionSource(std::function<bool()> source) {
  std::lock_guard lock(globals().mutex);
  globals().micSource = std::move(source);
}

void ZunoLiveConfig::setBundleVersion(std::string version) {
  std::lock_guard lock(globals().mutex);
  globals().bundleVersion = std::move(version);
}

// The old instance moves to `retired` instead of being deleted. Clearing gIsPad makes the next
// sharedConfig() ask the pad hook again.
void ZunoLiveConfig::resetSharedForTesting() {
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  if (g.shared)
    g.retired.push_back(g.shared);
  g.shared = nullptr;
  gIsPad.store(false);
}

// Each instance, including a retired one, reads the same standard store.
base::UserDefaults& ZunoLiveConfig::store() const {
  return base::UserDefaults::standardUserDefaults();
}

void ZunoLiveConfig::synchronize() const {
  store().synchronize();
}

// The table is empty, so every key gives nullopt.
std::optional<base::Value> ZunoLiveConfig::defaultValue(const std::string& key) {
  static const base::Value::Dictionary table;
  auto it = table.find(key);
  if (it == table.end())
    return std::nullopt;
  return it->second;
}

// ---- Persisted ------------------------------------------------------------------------------

int64_t ZunoLiveConfig::firstRunAppTime() const {
  return store().integerForKey(kFirstRunAppTime);
}
void ZunoLiveConfig::setFirstRunAppTime(int64_t seconds) {
  store().setInteger(kFirstRunAppTime, seconds);
  // The time values are flushed at once, while most boolean setters below leave that to the store.
  synchronize();
}

int64_t ZunoLiveConfig::lastReportDelayTime() const {
  return store().integerForKey(kLastReportDelayTime);
}
void ZunoLiveConfig::setLastReportDelayTime(int64_t seconds) {
  store().setInteger(kLastReportDelayTime, seconds);
  synchronize();
}

double ZunoLiveConfig::lastRunAppTime() const {
  return store().doubleForKey(kLastRunAppTime);
}
void ZunoLiveConfig::setLastRunAppTime(double seconds) {
  store().setDouble(kLastRunAppTime, seconds);
  synchronize();
}

std::optional<std::string> ZunoLiveConfig::username() const {
  return readText(kUsername);
}
void ZunoLiveConfig::setUsername(std::optional<std::string> value) {
  writeText(kUsername, value);
}

std::optional<std::string> ZunoLiveConfig::accessKey() const {
  return readText(kAccessKey);
}
void ZunoLiveConfig::setAccessKey(std::optional<std::string> value) {
  writeText(kAccessKey, value);
}

std::optional<std::string> ZunoLiveConfig::mid() const {
  return readText(kMid);
}
void ZunoLiveConfig::setMid(std::optional<std::string> value) {
  writeText(kMid, value);
}

std::optional<std::string> ZunoLiveConfig::expires() const {
  return readText(kExpires);
}
void ZunoLiveConfig::setExpires(std::optional<std::string> value) {
  writeText(kExpires, value);
}
// Stores any value under "expires", not only text; expires() still reads it back through
// stringForKey.
void ZunoLiveConfig::setExpiresObject(base::Value value) {
  store().setObject(kExpires, std::move(value));
}

bool ZunoLiveConfig::ignorePoster() const {
  return store().boolForKey(kIgnorePoster);
}
void ZunoLiveConfig::setIgnorePoster(bool value) {
  store().setBool(kIgnorePoster, value);
}

bool ZunoLiveConfig::isLiveVertical() const {
  return store().boolForKey(kIsLiveVertical);
}
void ZunoLiveConfig::setIsLiveVertical(bool value) {
  store().setBool(kIsLiveVertical, value);
}

bool ZunoLiveConfig::isLogoutSelected() const {
  return store().boolForKey(kIsLogoutSelected);
}
void ZunoLiveConfig::setIsLogoutSelected(bool value) {
  store().setBool(kIsLogoutSelected, value);
}

bool ZunoLiveConfig::isFirstTopic() const {
  // Read through readObjectTruth, while the setter uses setBool.
  return readObjectTruth(kIsFirstTopic);
}
void ZunoLiveConfig::setIsFirstTopic(bool value) {
  store().setBool(kIsFirstTopic, value);
}

bool ZunoLiveConfig::isClearGuide() const {
  return readObjectTruth(kIsClearGuide);
}
void ZunoLiveConfig::setIsClearGuide(bool value) {
  store().setBool(kIsClearGuide, value);
}

bool ZunoLiveConfig::isUserCenterGuide() const {
  return readObjectTruth(kIsUserCenterGuide);
}
void ZunoLiveConfig::setIsUserCenterGuide(bool value) {
  store().setBool(kIsUserCenterGuide, value);
}

bool ZunoLiveConfig::hasReachableNetwork() const {
  return readObjectTruth(kHasReachableNetwork);
}
void ZunoLiveConfig::setHasReachableNetwork(bool value) {
  store().setBool(kHasReachableNetwork, value);
}

base::Value ZunoLiveConfig::giftImageDic() const {
  return store().dictionaryForKey(kGiftImageDic);
}
void ZunoLiveConfig::setGiftImageDic(base::Value value) {
  store().setObject(kGiftImageDic, std::move(value));
}

base::Value ZunoLiveConfig::barStateArray() const {
  return store().arrayForKey(kBarStateArray);
}
void ZunoLiveConfig::setBarStateArray(base::Value value) {
  store().setObject(kBarStateArray, std::move(value));
  synchronize();
}
void ZunoLiveConfig::removeBarState() {
  store().removeObjectForKey(kBarStateArray);
  synchronize();
}

double ZunoLiveConfig::beautyNum() const {
  // Stored as float, so precision beyond float is lost on the round trip.
  return static_cast<double>(store().floatForKey(kBeautyNum));
}
void ZunoLiveConfig::setBeautyNum(double value) {
  store().setFloat(kBeautyNum, static_cast<float>(value));
}

bool ZunoLiveConfig::isTabControllerShow() const {
  return store().boolForKey(kIsTabControllerShow);
}
void ZunoLiveConfig::setIsTabControllerShow(bool value) {
  store().setBool(kIsTabControllerShow, value);
}

uint64_t ZunoLiveConfig::clearType() const {
  return static_cast<uint64_t>(store().integerForKey(kClearType));
}
std::optional<ZunoSceneType> ZunoLiveConfig::sceneType() const {
  // Any stored number other than the Person or Outdoor value gives nullopt.
  switch (clearType()) {
    case static_cast<uint64_t>(ZunoSceneType::Person):
      return ZunoSceneType::Person;
    case static_cast<uint64_t>(ZunoSceneType::Outdoor):
      return ZunoSceneType::Outdoor;
    default:
      return std::nullopt;
  }
}

void ZunoLiveConfig::setSceneType(ZunoSceneType type) {
  setClearType(static_cast<uint64_t>(type));
}

void ZunoLiveConfig::setClearType(uint64_t value) {
  // Written as an unsigned 64-bit Value so the full uint64_t range is kept.
  store().setObject(kClearType, base::Value(static_cast<unsigned long long>(value)));
  synchronize();
}

std::optional<std::string> ZunoLiveConfig::userCustomTopic() const {
  return readText(kUserCustomTopic);
}
void ZunoLiveConfig::setUserCustomTopic(std::optional<std::string> value) {
  writeText(kUserCustomTopic, value);
  synchronize();
}

bool ZunoLiveConfig::isFirstVerticalLive() const {
  // Stored inverted: an unwritten key reads as "first". setFirstVerticalLive(false) stores true
  // and reads back false.
  return !store().boolForKey(kFirstVerticalLive);
}
void ZunoLiveConfig::setFirstVerticalLive(bool value) {
  store().setBool(kFirstVerticalLive, !value);
  synchronize();
}

bool ZunoLiveConfig::isFirstHorizontalLive() const {
  return !store().boolForKey(kFirstHorizontalLive);
}
void ZunoLiveConfig::setFirstHorizontalLive(bool value) {
  store().setBool(kFirstHorizontalLive, !value);
  synchronize();
}

namespace {

// The marks as stored: the account's mid (or "", a mark from before marks named their account)
// to the room; entries that name no room are passed over.
std::map<std::string, ZunoLiveConfig::RoomMaybeLive> roomMarks(const base::Value& stored) {
  std::map<std::string, ZunoLiveConfig::RoomMaybeLive> marks;
  // A missing key or a non-dictionary value gives an empty map.
  if (!stored.isDictionary())
    return marks;
  auto markOf = [](const base::Value& entry) -> std::optional<ZunoLiveConfig::RoomMaybeLive> {
    // A non-dictionary entry, a missing or non-string "roomId", or an id canNameRoom rejects makes
    // no mark.
    const base::Value* id = entry.isDictionary() ? entry.find("roomId") : nullptr;
    if (!id || !id->isString() || !ZunoLiveConfig::canNameRoom(id->string()))
      return std::nullopt;
    const base::Value* vertical = entry.find("vertical");
    // `vertical` is false only when a boolean false is stored: a missing key or a non-boolean such
    // as a string reads as true.
    return ZunoLiveConfig::RoomMaybeLive{id->string(),
                                         !vertical || !vertical->isBool() || vertical->boolValue()};
  };
  // The old shape: one room at the top, of no account.
  if (stored.find("roomId")) {
    // The old shape is filed under the owner "", the mark of no account.
    if (auto mark = markOf(stored))
      marks.emplace("", std::move(*mark));
    // Returns here, so in this shape other keys of the dictionary are never read as per-account
    // marks.
    return marks;
  }
  // New shape: each key is a mid, and each value is an entry checked by markOf.
  for (const auto& [mid, entry] : stored.dictionaryItems()) {
    if (auto mark = markOf(entry))
      marks.emplace(mid, std::move(*mark));
  }
  return marks;
}

}  // namespace

// Examples: "9223372036854775807" passes. "9223372036854775808" fails the final comparison. "0"
// and "012" fail on the leading zero. "-5" and "12a" fail the digit test.
bool ZunoLiveConfig::canNameRoom(std::string_view id) {
  constexpr std::string_view kLargest = "9223372036854775807";
  if (id.empty() || id.size() > kLargest.size() || id.front() == '0')
    return false;
  if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // Two digit strings of equal length without leading zeros compare as text exactly as they do as
  // numbers.
  return id.size() < kLargest.size() || id <= kLargest;
}

std::optional<ZunoLiveConfig::RoomMaybeLive> ZunoLiveConfig::roomMaybeLive(
    const std::string& mid) const {
  // The whole stored dictionary is parsed on every call. An account without its own mark gets the
  // mark of no account, if there is one.
  const auto marks = roomMarks(store().dictionaryForKey(kRoomMaybeLive));
  auto it = marks.find(mid);
  if (it == marks.end())
    it = marks.find("");
  if (it == marks.end())
    return std::nullopt;
  return it->second;
}

void ZunoLiveConfig::markRoomMaybeLive(const std::string& mid, const RoomMaybeLive& room) {
  // An invalid id returns before reading or writing, so the stored marks stay unchanged.
  if (!canNameRoom(room.roomId))
    return;
  auto marks = roomMarks(store().dictionaryForKey(kRoomMaybeLive));
  // Replaces any earlier mark of this account, whatever room it named.
  marks[mid] = room;
  storeRoomMarks(marks, mid, room.roomId);
}

void ZunoLiveConfig::forgetRoomMaybeLive(const std::string& mid, const std::string& roomId) {
  auto marks = roomMarks(store().dictionaryForKey(kRoomMaybeLive));
  // Erased only when the mark still names `roomId`, so a newer mark for another room survives a
  // late forget.
  if (auto it = marks.find(mid); it != marks.end() && it->second.roomId == roomId)
    marks.erase(it);
  // Always rewrites, even when nothing was erased, so a matching mark of no account is dropped
  // here too.
  storeRoomMarks(marks, mid, roomId);
}

void ZunoLiveConfig::storeRoomMarks(std::map<std::string, RoomMaybeLive> marks,
                                    const std::string& mid,
                                    const std::string& roomId) {
  // A mark of no account naming this room was this account's: the account's own now says it.
  if (auto it = marks.find(""); it != marks.end() && it->second.roomId == roomId && !mid.empty())
    marks.erase(it);
  // With no marks left, the key is removed rather than stored as an empty dictionary.
  if (marks.empty()) {
    store().removeObjectForKey(kRoomMaybeLive);
  } else {
    // Always written in the per-account shape, so an old top-level mark becomes the entry under
    // the key "".
    base::Value stored = base::Value::dictionary();
    for (const auto& [owner, mark] : marks)
      stored.set(owner, base::Value::dictionary({{"roomId", base::Value(mark.roomId)},
                                                 {"vertical", base::Value(mark.vertical)}}));
    store().setObject(kRoomMaybeLive, std::move(stored));
  }
  // Flushed at once so a mark survives the process being killed right after.
  synchronize();
}

// ---- In memory ------------------------------------------------------------------------------

#define ZUNO_MEMORY_VALUE(Type, getter, setter, member) \
  Type ZunoLiveConfig::getter() const {                 \
    std::lock_guard lock(mutex_);                       \
    return member;                                      \
  }                                                     \
  void ZunoLiveConfig::setter(Type value) {             \
    std::lock_guard lock(mutex_);                       \
    member = std::move(value);                          \
  }

// Each generated getter returns a copy taken under mutex_. For roomInfo only the pointer is
// copied, and the pointed-to object is shared.
ZUNO_MEMORY_VALUE(bool, isBackground, setIsBackground, isBackground_)
ZUNO_MEMORY_VALUE(std::optional<std::string>, password, setPassword, password_)
ZUNO_MEMORY_VALUE(std::optional<std::string>, rtmpUrl, setRtmpUrl, rtmpUrl_)
ZUNO_MEMORY_VALUE(std::optional<std::string>, liveRoomId, setLiveRoomId, liveRoomId_)
ZUNO_MEMORY_VALUE(bool, didNotOpenLiveRoom, setDidNotOpenLiveRoom, didNotOpenLiveRoom_)
ZUNO_MEMORY_VALUE(bool, needBindPhone, setNeedBindPhone, needBindPhone_)
ZUNO_MEMORY_VALUE(bool, isAutoLogin, setIsAutoLogin, isAutoLogin_)
ZUNO_MEMORY_VALUE(std::shared_ptr<ZunoLiveRoomInfo>, roomInfo, setRoomInfo, roomInfo_)
ZUNO_MEMORY_VALUE(std::optional<std::string>,
                  currentLiveTopic,
                  setCurrentLiveTopic,
                  currentLiveTopic_)
ZUNO_MEMORY_VALUE(base::Value, currentTopicArray, setCurrentTopicArray, currentTopicArray_)
ZUNO_MEMORY_VALUE(bool, isReachableViaWWAN, setIsReachableViaWWAN, isReachableViaWWAN_)
ZUNO_MEMORY_VALUE(std::optional<std::string>,
                  checkedRoomLeftLiveOf,
                  setCheckedRoomLeftLiveOf,
                  checkedRoomLeftLiveOf_)

#undef ZUNO_MEMORY_VALUE

// ---- Computed -------------------------------------------------------------------------------

std::string ZunoLiveConfig::appVersion() {
  std::lock_guard lock(globals().mutex);
  return globals().bundleVersion;
}

// The hook is copied under the lock and called outside it. When no hook is set, the answer is
// true.
bool ZunoLiveConfig::hasCameraPersion() const {
  std::function<bool()> source;
  {
    std::lock_guard lock(globals().mutex);
    source = globals().cameraSource;
  }
  return source ? source() : true;
}

bool ZunoLiveConfig::hasMicPersion() const {
  std::function<bool()> source;
  {
    std::lock_guard lock(globals().mutex);
    source = globals().micSource;
  }
  return source ? source() : true;
}

// Answers true once per version and records it. For example, with "1039" stored and version
// "1040", it stores "1040" and returns true, and the next call returns false. The write is not
// synchronized.
bool ZunoLiveConfig::canShowNewFeature() const {
  const std::string version = appVersion();
  // On first run nothing is stored, so the comparison fails and the method answers true.
  if (store().stringForKey(kNewFeatureVersionKey) == version)
    return false;
  store().setObject(kNewFeatureVersionKey, base::Value(version));
  return true;
}
