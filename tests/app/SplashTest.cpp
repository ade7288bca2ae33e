/*
 * Tests how ZunoSplashHelper picks a splash picture. An item's showing window comes from its start
 * and end times, its type and count decide its order, and its cached image must exist. Each item
 * is made with a PNG at its cached path and written to the record in user defaults; a second user
 * default acts as the remote switch. shownPath shows a splash on the window and returns the image
 * path, where nullopt means the default splash. The clock stays at kNow, and the shared component
 * manager is reset before and after every test so no state carries over.
 */
#include <gtest/gtest.h>

#include "app/ZunoSplashHelper.h"
#include "app/ZunoSplashViewController.h"
#include "app/ZunoWindow.h"
#include "platform/base/Clock.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Json.h"
#include "splash_component/ZunoCCHelper.h"
#include "splash_component/ZunoCCManager.h"
#include "splash_component/ZunoCoreComponentSplashItem.h"
#include "tests/app/ZunoShellTestSite.h"
#include "tests/support/TestSupport.h"

namespace {

// The time the fixture's clock holds; every item's start and end are placed relative to it.
constexpr double kNow = 1767225600.0;

class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZunoCCManager::resetSharedForTesting();
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
  }
  void TearDown() override { ZunoCCManager::resetSharedForTesting(); }

  // An item whose image is installed, so it can be shown.
  std::shared_ptr<ZunoCoreComponentSplashItem> item(const std::string& image,
                                                    uint64_t type,
                                                    int64_t times,
                                                    double start = kNow - 100,
                                                    double end = kNow + 100) {
    // Builds an item with a 200-second window around kNow and a duration of 3 by default. Writing
    // a 10 x 10 PNG to its cached path makes the item ready to show.
    auto i = std::make_shared<ZunoCoreComponentSplashItem>();
    i->image = image;
    i->type = type;
    i->times = times;
    i->start = start;
    i->end = end;
    i->duration = 3;
    i->animation = 1;
    auto png = gfx::Image::filled(gfx::Color::rgb(200, 20, 20), {10, 10})->encodePNG();
    base::FileUtil::writeFileAtomically(*i->getCachedFilePath(),
                                        std::string(png.begin(), png.end()));
    return i;
  }

  std::optional<std::string> shownPath() {
    ZunoSplashHelper::showSplash(window_);
    auto splash =
        std::dynamic_pointer_cast<ZunoSplashViewController>(window_->rootViewController());
    // "no splash" differs from nullopt, so a root that is not a splash cannot pass for the
    // default.
    return splash ? splash->imagePath() : std::optional<std::string>("no splash");
  }

  void remoteOn() { base::UserDefaults::standardUserDefaults().setBool("ZunoSplashUmengOn", true); }

  ZunoShellTestSite site_;
  base::ScopedManualClock clock_{kNow};
  std::shared_ptr<ZunoWindow> window_;
};

// With no record at all, the default splash shows for 1.5 s and the window becomes key.
TEST_F(SplashTest, FreshInstallationShowsTheDefaultSplashForOneAndAHalfSeconds) {
  EXPECT_EQ(shownPath(), std::nullopt);
  EXPECT_DOUBLE_EQ(ZunoSplashViewController::getSplashDuration(), 1.5);
  EXPECT_EQ(ui::Application::shared().keyWindow(), window_);
}

// Without the remote switch, even a ready item is passed over.
TEST_F(SplashTest, WithoutTheRemoteSwitchTheDefaultSplashShows) {
  auto one = item("http://img/one.png", 1, 3);
  ZunoSplashHelper::writeRecord({one}, true);
  EXPECT_EQ(shownPath(), std::nullopt);
}

// The type-1 item with count 2 shows twice, with its own duration of 3, and then the type-0 item
// takes over. Afterwards the type-1 count reads 0, and the type-0 count has gone from 0 to -2, one
// step for each showing.
TEST_F(SplashTest, OperationItemsComeFirstUntilTheirCountIsUsed) {
  remoteOn();
  auto always = item("http://img/always.png", 0, 0);
  auto twice = item("http://img/twice.png", 1, 2);
  ZunoSplashHelper::writeRecord({always, twice}, true);
  EXPECT_EQ(shownPath(), twice->getCachedFilePath()->string());
  EXPECT_DOUBLE_EQ(ZunoSplashViewController::getSplashDuration(), 3);
  EXPECT_EQ(shownPath(), twice->getCachedFilePath()->string());
  EXPECT_EQ(shownPath(), always->getCachedFilePath()->string());
  EXPECT_EQ(shownPath(), always->getCachedFilePath()->string());
  auto record = ZunoSplashHelper::readRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)[1]->times, 0);
  EXPECT_EQ((*record)[0]->times, -2);  // counted down all the same
}

