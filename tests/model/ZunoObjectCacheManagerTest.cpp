/*
 * Checks ZunoObjectCacheManager while no type is mapped to a class: keys join type and id with a
 * hyphen for types 567 and 571 but are empty just outside them at 566 and 572, a null model has no
 * key, and saving, querying, clearing and memory or background notifications all leave the memory
 * cache empty.
 */
#include <gtest/gtest.h>

#include "model/ZunoNullModel.h"
#include "model/ZunoObjectCacheManager.h"
#include "platform/base/NotificationCenter.h"
#include "tests/service/ZunoTestHome.h"

namespace {

TEST(ZunoObjectCacheManagerTest, KeysAndTheInertDefaultTables) {
  ZunoTestHome home;
  ZunoObjectCacheManager manager;
  EXPECT_EQ(manager.diskCachePath().filename(), ZunoObjectCacheManager::kLabel);
  EXPECT_EQ(manager.getRealKeyWithType(567, 12), "567-12");
  // A negative id keeps its minus sign, giving a double hyphen.
  EXPECT_EQ(manager.getRealKeyWithType(571, -3), "571--3");
  EXPECT_EQ(manager.getRealKeyWithType(566, 12), "");
  EXPECT_EQ(manager.getRealKeyWithType(572, 12), "");
  auto model = std::make_shared<ZunoNullModel>();
  // A null-model object yields no key.
  EXPECT_EQ(manager.getRealKeyWithObject(model), "");
  EXPECT_TRUE(manager.getMappedClassWithType(567).isNone());

  // No type has a class, so nothing is saved or found.
  manager.saveObjectToCacheWithType(567, model);
  EXPECT_EQ(manager.memoryCount(), 0u);
  // The save did nothing, so the model's cached time stays 0.
  EXPECT_EQ(model->cachedTime(), 0);
  EXPECT_FALSE(manager.queryWithType(567, 12));
  EXPECT_FALSE(manager.queryWithType(567, 0));
  manager.clearObjectWithType(567, 12);
  // The two notifications are posted to show that clearing on an empty cache leaves the count at
  // zero.
  base::NotificationCenter::defaultCenter().post("ApplicationDidReceiveMemoryWarningNotification");
  base::NotificationCenter::defaultCenter().post("ApplicationDidEnterBackgroundNotification");
  EXPECT_EQ(manager.memoryCount(), 0u);
}

}  // namespace
