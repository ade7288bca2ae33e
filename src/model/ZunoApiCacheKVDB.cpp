/*
 * Keeps cached replies in a SQLite key-value table. Each row holds a key, a value, the time it was
 * written and a logic key used to remove related rows together. A single shared instance opens its
 * file by name on first use, and every later write or group removal goes through the base class's
 * update call.
 */
#include "model/ZunoApiCacheKVDB.h"

#include "platform/base/Clock.h"

ZunoApiCacheKVDB& ZunoApiCacheKVDB::sharedKVDB() {
  // The instance is made with new and never deleted, so it stays usable for the rest of the
  // process.
  static ZunoApiCacheKVDB* db = [] {
    auto* created = new ZunoApiCacheKVDB();
    created->openWithName(kFileName);
    return created;
  }();
  return *db;
}

bool ZunoApiCacheKVDB::openWithPath(const std::filesystem::path& path) {
  // Because key is the primary key, writing an existing key replaces its row.
  return openDatabase(path,
                      "CREATE TABLE IF NOT EXISTS T_KVTTable(key VARCHAR PRIMARY KEY, value "
                      "VARCHAR, ts INTEGER, logic_key VARCHAR);");
}

void ZunoApiCacheKVDB::setValue(const std::string& value,
                                const std::string& key,
                                const std::optional<std::string>& logicKey) {
  // Values bind in column order: key, value, time, logic key. INSERT OR REPLACE overwrites any
  // earlier row with the same key.
  executeUpdate(
      "INSERT OR REPLACE INTO T_KVTTable values(? ,?, ?, ?);",
      {base::Value(key), base::Value(value), base::Value(base::Clock::current().wallTime()),
       base::Value(logicKey.value_or(std::string()))});
}

void ZunoApiCacheKVDB::clearValueWithLogicKey(const std::string& logicKey,
                                              const std::string& className) {
  // An empty logic key returns before any delete is run.
  if (logicKey.empty())
    return;
  // setValue stores the logic key as given, so only rows written with the prefixed form match:
  // class "Room" with key "42" deletes rows whose logic_key is "Room_42".
  executeUpdate("DELETE FROM T_KVTTable WHERE logic_key = ?;",
                {base::Value(className + "_" + logicKey)});
}
