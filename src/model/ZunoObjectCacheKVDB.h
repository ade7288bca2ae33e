#pragma once

#include "model/FMKVDatabase.h"

// The model object store: "ZunoObjectCacheKVDBName" in the caches folder. Its clearDB drops only
// rows older than three days.
class ZunoObjectCacheKVDB : public FMKVDatabase {
 public:
  static constexpr const char* kFileName = "ZunoObjectCacheKVDBName";
  static constexpr double kKeepSeconds = 259200.0;

  static ZunoObjectCacheKVDB& sharedKVDB();

  ZunoObjectCacheKVDB() = default;
  void clearDB() override;
};
