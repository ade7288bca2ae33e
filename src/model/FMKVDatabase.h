#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Value.h"

struct sqlite3;

// A small key-value store on SQLite: one table T_KVTTable(key VARCHAR PRIMARY KEY, value
// VARCHAR, ts INTEGER). Statements of one store run one at a time (a serial database queue
// over one connection); every operation waits for its statement and may be called from any
// thread. Keys and values are always bound as statement arguments.
//
// While the store is closed every operation does nothing and every read gives no value.
// A failed statement changes nothing and reports nothing (a read then gives no value).
class FMKVDatabase {
 public:
  FMKVDatabase();
  virtual ~FMKVDatabase();
  FMKVDatabase(const FMKVDatabase&) = delete;
  FMKVDatabase& operator=(const FMKVDatabase&) = delete;

  // Opens (creating) the database file and its table. False when it cannot be opened.
  virtual bool openWithPath(const std::filesystem::path& path);
  // openWithPath with the name inside the caches folder.
  bool openWithName(const std::string& name);
  void close();
  bool isOpen() const;

  // Writes with the current time (base::Clock, whole seconds) or the given time stamp.
  void setValue(const std::string& value, const std::string& key);
  void setValue(const std::string& value, const std::string& key, int64_t timeStamp);
  void setIntegerValue(int64_t value, const std::string& key);
  void setIntegerValue(int64_t value, const std::string& key, int64_t timeStamp);

  // The entry's value as text and, when asked, its time stamp (0 without a row).
  std::optional<std::string> getValueForKey(const std::string& key, int64_t* timeStamp = nullptr);
  // The entry's value as an integer; `defaultValue` when there is no row or the value is null.
  int64_t getIntegerValueForKey(const std::string& key,
                                int64_t defaultValue,
                                int64_t* timeStamp = nullptr);
  // The time stamp as stored, with any fraction of a second; nullopt without a row.
  std::optional<double> exactTimeStampForKey(const std::string& key);

  virtual void clearDB();
  void clearValueWithKey(const std::string& key);

 protected:
  // Runs one statement with bound arguments (texts, integers, doubles or nulls). False when the
  // store is closed or the statement fails.
  bool executeUpdate(const std::string& sql, const std::vector<base::Value>& arguments);
  // Runs a query and hands each row to `row` (column name -> value). False as above.
  using Row = base::Value::Dictionary;
  bool executeQuery(const std::string& sql,
                    const std::vector<base::Value>& arguments,
                    const std::function<void(const Row&)>& row);
  // Opens the connection and runs `createTableSql`.
  bool openDatabase(const std::filesystem::path& path, const std::string& createTableSql);

 private:
  // The stored value of `key` (nothing when absent or null) and its time stamp (0 when absent).
  std::optional<base::Value> firstValueForKey(const std::string& key, int64_t* timeStamp);

  mutable base::CheckedMutex mutex_;
  sqlite3* db_ GUARDED_BY(mutex_) = nullptr;  // with every statement run on it
};
