/*
 * Checks device-model lookup. An identifier resolves to an exact model entry, else to a family
 * entry keyed by the trimmed text before the comma, else to an entry whose platform and name are
 * the identifier itself, with rank 90. Other tests check that the current model agrees with a
 * lookup of the machine identifier, that the system version comes from os-release text or else the
 * kernel release, and that concurrent first lookups share one instance.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/ZNDeviceModel.h"

namespace {

// One expected lookup: the identifier asked for, and the platform, name and rank the returned
// model must carry.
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
    // ASSERT stops at the first null model, since the next lines dereference it.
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
  // Whatever the host, currentModel must give the same entry as a lookup of the machine
  // identifier.
  EXPECT_EQ(model->name(), ZNDeviceModel::modelWithName(machine)->name());
  if (machine == "x86_64") {
    EXPECT_EQ(model->name(), "Simulator 64");
  }
}

TEST(ZNDeviceModelTest, TheSystemVersionIsTheReleaseOsReleaseNames) {
  const struct {
    const char* osRelease;
    const char* version;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
       "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n",
       "12"},
      {"NAME=Ubuntu\nVERSION_ID=22.04\n", "22.04"},
      {"VERSION_ID='9.3.2'", "9.3.2"},
      {"VERSION_ID=\"1\\\"2\\\\3\\x\"\n", "1\"2\\3\\x"},  // escapes undone, others kept
      {"VERSION_ID=1\nVERSION_ID=2\n", "2"},              // the last one holds
      {"NAME=\"Arch Linux\"\nBUILD_ID=rolling\n", ""},    // a rolling release has none
      {"#VERSION_ID=7\nVERSION_ID_LIKE=8\n VERSION_ID=9\n", ""},
      {"", ""},
  };
  // The streamed osRelease text labels a failing case with its input.
  for (const auto& c : cases)
    EXPECT_EQ(ZNDeviceModel::systemVersionFromOsRelease(c.osRelease), c.version) << c.osRelease;
}

TEST(ZNDeviceModelTest, ThisMachinesSystemVersionIsItsReleaseElseItsKernels) {
  std::string expected;
  // Builds the expectation as the formatter should. Only the first os-release file that opens is
  // read, and its last VERSION_ID line wins.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    if (!in)
      continue;
    std::stringstream text;
    text << in.rdbuf();
    for (std::string line; std::getline(text, line);) {
      if (line.rfind("VERSION_ID=", 0) == 0)
        expected = line.substr(11);
    }
    break;
  }
  // Drops the first and last characters when the value opens with a quote, so "12" (four
  // characters) becomes 12.
  if (expected.size() >= 2 && (expected.front() == '"' || expected.front() == '\''))
    expected = expected.substr(1, expected.size() - 2);
  // With no VERSION_ID, from a rolling release or no readable file, the expectation falls back to
  // the kernel release from uname.
  if (expected.empty()) {
    struct utsname info {};
    ASSERT_EQ(uname(&info), 0);
    expected = info.release;
  }
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(ZNDeviceModel::currentSystemVersion(), expected);
}

// Eight threads look up the same identifier at once. Each must get the very same instance, checked
// by comparing pointers with the first slot.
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
