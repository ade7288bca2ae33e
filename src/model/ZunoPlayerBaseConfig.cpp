/*
 * Keeps one shared settings object per concrete class in a process-wide registry, and backs each
 * object with a user-defaults suite. sharedInstanceOf creates an instance once per type and runs
 * init. init registers the class's defaults, maps each declared property's getter and setter names
 * to its key, and loads stored values through the typed setters. Reads go through currentObject:
 * the in-memory configMapping_ first, then a freshly computed defaultConfig(). Writes go through
 * setObjectInternal, which updates the suite and the memory map together under lock_ and then
 * calls scheduleSync, whose delayed task has the suite synchronised on the main queue.
 */
#include "model/ZunoPlayerBaseConfig.h"

#include <cctype>
#include <cstdio>
#include <unordered_map>

#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/UserDefaults.h"

namespace {

// One map entry per concrete class, keyed by its type_index; the one mutex covers both containers.
struct SharedRegistry {
  base::CheckedMutex mutex;
  std::unordered_map<std::type_index, std::unique_ptr<ZunoPlayerBaseConfig>> instances
      GUARDED_BY(mutex);
  // Instances dropped by a test reset stay alive: references handed out earlier must not dangle.
  std::vector<std::unique_ptr<ZunoPlayerBaseConfig>> retired GUARDED_BY(mutex);
};

SharedRegistry& registry() {
  // Allocated once and never deleted, so the registry and every instance in it outlive static
  // destruction, and references handed out stay valid to the end of the process.
  static SharedRegistry* r = new SharedRegistry();
  return *r;
}

// Derives the default setter name from a property name: "hideDanmaku" becomes "setHideDanmaku:",
// and an empty name gives "set:".
std::string setterNameFor(const std::string& name) {
  if (name.empty())
    return "set:";
  std::string setter = "set";
  // The cast to unsigned char keeps toupper defined for bytes above 127; only the first character
  // is changed.
  setter.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
  setter.append(name, 1, std::string::npos);
  setter.push_back(':');
  return setter;
}

}  // namespace

// needSync_ lives in a shared_ptr so that the delayed checks queued by scheduleSync can still hold
// it after this instance is gone.
ZunoPlayerBaseConfig::ZunoPlayerBaseConfig()
    : needSync_(std::make_shared<std::atomic<uint32_t>>(0)) {}

ZunoPlayerBaseConfig::~ZunoPlayerBaseConfig() = default;

ZunoPlayerBaseConfig& ZunoPlayerBaseConfig::sharedConfig() {
  return sharedInstance<ZunoPlayerBaseConfig>();
}

ZunoPlayerBaseConfig& ZunoPlayerBaseConfig::sharedInstanceOf(
    std::type_index type,
    const std::function<std::unique_ptr<ZunoPlayerBaseConfig>()>& make) {
  SharedRegistry& r = registry();
  // The check and the creation happen under one lock: two threads asking at once get the
  // same instance, and each class its own.
  std::lock_guard lock(r.mutex);
  auto found = r.instances.find(type);
  if (found != r.instances.end())
    return *found->second;
  // init() runs under the registry lock, before the instance is registered. If it throws, the
  // unique_ptr destroys the half-set-up instance and nothing is stored, so the next call for the
  // type tries again.
  std::unique_ptr<ZunoPlayerBaseConfig> instance = make();
  instance->init();
  ZunoPlayerBaseConfig& ref = *instance;
  // The reference is taken before the move; the object itself stays where it is, so the reference
  // stays valid inside the map.
  r.instances.emplace(type, std::move(instance));
  return ref;
}

void ZunoPlayerBaseConfig::resetSharedForTesting() {
  SharedRegistry& r = registry();
  std::lock_guard lock(r.mutex);
  // Moving each instance into retired empties its map slot but keeps the object alive, so a later
  // sharedInstance makes a fresh instance while old references still work.
  for (auto& [type, instance] : r.instances)
    r.retired.push_back(std::move(instance));
  r.instances.clear();
}

std::string ZunoPlayerBaseConfig::description() const {
  char address[32];
  // The 32-byte buffer holds the pointer as printed by %p; snprintf truncates rather than
  // overruns.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<" + className() + ": " + address + ">";
}

