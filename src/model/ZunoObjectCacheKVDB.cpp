/*
 * Keeps one process-wide model object store, opened on first use, and trims it by age.
 */
#include "model/ZunoObjectCacheKVDB.h"

#include "platform/base/Clock.h"

ZunoObjectCacheKVDB& ZunoObjectCacheKVDB::sharedKVDB() {
  static ZunoObjectCacheKVDB* db = [] {
    auto* created = new ZunoObjectCacheKVDB();
    created->openWithName(kFileName);
    return created;
  }();
  return *db;
}

void ZunoObjectCacheKVDB::clearDB() {
  // Deletes rows stamped more than kKeepSeconds ago: at wall time 1,000,000 every row with ts
  // below 740,800 goes.
  executeUpdate("DELETE FROM T_KVTTable WHERE ts < ?;",
                {base::Value(base::Clock::current().wallTime() - kKeepSeconds)});
}
