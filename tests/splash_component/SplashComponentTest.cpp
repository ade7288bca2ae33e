#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/Crypto.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "splash_component/FileMD5Hash.h"
#include "splash_component/ZunoCCHelper.h"
#include "splash_component/ZunoCCManager.h"
#include "splash_component/ZunoCoreComponentSplash.h"
#include "tests/app/ZunoShellTestSite.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class SplashComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    ZunoCoreComponent::setRetryDelay(0);
    installed_ = base::AppFolders::documents() / "core_components" / "splash";
  }
  void TearDown() override { ZunoCoreComponent::setRetryDelay(1); }

  // An image served by the simulator: its link and the MD5 of its bytes.
  std::pair<std::string, std::string> serveImage(const std::string& path,
                                                 const std::string& bytes) {
    site_.http().route("GET", path, [bytes](const sitesim::Request&) {
      return sitesim::Reply::bytes(bytes, "image/png");
    });
    return {site_.http().origin() + path, base::Crypto::md5Hex(std::string_view(bytes))};
  }

  static std::string config(int version,
                            const std::vector<std::pair<std::string, std::string>>& images) {
    base::Value data = base::Value::array();
    for (const auto& [url, key] : images) {
      data.push(base::Value::dictionary({{"type", "operation"},
                                         {"image", url},
                                         {"key", key},
                                         {"start_time", 1},
                                         {"end_time", 2e9},
                                         {"times", 3},
                                         {"duration", 2}}));
    }
    return base::Json::write(base::Value::dictionary({{"version", version}, {"data", data}}), true);
  }

  // One update with its retries, run on a queue of its own (off the main thread: images are
  // only fetched there); waits for its answer.
  std::shared_ptr<ZunoCoreComponent> update(ZunoCoreComponentSplash& current,
                                            const std::optional<std::string>& data,
                                            bool* ok,
                                            ZunoErrorPtr* error) {
    auto answer = std::make_shared<Answer>();
    auto queue = base::DispatchQueue::makeSerial("test.update");
    startUpdate(queue, current, data, answer);
    // A bound only a hang can miss.
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return answer->done.load(); }, 60));
    *ok = answer->ok;
    *error = answer->error;
    return answer->result;
  }

  struct Answer {
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    std::shared_ptr<ZunoCoreComponent> result;
    bool ok = false;
    ZunoErrorPtr error;
  };

  static void startUpdate(const std::shared_ptr<base::DispatchQueue>& queue,
                          ZunoCoreComponent& current,
                          const std::optional<std::string>& data,
                          const std::shared_ptr<Answer>& answer) {
    queue->async([queue, self = current.shared_from_this(), data, answer] {
      self->updateAndRetryWithResponseIsSuccess(
          queue, data,
          [answer](std::shared_ptr<ZunoCoreComponent> result, bool ok, ZunoErrorPtr error) {
            answer->result = std::move(result);
            answer->ok = ok;
            answer->error = std::move(error);
            ++answer->calls;
            answer->done = true;
          });
    });
  }

  std::vector<std::string> installedFiles() { return base::FileUtil::listFolder(installed_); }

  // A splash of `version` with one picture the site serves, installed over none; null when the
  // update failed.
  std::shared_ptr<ZunoCoreComponent> installGoodSplash(int version) {
    auto good = serveImage("/img/good.png", "good picture");
    auto current = std::make_shared<ZunoCoreComponentSplash>();
    bool ok = false;
    ZunoErrorPtr error;
    auto installed = update(*current, config(version, {good}), &ok, &error);
    return ok ? installed : nullptr;
  }

  ZunoShellTestSite site_;
  fs::path installed_;
};

TEST_F(SplashComponentTest, NothingInstalledBuildsNothing) {
  ZunoCoreComponentSplash splash;
  splash.build();
  EXPECT_EQ(splash.ver, "");
  EXPECT_FALSE(splash.hasItems);
  EXPECT_TRUE(splash.splashItems.empty());
}

