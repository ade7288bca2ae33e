/*
 * Keeps string and integer entries, each with a time stamp, in one SQLite table over a single
 * connection. Every statement goes through executeQuery, which holds the mutex from prepare to
 * finalize, binds the arguments by position and hands each result row to a callback as a
 * dictionary keyed by column name. The setters, getters and clears are fixed SQL built on it.
 * Nothing does work until openDatabase has succeeded, and the destructor closes the connection.
 */
#include "model/FMKVDatabase.h"

#include <sqlite3.h>

#include <cmath>

#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS T_KVTTable(key VARCHAR PRIMARY KEY, value VARCHAR, ts INTEGER);";

// Whole seconds, rounded down: a wall time of 12.9 is stored as 12.
int64_t nowSeconds() {
  return static_cast<int64_t>(std::floor(base::Clock::current().wallTime()));
}

bool bindAll(sqlite3_stmt* statement, const std::vector<base::Value>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    const base::Value& v = arguments[i];
    int rc = SQLITE_OK;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the Value
    // outliving the statement. Doubles are tested before other numbers so that no fraction is cut
    // off.
    if (v.isString())
      rc = sqlite3_bind_text(statement, index, v.string().data(),
                             static_cast<int>(v.string().size()), SQLITE_TRANSIENT);
    else if (v.isDouble())
      rc = sqlite3_bind_double(statement, index, v.doubleValue());
    else if (v.isNumber())
      rc = sqlite3_bind_int64(statement, index, v.intValue());
    else
      rc = sqlite3_bind_null(statement, index);
    if (rc != SQLITE_OK)
      return false;
  }
  return true;
}

base::Value columnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return base::Value(static_cast<long long>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
      return base::Value(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
      return base::Value();
    // Text and blob columns both come back as strings; a null text pointer gives an empty string.
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      return base::Value(std::string(text ? text : "", text ? static_cast<size_t>(size) : 0));
    }
  }
}

}  // namespace

FMKVDatabase::FMKVDatabase() = default;

FMKVDatabase::~FMKVDatabase() {
  close();
}

bool FMKVDatabase::openDatabase(const std::filesystem::path& path,
                                const std::string& createTableSql) {
  std::lock_guard lock(mutex_);
  // The old connection is closed before the new open, so a failed open leaves the store closed
  // rather than still on the previous file.
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // A failed open can still hand back a handle, and it is released here.
    sqlite3_close_v2(db);
    return false;
  }
  // A statement waits up to 2000 ms for a lock held by another connection before it fails as busy.
  sqlite3_busy_timeout(db, 2000);
  if (sqlite3_exec(db, createTableSql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return false;
  }
  // Stored only after the table exists, so an open store always has its table.
  db_ = db;
  return true;
}

bool FMKVDatabase::openWithPath(const std::filesystem::path& path) {
  return openDatabase(path, kCreateTable);
}

bool FMKVDatabase::openWithName(const std::string& name) {
  const std::filesystem::path folder = base::AppFolders::caches();
  // An empty caches folder returns before openWithPath runs, so any connection already open stays
  // open.
  if (folder.empty())
    return false;
  return openWithPath(folder / name);
}

void FMKVDatabase::close() {
  std::lock_guard lock(mutex_);
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

bool FMKVDatabase::isOpen() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

bool FMKVDatabase::executeUpdate(const std::string& sql,
                                 const std::vector<base::Value>& arguments) {
  return executeQuery(sql, arguments, nullptr);
}

bool FMKVDatabase::executeQuery(const std::string& sql,
                                const std::vector<base::Value>& arguments,
                                const std::function<void(const Row&)>& row) {
  std::lock_guard lock(mutex_);
  if (!db_)
    return false;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  // A failed bind skips the step loop and the call reports false.
  bool ok = bindAll(statement, arguments);
  while (ok) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE)
      break;
    // Any other result code ends the run with false, though rows already handed to the callback
    // stay handed.
    if (rc != SQLITE_ROW) {
      ok = false;
      break;
    }
    // The mutex is held while row runs, so other threads' statements wait for the callback to
    // return. Columns with the same name overwrite one another in the dictionary.
    if (row) {
      Row values;
      const int columns = sqlite3_column_count(statement);
      for (int c = 0; c < columns; ++c)
        values[sqlite3_column_name(statement, c)] = columnValue(statement, c);
      row(values);
    }
  }
  sqlite3_finalize(statement);
  return ok;
}

void FMKVDatabase::setValue(const std::string& value, const std::string& key) {
  setValue(value, key, nowSeconds());
}

void FMKVDatabase::setValue(const std::string& value, const std::string& key, int64_t timeStamp) {
  // INSERT OR REPLACE on the primary key overwrites an existing entry along with its time stamp;
  // the arguments follow the column order key, value, ts.
  executeUpdate("INSERT OR REPLACE INTO T_KVTTable values(? ,?, ?);",
                {base::Value(key), base::Value(value), base::Value(timeStamp)});
}

void FMKVDatabase::setIntegerValue(int64_t value, const std::string& key) {
  setIntegerValue(value, key, nowSeconds());
}

void FMKVDatabase::setIntegerValue(int64_t value, const std::string& key, int64_t timeStamp) {
  // The value column has text affinity from its VARCHAR type, so SQLite stores this integer as
  // text.
  executeUpdate("INSERT OR REPLACE INTO T_KVTTable values(? ,?, ?);",
                {base::Value(key), base::Value(value), base::Value(timeStamp)});
}

std::optional<base::Value> FMKVDatabase::firstValueForKey(const std::string& key,
                                                          int64_t* timeStamp) {
  std::optional<base::Value> value;
  int64_t ts = 0;
  bool first = true;
  executeQuery("SELECT key, value, ts FROM T_KVTTable WHERE key = ?;", {base::Value(key)},
               [&](const Row& row) {
                 // Only the first row counts, and with key as the primary key there is at most
                 // one. A null value gives nullopt, but its ts is still reported.
                 if (!first)
                   return;
                 first = false;
                 auto v = row.find("value");
                 if (v != row.end() && !v->second.isNull())
                   value = v->second;
                 auto t = row.find("ts");
                 if (t != row.end())
                   ts = t->second.intValue();
               });
  if (timeStamp)
    *timeStamp = ts;
  return value;
}

std::optional<std::string> FMKVDatabase::getValueForKey(const std::string& key,
                                                        int64_t* timeStamp) {
  auto value = firstValueForKey(key, timeStamp);
  if (!value)
    return std::nullopt;
  return value->stringValue();
}

int64_t FMKVDatabase::getIntegerValueForKey(const std::string& key,
                                            int64_t defaultValue,
                                            int64_t* timeStamp) {
  auto value = firstValueForKey(key, timeStamp);
  // A missing row, a null value or a failed query all give defaultValue.
  return value ? value->intValue() : defaultValue;
}

std::optional<double> FMKVDatabase::exactTimeStampForKey(const std::string& key) {
  std::optional<double> ts;
  executeQuery("SELECT ts FROM T_KVTTable WHERE key = ?;", {base::Value(key)}, [&](const Row& row) {
    if (ts)
      return;
    auto t = row.find("ts");
    ts = t != row.end() ? t->second.doubleValue() : 0.0;
  });
  return ts;
}

void FMKVDatabase::clearDB() {
  // Removes every row and leaves the table in place.
  executeUpdate("DELETE FROM T_KVTTable;", {});
}

void FMKVDatabase::clearValueWithKey(const std::string& key) {
  executeUpdate("DELETE FROM T_KVTTable WHERE key = ?;", {base::Value(key)});
}
