#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "service/ZNDeviceModel.h"

namespace {

struct Case {
  const char* identifier;
  const char* platform;
  const char* name;
  int64_t rank;
};

TEST(ZNDeviceModelTest, LooksUpModelsThenFamiliesThenFallsBackToTheIdentifier) {
  const Case cases[] = {
      {"iPhone8,4", "iPhone8,4", "iPhone SE", 70},
      {"iPhone8,3", "iPhone8", "iPhone 6s/6s Plus", 70},  // family entry
      {"iPad2,4", "iPad2,4", "iPad 2", 31},
      {"iPad2,3", "iPad2,3", "iPad 2", 30},
      {"iPad3,9", "iPad3,9", "iPad3,9", 90},  // there is no family "iPad3"
      {"iPhone9,1", "iPhone9,1", "iPhone9,1", 90},
      {"iPhone7", "iPhone7", "iPhone 6", 60},
      {"x86_64", "x86_64", "Simulator 64", 100},
      {"i386", "i386", "Simulator", 100},
      {"iPod7,1", "iPod7,1", "iPod Touch 6G", 55},
      {"iPad6,8", "iPad6,8", "iPad Pro", 71},
      {"iPad4,9", "iPad4,9", "iPad mini 3", 50},
      {"iPad5,1", "iPad5", "iPad Air 2", 61},
      {" iPhone5 ,9", "iPhone5", "iPhone 5/5c", 40},  // the family part is trimmed
      {"iPhone5, 1", "iPhone5", "iPhone 5/5c", 40},   // a model key must match exactly
      {"", "", "", 90},
      {",", ",", ",", 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    auto model = ZNDeviceModel::modelWithName(c.identifier);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->platform(), c.platform);
    EXPECT_EQ(model->name(), c.name);
    EXPECT_EQ(model->rank(), c.rank);
  }
}

TEST(ZNDeviceModelTest, CurrentModelIsTheMachineIdentifiersEntry) {
  const std::string machine = ZNDeviceModel::currentModelName();
  EXPECT_FALSE(machine.empty());
  auto model = ZNDeviceModel::currentModel();
  EXPECT_EQ(model->name(), ZNDeviceModel::modelWithName(machine)->name());
  if (machine == "x86_64") {
    EXPECT_EQ(model->name(), "Simulator 64");
  }
}

TEST(ZNDeviceModelTest, ConcurrentFirstLookupsAgree) {
  std::vector<std::shared_ptr<const ZNDeviceModel>> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = ZNDeviceModel::modelWithName("iPad4,4"); });
  for (auto& t : threads)
    t.join();
  for (const auto& model : seen) {
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), "iPad mini 2");
    EXPECT_EQ(model.get(), seen[0].get());
  }
}

}  // namespace
