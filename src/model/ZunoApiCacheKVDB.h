#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "model/FMKVDatabase.h"

// The reply cache of signed requests: "ZunoApiCacheKVDBNameV2" in the caches folder, the
// key-value table with a fourth column logic_key (a group key for removing entries together).
// Created, and its file opened, only when a request with a cache key runs.
class ZunoApiCacheKVDB : public FMKVDatabase {
 public:
  static constexpr const char* kFileName = "ZunoApiCacheKVDBNameV2";

  // The shared instance, opened on first use.
  static ZunoApiCacheKVDB& sharedKVDB();

  ZunoApiCacheKVDB() = default;
  bool openWithPath(const std::filesystem::path& path) override;

  // Writes with the current time in seconds, fraction kept, and the logic key ("" for none).
  void setValue(const std::string& value,
                const std::string& key,
                const std::optional<std::string>& logicKey);
  using FMKVDatabase::setValue;
  // Removes the entries of "<className>_<logicKey>" (nothing for an empty logic key).
  void clearValueWithLogicKey(const std::string& logicKey, const std::string& className);
};