TEST_F(SplashComponentTest, BuildReadsTheInstalledConfigurationAndMapsItsItems) {
  fs::create_directories(installed_);
  base::FileUtil::writeFileAtomically(installed_ / "config", R"({"version": "7", "data": [
      {"type": "operation", "image": "http://a", "animate": 1, "skip": 2, "param": "p"},
      {"type": "other", "image": null, "times": null},
      {"type": 1},
      {"type": null},
      "not an object",
      {"type": [1]}
  ]})");
  ZunoCoreComponentSplash splash;
  splash.build();
  EXPECT_EQ(splash.ver, "7");
  ASSERT_EQ(splash.splashItems.size(), 4u);
  std::vector<uint64_t> types;
  for (const auto& item : splash.splashItems)
    types.push_back(item->type);
  EXPECT_EQ(types, (std::vector<uint64_t>{1, 0, 1, 0}));
  EXPECT_EQ(splash.splashItems[0]->animation, 1);
  EXPECT_EQ(splash.splashItems[0]->shouldAddSkipFeture, 2);
  EXPECT_EQ(splash.splashItems[0]->jumpUrl, "p");
  EXPECT_EQ(splash.splashItems[1]->image, "");
  EXPECT_GT(splash.updateTime, 0);
}

TEST_F(SplashComponentTest, UpdateInstallsANewerPackageWholeAndDropsOldImages) {
  auto a = serveImage("/img/a.png", "first picture");
  auto b = serveImage("/img/b.png", "second picture");
  auto current = std::make_shared<ZunoCoreComponentSplash>();
  bool ok = false;
  ZunoErrorPtr error;
  auto first = std::dynamic_pointer_cast<ZunoCoreComponentSplash>(
      update(*current, config(2, {a}), &ok, &error));
  ASSERT_TRUE(ok && first);
  EXPECT_EQ(first->ver, "2");
  ASSERT_EQ(first->splashItems.size(), 1u);
  EXPECT_TRUE(first->splashItems[0]->isCached());
  std::string aName = ZunoCCHelper::md5StringForString(a.first);
  EXPECT_EQ(FileMD5Hash::computeMD5HashOfFileInPath(installed_ / aName), a.second);

  auto second = std::dynamic_pointer_cast<ZunoCoreComponentSplash>(
      update(*first, config(3, {b}), &ok, &error));
  ASSERT_TRUE(ok && second);
  auto files = installedFiles();
  EXPECT_EQ(std::count(files.begin(), files.end(), aName), 0);
  EXPECT_EQ(std::count(files.begin(), files.end(), ZunoCCHelper::md5StringForString(b.first)), 1);
  EXPECT_FALSE(fs::exists(installed_.string() + ".old"));

  // The same version again: refused without a retry, nothing changes.
  EXPECT_FALSE(update(*second, config(3, {a}), &ok, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), ZunoCoreComponentErrorDomain);
  EXPECT_EQ(error->code(), 444);
  EXPECT_EQ(error->descriptionEntry(), "version=3");
  EXPECT_EQ(second->failCount, 0);
  EXPECT_EQ(installedFiles(), files);
}

TEST_F(SplashComponentTest, AFailedImageLeavesTheInstalledSplashAsItWas) {
  auto installed = installGoodSplash(1);
  ASSERT_TRUE(installed);
  bool ok = false;
  ZunoErrorPtr error;
  auto before = installedFiles();

  struct Row {
    std::string name;
    std::pair<std::string, std::string> image;
  };
  auto wrongKey = serveImage("/img/wrong.png", "some bytes");
  wrongKey.second = std::string(32, '0');
  // A picture larger than the cap is refused, not stored.
  std::string huge(ZunoCoreComponentSplashItem::kMaxImageBytes + 1024, 'x');
  auto tooLarge = serveImage("/img/huge.png", huge);
  for (const Row& row :
       std::vector<Row>{{"key mismatch", wrongKey}, {"over the size cap", tooLarge}}) {
    SCOPED_TRACE(row.name);
    auto& component = static_cast<ZunoCoreComponentSplash&>(*installed);
    EXPECT_FALSE(update(component, config(5, {row.image}), &ok, &error));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error);  // no error object: not retried
    EXPECT_EQ(installedFiles(), before);
  }
}

