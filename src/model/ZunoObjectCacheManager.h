#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "model/ZunoBaseModel.h"
#include "model/ZunoMappedClass.h"
#include "platform/base/CheckedMutex.h"

// The two-level model object cache: a memory cache (total cost 100, one per object) whose
// evicted models are written as JSON into ZunoObjectCacheKVDB. Nothing in the system uses it
// yet: no type has a mapped class, so nothing is ever saved to or read from the model store.
//
// It clears the store's old rows when made and on entering the background, and empties the
// memory cache on a memory warning (the application's notifications).
class ZunoObjectCacheManager {
 public:
  static constexpr const char* kLabel = "com.castnova.ZunoObjectCacheManager";
  static constexpr int64_t kTotalCostLimit = 100;

  static ZunoObjectCacheManager& shared();

  ZunoObjectCacheManager();
  ~ZunoObjectCacheManager();
  ZunoObjectCacheManager(const ZunoObjectCacheManager&) = delete;
  ZunoObjectCacheManager& operator=(const ZunoObjectCacheManager&) = delete;

  // The memory cache's object under "type-udid", else the stored JSON mapped to the type's
  // class; null for a udid below 1 or when neither has it.
  std::shared_ptr<ZunoBaseModel> queryWithType(int64_t type, int64_t udid);
  // Puts an object of the type's class into the memory cache with cachedTime = now.
  void saveObjectToCacheWithType(int64_t type, const std::shared_ptr<ZunoBaseModel>& object);
  void clearObjectWithType(int64_t type, int64_t udid);

  // "" for every object (no type keys its objects yet).
  std::string getRealKeyWithType(int64_t type, const std::shared_ptr<ZunoBaseModel>& object) const;
  // "type-udid" for the types 567 to 571, "" for any other.
  std::string getRealKeyWithType(int64_t type, int64_t udid) const;
  std::string getRealKeyWithObject(const std::shared_ptr<ZunoBaseModel>& object) const;
  // No class for every type.
  ZunoMappedClass getMappedClassWithType(int64_t type) const;

  const std::filesystem::path& diskCachePath() const { return diskCachePath_; }
  size_t memoryCount() const;
  void removeAllMemoryObjects();

 private:
  // Called with each object the memory cache drops for cost.
  void cacheWillEvictObject(const std::string& key, const std::shared_ptr<ZunoBaseModel>& object);
  // Called with mutex_ held (checked).
  void putLocked(const std::string& key, std::shared_ptr<ZunoBaseModel> object);

  const std::filesystem::path diskCachePath_;
  mutable base::CheckedMutex mutex_;
  std::list<std::string> order_ GUARDED_BY(mutex_);  // oldest first
  std::unordered_map<std::string, std::shared_ptr<ZunoBaseModel>> memory_ GUARDED_BY(mutex_);
};