// An end equal to now still shows the item; a start one second after now does not.
TEST_F(SplashTest, TheShowingWindowIncludesItsLastSecondButNotAFutureStart) {
  remoteOn();
  auto endsNow = item("http://img/ends.png", 0, 1, kNow - 10, kNow);
  ZunoSplashHelper::writeRecord({endsNow}, true);
  EXPECT_EQ(shownPath(), endsNow->getCachedFilePath()->string());
  auto later = item("http://img/later.png", 0, 1, kNow + 1, kNow + 10);
  ZunoSplashHelper::writeRecord({later}, true);
  EXPECT_EQ(shownPath(), std::nullopt);
}

// With its cached image removed, the item yields the default splash.
TEST_F(SplashTest, AnItemWithoutItsImageGivesTheDefault) {
  remoteOn();
  auto gone = item("http://img/gone.png", 1, 1);
  std::filesystem::remove(*gone->getCachedFilePath());
  ZunoSplashHelper::writeRecord({gone}, true);
  EXPECT_EQ(shownPath(), std::nullopt);
}

// The record is read as the configuration its items came from: one that gives a key twice
// (a count spent, then left) or holds more than a reply may once read is none, and the splash
// that ships shows.
TEST_F(SplashTest, ARecordThatCannotBeBelievedGivesTheDefault) {
  // The first record repeats "times" (0 as archived, then 2). The second adds a "pad" member made
  // by jsonOfKeys(80000). Each is stored as raw bytes under kRecordKey; readRecord must reject it
  // and the default splash must show.
  remoteOn();
  // An item's archive with `added` among its members.
  auto archivedWith = [](const ZunoCoreComponentSplashItem& item, const std::string& added) {
    std::string text = base::Json::write(item.archive());
    // Dropping the closing brace lets `added` become one more member of the object before the
    // brace is put back.
    text.pop_back();  // its closing brace
    return "[" + text + "," + added + "}]";
  };
  const std::vector<std::string> records = {
      archivedWith(*item("http://img/spent.png", 1, 0), R"("times":2)"),
      archivedWith(*item("http://img/left.png", 1, 2),
                   R"("pad":)" + testsupport::jsonOfKeys(80000)),
  };
  for (const std::string& text : records) {
    SCOPED_TRACE(text.substr(0, 60));
    base::UserDefaults::standardUserDefaults().setObject(
        ZunoSplashHelper::kRecordKey, base::Value(base::Value::Bytes(text.begin(), text.end())));
    EXPECT_FALSE(ZunoSplashHelper::readRecord());
    EXPECT_EQ(shownPath(), std::nullopt);
  }
}

TEST_F(SplashTest, DurationIsKeptWithinZeroAndEight) {
  // 12 is cut to 8, -3 is raised to 0, and 2.5 is kept. After each construction the static getter
  // returns the same kept value.
  for (auto [given, kept] : std::vector<std::pair<double, double>>{{12, 8}, {-3, 0}, {2.5, 2.5}}) {
    ZunoSplashViewController splash(std::nullopt, 0, given, 0, std::nullopt);
    EXPECT_DOUBLE_EQ(splash.duration(), kept);
    EXPECT_DOUBLE_EQ(ZunoSplashViewController::getSplashDuration(), kept);
  }
}

TEST_F(SplashTest, ATapOnTheSplashInstallsTheFirstScreen) {
  ZunoSplashHelper::showSplash(window_);
  int installs = 0;
  // The install callback is queued with a 1.5 s delay, but the clock never advances, so any
  // install must come from the tap.
  window_->executeDataBgBlock(
      nullptr, [&] { ++installs; }, 1.5);
  auto splash = std::dynamic_pointer_cast<ZunoSplashViewController>(window_->rootViewController());
  ASSERT_TRUE(splash);
  window_->layoutIfNeeded();
  window_->sendTouch(ui::TouchPhase::Began, {100, 300});
  window_->sendTouch(ui::TouchPhase::Ended, {100, 300});
  EXPECT_EQ(installs, 1);
  // jump after the tap must not run the install a second time.
  splash->jump();  // a second way out does nothing more
  EXPECT_EQ(installs, 1);
}

TEST_F(SplashTest, DefaultSplashMatchesItsReferencePicture) {
  ZunoSplashHelper::showSplash(window_);
  // Waiting the animation plus 0.05 s lets the splash settle before its picture is compared.
  clock_.advance(ZunoSplashViewController::kAnimationDuration + 0.05);
  EXPECT_TRUE(matchesReference(*window_, "tests/app/reference/splash.png"));
}

}  // namespace
