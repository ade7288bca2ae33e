#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Value.h"

namespace base {
class UserDefaults;
}

// Raised when a settings class declares a property of a kind the suites cannot hold; a
// programming error in that class.
class ZunoPlayerConfigError : public std::logic_error {
 public:
  explicit ZunoPlayerConfigError(const std::string& reason) : std::logic_error(reason) {}
  // The platform's exception name for this kind of error.
  static constexpr const char* kName = "NSInternalInconsistencyException";
};

// The base of small typed settings objects, each kept in a user-defaults suite of its own.
//
// A concrete class declares its properties (name and type code), answers the suite's name
// (configName) and the default of each property (defaultConfig), and gives each property plain
// typed accessors that call the typed get/set by key below. The base keeps the current values
// in memory under a recursive lock, writes each change through to the suite at once and has the
// suite synchronised on the main queue 10 s after a change (one synchronisation for all changes
// made in between). Reads come from memory only.
//
// Each concrete class has one shared instance, made by sharedConfig() of that class. Accessors
// may be called from any thread.
class ZunoPlayerBaseConfig {
 public:
  // One declared property: its name (also its key in the suite), the type code of its value
  // ('@' object, 'B'/'c' bool, 'i' 32-bit int, 'f' float, 'd' double, 'C' 'I' 'L' 'Q' 'S' 'l'
  // 'q' 's' the other integers, held as 64-bit signed) and, when it has them, custom accessor
  // names.
  struct Property {
    std::string name;
    char typeCode = '@';
    std::string getter = {};
    std::string setter = {};
  };

  // Seconds from a change to the synchronisation that follows it.
  static constexpr double kSyncDelaySeconds = 10.0;

  ZunoPlayerBaseConfig();
  virtual ~ZunoPlayerBaseConfig();
  ZunoPlayerBaseConfig(const ZunoPlayerBaseConfig&) = delete;
  ZunoPlayerBaseConfig& operator=(const ZunoPlayerBaseConfig&) = delete;

  // The shared instance of the base itself (standard store, no properties). Each concrete
  // class has its own sharedConfig() over sharedInstance<T>().
  static ZunoPlayerBaseConfig& sharedConfig();

  // The suite named by configName(), taken on first use and kept; the standard store when the
  // name is absent.
  base::UserDefaults& userDefaults();
  virtual std::optional<std::string> configName() const { return std::nullopt; }
  // Defaults by property name; asked again on every read of a value never set, so a class may
  // compute them from the device.
  virtual base::Value::Dictionary defaultConfig() const { return {}; }
  // The properties the class declares itself.
  virtual std::vector<Property> declaredProperties() const { return {}; }
  // Used in error texts: "<ClassName: 0x...>".
  virtual std::string className() const { return "ZunoPlayerBaseConfig"; }
  std::string description() const;

  // Typed reads and writes by key. A setter writes only when the value differs from the
  // current one (for objects: when it is not equal to it).
  int64_t getLonglongByKey(std::string_view key) const;
  void setLonglongWithKey(std::string_view key, int64_t value);
  bool getBoolByKey(std::string_view key) const;
  void setBoolWithKey(std::string_view key, bool value);
  int32_t getIntByKey(std::string_view key) const;
  void setIntWithKey(std::string_view key, int32_t value);
  float getFloatByKey(std::string_view key) const;
  void setFloatWithKey(std::string_view key, float value);
  double getDoubleByKey(std::string_view key) const;
  void setDoubleWithKey(std::string_view key, double value);
  // Null when there is neither value nor default. Writing null puts the property back to its
  // default and removes the stored value, so the next run reads the same.
  base::Value getObjectByKey(std::string_view key) const;
  void setObjectWithKey(std::string_view key, base::Value value);

  // The key of a property.
  static std::string defaultsKeyForPropertyNamed(std::string_view name) {
    return std::string(name);
  }
  // The key mapped to an accessor name (getter "name" or setter "setName:"), none otherwise.
  std::optional<std::string> defaultsKeyForSelector(std::string_view selector) const;
  // Accessor name to key, for every declared property.
  std::map<std::string, std::string> propertyMapping() const;

  // The shared instance of T, made (and set up) on the first call for T, under a lock; every
  // class has its own.
  template <class T>
  static T& sharedInstance() {
    return static_cast<T&>(sharedInstanceOf(
        std::type_index(typeid(T)), [] { return std::unique_ptr<ZunoPlayerBaseConfig>(new T()); }));
  }

  // Sets an instance up: registers the defaults, checks every declared property and loads
  // the stored values that differ from their defaults. sharedInstance() calls it; a class
  // made directly (tests) calls it once after construction. Throws ZunoPlayerConfigError for
  // an unsupported property type, after installing the properties before it.
  void init();

  // Tests: forget every shared instance (pending synchronisations still run harmlessly).
  static void resetSharedForTesting();

 private:
  enum class Family { Object, Bool, Int, Float, Double, LongLong };
  static std::optional<Family> familyOf(char typeCode);
  static ZunoPlayerBaseConfig& sharedInstanceOf(
      std::type_index type,
      const std::function<std::unique_ptr<ZunoPlayerBaseConfig>()>& make);

  base::Value currentObject(std::string_view key) const;
  void setObjectInternal(std::string_view key, base::Value value);
  void scheduleSync();

  std::map<std::string, std::string> propertyMapping_ GUARDED_BY(lock_);
  base::Value::Dictionary configMapping_ GUARDED_BY(lock_);
  base::UserDefaults* userDefaults_ GUARDED_BY(suiteMutex_) = nullptr;
  mutable base::CheckedMutex lock_;
  base::CheckedMutex suiteMutex_;
  // 1 while a change waits for its synchronisation; shared with the delayed checks.
  std::shared_ptr<std::atomic<uint32_t>> needSync_;
};