base::UserDefaults& ZunoPlayerBaseConfig::userDefaults() {
  std::lock_guard lock(suiteMutex_);
  // configName() is asked only once; the chosen suite is kept for the instance's lifetime, so a
  // later answer from configName has no effect.
  if (!userDefaults_) {
    std::optional<std::string> name = configName();
    userDefaults_ =
        name ? &base::UserDefaults::suite(*name) : &base::UserDefaults::standardUserDefaults();
  }
  return *userDefaults_;
}

// Sorts a declared type code into the family used to load it. 'c' counts as bool, and every
// integer code other than 'i' is held as a 64-bit signed value. Any other code gives none, which
// init turns into a ZunoPlayerConfigError.
std::optional<ZunoPlayerBaseConfig::Family> ZunoPlayerBaseConfig::familyOf(char typeCode) {
  switch (typeCode) {
    case '@':
      return Family::Object;
    case 'B':
    case 'c':
      return Family::Bool;
    case 'i':
      return Family::Int;
    case 'f':
      return Family::Float;
    case 'd':
      return Family::Double;
    case 'C':
    case 'I':
    case 'L':
    case 'Q':
    case 'S':
    case 'l':
    case 'q':
    case 's':
      return Family::LongLong;
    default:
      return std::nullopt;
  }
}

void ZunoPlayerBaseConfig::init() {
  base::UserDefaults& suite = userDefaults();
  suite.registerDefaults(defaultConfig());
  {
    std::lock_guard lock(lock_);
    // The memory map is emptied before loading, so every value in it afterwards comes from the
    // loop below.
    configMapping_.clear();
  }
  for (const Property& property : declaredProperties()) {
    // Custom accessor names win. Otherwise the getter is the property name and the setter is
    // derived from it. Both names map to the same key, which is the property name.
    const std::string getter = property.getter.empty() ? property.name : property.getter;
    const std::string setter =
        property.setter.empty() ? setterNameFor(property.name) : property.setter;
    const std::string key = defaultsKeyForPropertyNamed(property.name);
    base::Value stored = suite.objectForKey(key);
    {
      std::lock_guard lock(lock_);
      // The mapping is installed before the type check, so a property whose type then throws still
      // answers defaultsKeyForSelector.
      propertyMapping_[getter] = key;
      propertyMapping_[setter] = key;
    }
    std::optional<Family> family = familyOf(property.typeCode);
    if (!family) {
      throw ZunoPlayerConfigError("Unsupported type of property \"" + property.name +
                                  "\" in class " + description());
    }
    // Loading goes through the setter, which writes only a value that differs from the
    // default; an equal stored value leaves the property on its default.
    switch (*family) {
      // A null stored object is skipped, so an absent object keeps its default without touching
      // the suite.
      case Family::Object:
        if (!stored.isNull())
          setObjectWithKey(key, stored);
        break;
      case Family::Bool:
        // A loaded value that differs from the default is written back to the suite and schedules
        // a synchronisation, just as a user change does.
        setBoolWithKey(key, stored.boolValue());
        break;
      case Family::Int:
        // An 'i' property's stored integer is cut to 32 bits here.
        setIntWithKey(key, static_cast<int32_t>(stored.intValue()));
        break;
      case Family::Float:
        setFloatWithKey(key, stored.floatValue());
        break;
      case Family::Double:
        setDoubleWithKey(key, stored.doubleValue());
        break;
      case Family::LongLong:
        setLonglongWithKey(key, stored.intValue());
        break;
    }
  }
}

std::optional<std::string> ZunoPlayerBaseConfig::defaultsKeyForSelector(
    std::string_view selector) const {
  // A selector is any getter or setter name recorded by init: "danmakuSpeed" and
  // "setDanmakuSpeed:" both give the key "danmakuSpeed".
  std::lock_guard lock(lock_);
  auto found = propertyMapping_.find(std::string(selector));
  if (found == propertyMapping_.end())
    return std::nullopt;
  return found->second;
}

std::map<std::string, std::string> ZunoPlayerBaseConfig::propertyMapping() const {
  std::lock_guard lock(lock_);
  // Returns a copy, so callers read it without holding lock_.
  return propertyMapping_;
}

// Lookup order is the in-memory value, then the class's defaults, then a null Value. The lock is
// released before defaultConfig() is called, so a subclass computing its defaults runs without
// lock_ held.
base::Value ZunoPlayerBaseConfig::currentObject(std::string_view key) const {
  {
    std::lock_guard lock(lock_);
    if (const auto found = configMapping_.find(key); found != configMapping_.end())
      return found->second;
  }
  const base::Value::Dictionary defaults = defaultConfig();
  if (const auto found = defaults.find(key); found != defaults.end())
    return found->second;
  return base::Value();
}