// A configuration is read as a reply of the site is, from the site or installed: one that
// gives a key twice (a version, a list) or holds more than a reply may once read, within the
// cap of its bytes, installs nothing and builds nothing.
TEST_F(SplashComponentTest, AConfigurationThatCannotBeBelievedIsNone) {
  struct Case {
    const char* name;
    std::string config;
  };
  const std::vector<Case> cases = {
      {"its version given twice", R"({"version":1,"data":[],"version":9})"},
      {"its list given twice", R"({"version":9,"data":[{"type":"x","image":"i"}],"data":[]})"},
      {"80,000 keys", R"({"version":9,"data":[],"pad":)" + testsupport::jsonOfKeys(80000) + "}"},
      {"400 lists of 1,000 zeros",
       R"({"version":9,"data":[],"pad":)" + testsupport::jsonListsOfZeros(400, 1000) + "}"},
  };
  auto installed = installGoodSplash(2);
  ASSERT_TRUE(installed);
  auto& component = static_cast<ZunoCoreComponentSplash&>(*installed);
  bool ok = false;
  ZunoErrorPtr error;
  const auto before = installedFiles();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(c.config.size(), ZunoCoreComponentSplash::kMaxConfigBytes);
    EXPECT_FALSE(update(component, c.config, &ok, &error));
    EXPECT_FALSE(ok);
    EXPECT_EQ(installedFiles(), before);
    // The same text installed by hand is none either.
    base::FileUtil::writeFileAtomically(installed_ / "config", c.config);
    ZunoCoreComponentSplash built;
    built.build();
    EXPECT_FALSE(built.hasItems);
    EXPECT_EQ(built.ver, "");
  }
}

TEST_F(SplashComponentTest, TransportFailuresAreTriedFiveTimes) {
  ZunoServiceHosts::setSiteOriginForTesting("http://127.0.0.1:1");
  auto current = std::make_shared<ZunoCoreComponentSplash>();
  bool ok = true;
  ZunoErrorPtr error;
  EXPECT_FALSE(update(*current, std::nullopt, &ok, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), ZunoHttpErrorDomain);
  EXPECT_EQ(error->code(), 159);
  EXPECT_EQ(current->failCount, 0);
  ZunoServiceHosts::setSiteOriginForTesting(site_.http().origin());
  site_.http().script("GET", "/app-config/x/splash", sitesim::Reply::text("not json"), 5);
  EXPECT_FALSE(update(*current, std::nullopt, &ok, &error));
  EXPECT_EQ(site_.http().requestsTo("/app-config/x/splash").size(), 5u);
  EXPECT_EQ(error->domain(), ZunoOrmErrorDomain);
}

// The pause between attempts is a timer of the clock on the update's queue: the queue is free
// meanwhile, and the next attempt comes when the clock has moved a second, not before.
TEST_F(SplashComponentTest, ARetryComesWhenTheClockHasMovedASecond) {
  base::ScopedManualClock clock;
  ZunoCoreComponent::setRetryDelay(1);
  site_.http().script("GET", "/app-config/x/splash", sitesim::Reply::text("not json"), 5);
  auto requests = [&] { return site_.http().requestsTo("/app-config/x/splash").size(); };
  auto current = std::make_shared<ZunoCoreComponentSplash>();
  auto queue = base::DispatchQueue::makeSerial("test.update");
  auto answer = std::make_shared<Answer>();
  startUpdate(queue, *current, std::nullopt, answer);
  queue->sync([] {});  // the first attempt is over, and the queue takes other work
  EXPECT_EQ(requests(), 1u);
  for (int attempt = 2; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    clock.advance(0.9);
    EXPECT_EQ(requests(), size_t(attempt - 1));
    clock.advance(0.1);
    EXPECT_EQ(requests(), size_t(attempt));
  }
  ASSERT_TRUE(answer->done.load());
  EXPECT_EQ(answer->calls.load(), 1);
  EXPECT_FALSE(answer->ok);
  ASSERT_TRUE(answer->error);
  EXPECT_EQ(answer->error->domain(), ZunoOrmErrorDomain);
  clock.advance(5);
  EXPECT_EQ(requests(), 5u);
  EXPECT_EQ(answer->calls.load(), 1);
}

