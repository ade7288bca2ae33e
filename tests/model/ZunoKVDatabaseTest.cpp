/*
 * Exercises the key-value stores against a fresh temporary directory and a manual clock that
 * starts at a fractional second, so every timestamp in the assertions is predictable. FMKVDatabase
 * is checked for writes while closed, replacement, timestamps cut to whole seconds, integer reads
 * with defaults, keys and values with quote characters, null values, persistence across reopening
 * and a failed open. ZunoApiCacheKVDB is checked for keeping the fractional stamp and for clearing
 * by logic key. ZunoObjectCacheKVDB is checked for a clear that keeps recent rows.
 */
#include <gtest/gtest.h>

#include "model/FMKVDatabase.h"
#include "model/ZunoApiCacheKVDB.h"
#include "model/ZunoObjectCacheKVDB.h"
#include "platform/base/Clock.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test gets its own TempDir and clock, so database files never collide and time moves only
// when a test calls advance.
class KVDatabaseTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  // The .75 fraction makes any cut to whole seconds visible in the stamps read back.
  base::ScopedManualClock clock{1767225600.75};
};

TEST_F(KVDatabaseTest, WritesReadsAndReplaces) {
  FMKVDatabase db;
  EXPECT_FALSE(db.isOpen());
  db.setValue("v", "k");  // closed: nothing happens
  EXPECT_FALSE(db.getValueForKey("k"));
  ASSERT_TRUE(db.openWithPath(dir.path() / "kv.db"));

  db.setValue("first", "k");
  clock.advance(10);
  db.setValue("second", "k");
  int64_t ts = 0;
  EXPECT_EQ(db.getValueForKey("k", &ts), "second");
  // The clock stands at 1767225600.75 + 10 = 1767225610.75, and the stored stamp drops the .75.
  EXPECT_EQ(ts, 1767225610);  // whole seconds

  ts = 99;
  EXPECT_FALSE(db.getValueForKey("missing", &ts));
  // A miss resets the out-parameter to 0 rather than leaving the caller's 99 in place.
  EXPECT_EQ(ts, 0);
  EXPECT_EQ(db.getIntegerValueForKey("missing", -4, &ts), -4);

  // setIntegerValue takes its timestamp (5) from the caller instead of the clock, and the integer
  // can also be read back as its decimal text.
  db.setIntegerValue(12, "n", 5);
  EXPECT_EQ(db.getIntegerValueForKey("n", 0, &ts), 12);
  EXPECT_EQ(ts, 5);
  EXPECT_EQ(db.getValueForKey("n"), "12");

  db.clearValueWithKey("n");
  EXPECT_FALSE(db.getValueForKey("n"));
  db.clearDB();
  EXPECT_FALSE(db.getValueForKey("k"));
}

TEST_F(KVDatabaseTest, KeysAndValuesAreBoundNotSpliced) {
  FMKVDatabase db;
  ASSERT_TRUE(db.openWithPath(dir.path() / "kv.db"));
  // Quote characters and statement text in a key or value must round-trip unchanged and leave the
  // other row in place.
  const std::string nasty = "x'); DELETE FROM T_KVTTable; --";
  db.setValue("keep", "other");
  db.setValue(nasty, nasty);
  EXPECT_EQ(db.getValueForKey(nasty), nasty);
  EXPECT_EQ(db.getValueForKey("other"), "keep");
}

TEST_F(KVDatabaseTest, IntegerReadOfANullValueGivesTheDefaultAndTheTimeStamp) {
  // A local subclass calls executeUpdate directly to store a row whose value is null with
  // timestamp 77, which the string and integer setters never write.
  struct Open : FMKVDatabase {
    void putNull(const std::string& key, int64_t ts) {
      executeUpdate("INSERT OR REPLACE INTO T_KVTTable values(?, ?, ?);",
                    {base::Value(key), base::Value(), base::Value(ts)});
    }
  } db;
  ASSERT_TRUE(db.openWithPath(dir.path() / "kv.db"));
  db.putNull("n", 77);
  int64_t ts = 0;
  // A null value falls back to the default 3 but still reports the row's timestamp.
  EXPECT_EQ(db.getIntegerValueForKey("n", 3, &ts), 3);
  EXPECT_EQ(ts, 77);
  EXPECT_FALSE(db.getValueForKey("n"));
}

TEST_F(KVDatabaseTest, ReplyCacheKeepsTheFractionAndTheLogicKey) {
  ZunoApiCacheKVDB db;
  ASSERT_TRUE(db.openWithPath(dir.path() / "cache.db"));
  // The third argument tags the row; the tag "Api_group" is the one that
  // clearValueWithLogicKey("group", "Api") later removes, while the untagged row stays.
  db.setValue("{\"code\":0}", "Api_k", std::string("Api_group"));
  db.setValue("other", "Api_j", std::optional<std::string>());
  // exactTimeStampForKey keeps the .75 that getValueForKey cuts off.
  EXPECT_EQ(db.exactTimeStampForKey("Api_k"), 1767225600.75);
  int64_t ts = 0;
  EXPECT_EQ(db.getValueForKey("Api_k", &ts), "{\"code\":0}");
  EXPECT_EQ(ts, 1767225600);

  db.clearValueWithLogicKey("", "Api");  // an empty logic key removes nothing
  EXPECT_TRUE(db.getValueForKey("Api_k"));
  db.clearValueWithLogicKey("group", "Api");
  EXPECT_FALSE(db.getValueForKey("Api_k"));
  EXPECT_EQ(db.getValueForKey("Api_j"), "other");
}

TEST_F(KVDatabaseTest, ObjectStoreClearKeepsTheLastThreeDays) {
  ZunoObjectCacheKVDB db;
  ASSERT_TRUE(db.openWithPath(dir.path() / "objects.db"));
  db.setValue("old", "a");
  clock.advance(60);
  db.setValue("recent", "b");
  // Row a is now 60 + kKeepSeconds - 30 = kKeepSeconds + 30 seconds old and row b is kKeepSeconds
  // - 30 seconds old, so the clear drops only a.
  clock.advance(ZunoObjectCacheKVDB::kKeepSeconds - 30);
  db.clearDB();
  EXPECT_FALSE(db.getValueForKey("a"));
  EXPECT_EQ(db.getValueForKey("b"), "recent");
}

TEST_F(KVDatabaseTest, PersistsAcrossReopening) {
  {
    FMKVDatabase db;
    ASSERT_TRUE(db.openWithPath(dir.path() / "kv.db"));
    db.setValue("v", "k");
  }
  // The first database was closed when its scope ended, so this read comes from the file alone.
  FMKVDatabase again;
  ASSERT_TRUE(again.openWithPath(dir.path() / "kv.db"));
  EXPECT_EQ(again.getValueForKey("k"), "v");
  // After close, reads return nothing even though the file still holds the row.
  again.close();
  EXPECT_FALSE(again.getValueForKey("k"));
}

TEST_F(KVDatabaseTest, UnopenablePathLeavesTheStoreClosed) {
  FMKVDatabase db;
  // The parent folders do not exist, so the open fails and the store stays closed.
  EXPECT_FALSE(db.openWithPath(dir.path() / "no" / "such" / "folder" / "kv.db"));
  EXPECT_FALSE(db.isOpen());
}

}  // namespace