// The suite write and the memory update happen under the same lock, so concurrent writers leave
// both in the same final state. The type check means a value of another type that compares equal
// is still written.
void ZunoPlayerBaseConfig::setObjectInternal(std::string_view key, base::Value value) {
  base::UserDefaults& suite = userDefaults();
  {
    std::lock_guard lock(lock_);
    const auto found = configMapping_.find(key);
    if (found != configMapping_.end() && found->second == value &&
        found->second.type() == value.type())
      return;
    if (value.isNull()) {
      // Clearing a key that holds no value in memory changes nothing and schedules no sync.
      if (found == configMapping_.end())
        return;
      suite.removeObjectForKey(key);
      configMapping_.erase(found);
    } else {
      suite.setObject(key, value);
      configMapping_[std::string(key)] = std::move(value);
    }
  }
  // Called after lock_ is released.
  scheduleSync();
}

// Every change sets the flag and queues its own check kSyncDelaySeconds later. The first check to
// run after a change clears the flag and posts one synchronize to the main queue; checks that find
// the flag clear return at once. Example: changes at 0 s and 3 s give checks at 10 s, which syncs
// both, and at 13 s, which finds the flag clear and does nothing.
void ZunoPlayerBaseConfig::scheduleSync() {
  needSync_->fetch_or(1, std::memory_order_seq_cst);
  std::shared_ptr<std::atomic<uint32_t>> needSync = needSync_;
  base::UserDefaults* suite = &userDefaults();
  base::DispatchQueue::global(base::QueuePriority::Default)
      ->after(kSyncDelaySeconds, [needSync, suite] {
        if (needSync->load(std::memory_order_seq_cst) == 0)
          return;
        needSync->fetch_and(0, std::memory_order_seq_cst);
        base::DispatchQueue::main()->async([suite] { suite->synchronize(); });
      });
}

int64_t ZunoPlayerBaseConfig::getLonglongByKey(std::string_view key) const {
  return currentObject(key).intValue();
}

void ZunoPlayerBaseConfig::setLonglongWithKey(std::string_view key, int64_t value) {
  // The comparison includes the default, so writing the default to a never-set key stores nothing.
  // The cast to long long picks the Value constructor.
  if (getLonglongByKey(key) != value)
    setObjectInternal(key, base::Value(static_cast<long long>(value)));
}

bool ZunoPlayerBaseConfig::getBoolByKey(std::string_view key) const {
  return currentObject(key).boolValue();
}

void ZunoPlayerBaseConfig::setBoolWithKey(std::string_view key, bool value) {
  if (getBoolByKey(key) != value)
    setObjectInternal(key, base::Value(value));
}

int32_t ZunoPlayerBaseConfig::getIntByKey(std::string_view key) const {
  // The 64-bit value is truncated to 32 bits.
  return static_cast<int32_t>(currentObject(key).intValue());
}

void ZunoPlayerBaseConfig::setIntWithKey(std::string_view key, int32_t value) {
  if (getIntByKey(key) != value)
    setObjectInternal(key, base::Value(value));
}

float ZunoPlayerBaseConfig::getFloatByKey(std::string_view key) const {
  return currentObject(key).floatValue();
}

void ZunoPlayerBaseConfig::setFloatWithKey(std::string_view key, float value) {
  if (getFloatByKey(key) != value)
    setObjectInternal(key, base::Value(value));
}

double ZunoPlayerBaseConfig::getDoubleByKey(std::string_view key) const {
  return currentObject(key).doubleValue();
}

void ZunoPlayerBaseConfig::setDoubleWithKey(std::string_view key, double value) {
  if (getDoubleByKey(key) != value)
    setObjectInternal(key, base::Value(value));
}

base::Value ZunoPlayerBaseConfig::getObjectByKey(std::string_view key) const {
  return currentObject(key);
}

void ZunoPlayerBaseConfig::setObjectWithKey(std::string_view key, base::Value value) {
  // Null is passed straight through: setObjectInternal removes the stored value, so reads fall
  // back to the default.
  if (value.isNull()) {
    setObjectInternal(key, base::Value());
    return;
  }
  const base::Value current = currentObject(key);
  if (current == value && current.type() == value.type())
    return;
  setObjectInternal(key, std::move(value));
}
