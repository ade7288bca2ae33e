/*
 * Caches reply models by type and id in a bounded in-memory map, backed by the object store on
 * disk. Saving puts a model in memory under a lock; when the count passes the limit, the oldest
 * entries by last save are evicted and written to the store as JSON. A lookup tries memory first
 * and then parses the stored JSON back into the type's mapped model class. Application
 * notifications drop the memory map on a memory warning and trim the store on entering background.
 */
#include "model/ZunoObjectCacheManager.h"

#include <algorithm>

#include "model/SKVObject.h"
#include "model/ZunoObjectCacheKVDB.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"

namespace {

// The application's notifications (posted by the UI platform).
constexpr const char* kMemoryWarning = "ApplicationDidReceiveMemoryWarningNotification";
constexpr const char* kWillTerminate = "ApplicationWillTerminateNotification";
constexpr const char* kDidEnterBackground = "ApplicationDidEnterBackgroundNotification";

}  // namespace

ZunoObjectCacheManager& ZunoObjectCacheManager::shared() {
  // Allocated once and never deleted, so the observers registered in the constructor stay valid
  // for the life of the process.
  static ZunoObjectCacheManager* manager = new ZunoObjectCacheManager();
  return *manager;
}

ZunoObjectCacheManager::ZunoObjectCacheManager()
    : diskCachePath_(base::AppFolders::caches() / kLabel) {
  ZunoObjectCacheKVDB::sharedKVDB().clearDB();
  auto& center = base::NotificationCenter::defaultCenter();
  center.addObserver(this, kMemoryWarning, nullptr,
                     [this](const base::Notification&) { removeAllMemoryObjects(); });
  center.addObserver(this, kWillTerminate, nullptr, [](const base::Notification&) {});
  center.addObserver(this, kDidEnterBackground, nullptr, [](const base::Notification&) {
    ZunoObjectCacheKVDB::sharedKVDB().clearDB();
  });
}

ZunoObjectCacheManager::~ZunoObjectCacheManager() {
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<ZunoBaseModel> ZunoObjectCacheManager::queryWithType(int64_t type, int64_t udid) {
  // Ids below 1 are never looked up.
  if (udid < 1)
    return nullptr;
  const std::string key = std::to_string(type) + "-" + std::to_string(udid);
  {
    std::lock_guard lock(mutex_);
    auto it = memory_.find(key);
    // A hit returns the cached shared object itself, so callers share one instance.
    if (it != memory_.end())
      return it->second;
  }
  // The lock is released before the store is read, so a disk read does not hold up other users of
  // the mutex.
  std::optional<std::string> stored = ZunoObjectCacheKVDB::sharedKVDB().getValueForKey(key);
  if (!stored)
    return nullptr;
  SKVObject json = SKVObject::ofJSON(*stored);
  const ZunoMappedClass mapped = getMappedClassWithType(type);
  // Stored text that is not a JSON object, or a type without a model class, gives null.
  if (!json.dictionaryValue() || mapped.kind() != ZunoMappedClass::Kind::Model)
    return nullptr;
  ZunoResultPtr result = mapped.convert(json.value(), nullptr);
  return result ? result->model() : nullptr;
}

void ZunoObjectCacheManager::saveObjectToCacheWithType(
    int64_t type,
    const std::shared_ptr<ZunoBaseModel>& object) {
  const ZunoMappedClass mapped = getMappedClassWithType(type);
  // Only a model whose class name matches the type's mapped model class is stored.
  if (!object || mapped.kind() != ZunoMappedClass::Kind::Model ||
      object->className() != mapped.name())
    return;
  object->setCachedTime(base::Clock::current().wallTime());
  std::lock_guard lock(mutex_);
  putLocked(getRealKeyWithType(type, object), object);
}

void ZunoObjectCacheManager::putLocked(const std::string& key,
                                       std::shared_ptr<ZunoBaseModel> object) {
  BASE_DCHECK_HELD(mutex_);
  // A key saved again moves to the back of the order, so eviction follows the last save.
  if (memory_.count(key))
    order_.remove(key);
  memory_[key] = std::move(object);
  order_.push_back(key);
  // Counts entries, not cost: with a limit of 2, saving a, b, then c evicts a.
  while (static_cast<int64_t>(memory_.size()) > kTotalCostLimit && !order_.empty()) {
    const std::string oldest = order_.front();
    order_.pop_front();
    auto it = memory_.find(oldest);
    if (it == memory_.end())
      continue;
    std::shared_ptr<ZunoBaseModel> evicted = std::move(it->second);
    memory_.erase(it);
    // Runs while the caller still holds the mutex, so the store write happens under the lock.
    cacheWillEvictObject(oldest, evicted);
  }
}

void ZunoObjectCacheManager::cacheWillEvictObject(const std::string& key,
                                                  const std::shared_ptr<ZunoBaseModel>& object) {
  if (!object)
    return;
  ZunoObjectCacheKVDB::sharedKVDB().setValue(base::Json::write(object->toValue()),
                                             getRealKeyWithObject(object));
  (void)key;
}

void ZunoObjectCacheManager::clearObjectWithType(int64_t type, int64_t udid) {
  const std::string key = getRealKeyWithType(type, udid);
  std::lock_guard lock(mutex_);
  // Drops only the memory copy; a row already in the store stays.
  if (memory_.erase(key))
    order_.remove(key);
}

std::string ZunoObjectCacheManager::getRealKeyWithType(
    int64_t /*type*/,
    const std::shared_ptr<ZunoBaseModel>& /*object*/) const {
  return std::string();
}

std::string ZunoObjectCacheManager::getRealKeyWithType(int64_t type, int64_t udid) const {
  if (type >= 567 && type <= 571)
    return std::to_string(type) + "-" + std::to_string(udid);
  return std::string();
}

std::string ZunoObjectCacheManager::getRealKeyWithObject(
    const std::shared_ptr<ZunoBaseModel>& object) const {
  return getRealKeyWithType(0, object);
}

ZunoMappedClass ZunoObjectCacheManager::getMappedClassWithType(int64_t /*type*/) const {
  return ZunoMappedClass::none();
}

size_t ZunoObjectCacheManager::memoryCount() const {
  std::lock_guard lock(mutex_);
  return memory_.size();
}

void ZunoObjectCacheManager::removeAllMemoryObjects() {
  std::lock_guard lock(mutex_);
  // Drops memory entries without writing them to the store, unlike eviction.
  memory_.clear();
  order_.clear();
}