// A test lets the shared manager go while its update waits for a retry (a screen still holds
// the component, so the retries go on): what comes back after is dropped, not handed to a
// manager that is gone.
TEST_F(SplashComponentTest, AnUpdateOfAManagerLetGoAnswersNoOne) {
  base::ScopedManualClock clock;
  ZunoCoreComponent::setRetryDelay(1);
  site_.http().script("GET", "/app-config/x/splash", sitesim::Reply::text("not json"), 5);
  auto requests = [&] { return site_.http().requestsTo("/app-config/x/splash").size(); };
  ZunoCCManager::resetSharedForTesting();
  auto component = ZunoCCManager::shared().getSplashCoreComponent();
  std::atomic<int> answers{0};
  ZunoCCManager::shared().updateSplashCoreComponent(
      [&](std::shared_ptr<ZunoCoreComponentSplash>, ZunoErrorPtr) { ++answers; });
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return requests() == 1; }, 60));
  ZunoCCManager::resetSharedForTesting();
  // The first attempt may still be finishing on the queue: move the clock until every
  // attempt has been made (each due one runs, and is waited for, inside advance).
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        clock.advance(1);
        return requests() == 5;
      },
      60));
  clock.advance(1);
  base::RunLoop::main().runPending();
  EXPECT_EQ(answers.load(), 0);
}

TEST_F(SplashComponentTest, UpdateLinkCarriesTheScreenInPixels) {
  ZunoCoreComponentSplash splash;
  std::string url = splash.updateUrl();
  EXPECT_NE(url.find("/app-config/x/splash?"), std::string::npos);
  EXPECT_NE(url.find("channel=appstore"), std::string::npos);
  EXPECT_NE(url.find("height=750"), std::string::npos);
  EXPECT_NE(url.find("width=1334"), std::string::npos);
  EXPECT_NE(url.find("plat=1"), std::string::npos);
  EXPECT_EQ(splash.packagePath, "splash_init2x");
}

TEST_F(SplashComponentTest, FirstCopyComesFromTheResources) {
  ZunoCoreComponentSplash splash;
  EXPECT_TRUE(splash.installFromIPA());
  EXPECT_TRUE(fs::exists(installed_ / "config"));
  EXPECT_FALSE(splash.installFromIPA());  // already installed
}

TEST(FileMD5HashTest, HashesFilesAndAnswersNothingForMissingOnes) {
  testsupport::TempDir dir;
  std::string bytes(10000, 'q');
  base::FileUtil::writeFileAtomically(dir.path() / "f", bytes);
  EXPECT_EQ(FileMD5Hash::computeMD5HashOfFileInPath(dir.path() / "f"),
            base::Crypto::md5Hex(std::string_view(bytes)));
  EXPECT_FALSE(FileMD5Hash::computeMD5HashOfFileInPath(dir.path() / "missing"));
}

TEST(FileMD5HashTest, AFifoAnswersNothingWithoutWaitingForAWriter) {
  testsupport::TempDir dir;
  const auto fifo = dir.path() / "splash.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto finished = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = finished->get_future();
  std::thread hasher(
      [finished, fifo] { finished->set_value(FileMD5Hash::computeMD5HashOfFileInPath(fifo)); });
  // A bound only a hang can miss.
  const bool answered = answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!answered) {
    // Free the blocked open: a writer's open lets it return.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
      ::close(fd);
  }
  hasher.join();
  EXPECT_TRUE(answered) << "hashing a FIFO waited for a writer";
  if (answered) {
    EXPECT_FALSE(answer.get());
  }
}

}  // namespace
