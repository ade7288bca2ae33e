#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "app/RemoteApplication.h"
#include "app/ZunoAppDelegate.h"
#include "app/ZunoAppMain.h"
#include "app/ZunoSplashViewController.h"
#include "danmaku/ZunoDanmakuDisplaySwitches.h"
#include "danmaku/ZunoDanmakuSocket.h"
#include "live_container/ZunoLiveViewController.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/FileUtil.h"
#include "platform/base/FolderLock.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/sdk/CrashReporter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/WebView.h"
#include "request/ZunoApiV2Helper.h"
#include "room/ZunoHLiveViewController.h"
#include "room/ZunoVLiveViewController.h"
#include "service/ZunoNetAccessHelper.h"
#include "service/ZunoReachability.h"
#include "service/ZunoReportBase.h"
#include "service/ZunoReportForce.h"
#include "splash_component/ZunoCoreComponentSplash.h"
#include "support/WithoutFilePowers.h"
#include "tests/app/ZunoShellTestSite.h"
#include "tests/service/misc/ScriptedReachabilitySource.h"
#include "uikit/ZNAlertControllerOrientation.h"
#include "uikit/ZunoWebImage.h"

namespace {

class AppStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    ZunoAppDelegate::setReachabilitySourceFactory(
        [this] { return std::make_unique<ScriptedReachabilitySource>(line_); });
    ZunoAppDelegate::setStepObserver([this](const std::string& step) { steps_.push_back(step); });
    ZunoReportForce::resetSharedForTesting();
  }

  // The forced reports queued so far, in order.
  static std::vector<std::string> forcedReports() {
    auto store = ZunoReportForce::sharedReport();
    std::vector<std::string> all = store->sendingReports();
    all.insert(all.end(), store->cachedReports().begin(), store->cachedReports().end());
    return all;
  }

  static int indexOf(const std::vector<std::string>& records, const std::string& part) {
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].find(part) != std::string::npos)
        return static_cast<int>(i);
    return -1;
  }
  void TearDown() override {
    ZunoAppDelegate::setStepObserver(nullptr);
    ZunoAppDelegate::setReachabilitySourceFactory(nullptr);
    sdk::CrashReporter::shared().stop();
    ZunoReportForce::resetSharedForTesting();
  }

  std::shared_ptr<ZunoAppDelegate> launch() {
    auto delegate = std::make_shared<ZunoAppDelegate>();
    ui::Application::shared().setDelegate(delegate);
    ui::Application::shared().launch();
    return delegate;
  }
  // launch(), keeping in `lines` what the log says during it that holds `part`.
  std::shared_ptr<ZunoAppDelegate> launchHearing(const std::string& part,
                                                 std::vector<std::string>& lines) {
    base::Log::setSink([&lines, part](const std::string& line) {
      if (line.find(part) != std::string::npos)
        lines.push_back(line);
    });
    auto delegate = launch();
    base::Log::setSink(nullptr);
    return delegate;
  }

  ZunoShellTestSite site_;
  std::shared_ptr<ScriptedReachabilitySource::Line> line_ =
      std::make_shared<ScriptedReachabilitySource::Line>();
  std::vector<std::string> steps_;
};

TEST_F(AppStartupTest, FirstLaunchRunsEveryStepInOrder) {
  base::ScopedManualClock clock(1767225600.0);
  auto delegate = launch();
  const std::vector<std::string> expected = {"crashReporter",
                                             "reachability",
                                             "wechat",
                                             "weibo",
                                             "window",
                                             "splash",
                                             "danmakuSwitches",
                                             "report:castnova_new_install",
                                             "report:castnova_dau",
                                             "report:app_main",
                                             "splashWait",
                                             "httpMonitorOff",
                                             "exceptionHandler"};
  EXPECT_EQ(steps_, expected);
  EXPECT_TRUE(gDanmakuShowScroll && gDanmakuShowTop && gDanmakuShowBottom && gDanmakuShowColored);
  EXPECT_TRUE(ZunoAppDelegate::weChatSdk().isRegistered());
  EXPECT_EQ(ZunoAppDelegate::weiboSdk().appId(), ZunoAppDelegate::kWeiboAppKey);
  EXPECT_FALSE(ZunoAppDelegate::weChatSdk().isAppInstalled());  // nothing installed here
  // The splash is the first root and the window is key.
  ASSERT_TRUE(delegate->zunoWindow());
  EXPECT_TRUE(std::dynamic_pointer_cast<ZunoSplashViewController>(
      delegate->zunoWindow()->rootViewController()));
  EXPECT_EQ(ui::Application::shared().keyWindow(), delegate->zunoWindow());
  // The last-run time is now.
  EXPECT_DOUBLE_EQ(ZunoLiveConfig::sharedConfig().lastRunAppTime(), 1767225600.0);
  // The live container embeds the room of the broadcast's orientation.
  EXPECT_TRUE(
      std::dynamic_pointer_cast<ZunoHLiveViewController>(ZunoLiveViewController::makeRoom(false)));
  EXPECT_TRUE(
      std::dynamic_pointer_cast<ZunoVLiveViewController>(ZunoLiveViewController::makeRoom(true)));
  // The reports are queued as forced ones, in order; the first interval is all of 1970 on.
  auto reports = forcedReports();
  int install = indexOf(reports, "castnova_new_install");
  int dau = indexOf(reports, "castnova_dau");
  int appMain = indexOf(reports, "app_main");
  EXPECT_GE(install, 0);
  EXPECT_GT(dau, install);
  EXPECT_GT(appMain, dau);
  ASSERT_GE(appMain, 0);
  EXPECT_NE(reports[static_cast<size_t>(appMain)].find("lastruninterval%3D1767225600%26"),
            std::string::npos)
      << reports[static_cast<size_t>(appMain)];
}

TEST_F(AppStartupTest, LaterLaunchesSendNoNewInstallReport) {
  ZunoLiveConfig::sharedConfig().setFirstRunAppTime(1700000000);
  ZunoLiveConfig::sharedConfig().setLastRunAppTime(1767225000.5);
  base::ScopedManualClock clock(1767225600.0);
  launch();
  EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "report:castnova_new_install"), 0);
  EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "report:castnova_dau"), 1);
  EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "report:app_main"), 1);
  auto reports = forcedReports();
  EXPECT_EQ(indexOf(reports, "castnova_new_install"), -1);
  EXPECT_GE(indexOf(reports, "castnova_dau"), 0);
  // Seconds since the last run, cut toward zero: 599.5 gives 599.
  int appMain = indexOf(reports, "app_main");
  ASSERT_GE(appMain, 0);
  EXPECT_NE(reports[static_cast<size_t>(appMain)].find("lastruninterval%3D599%26"),
            std::string::npos)
      << reports[static_cast<size_t>(appMain)];
}

TEST_F(AppStartupTest, CrashReporterStartsOffTheMainThreadWithAnAnonymousUser) {
  launch();
  auto& reporter = sdk::CrashReporter::shared();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return reporter.isStarted(); }));
  EXPECT_EQ(reporter.appId(), ZunoAppDelegate::kCrashReporterAppId);
  EXPECT_TRUE(reporter.config().blockMonitorEnable);
  EXPECT_DOUBLE_EQ(reporter.config().blockMonitorTimeout, 2.5);
  EXPECT_EQ(reporter.config().reportLogLevel, 2);
  // An identifier set by an earlier test's launch may still be there: wait for this one's.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return reporter.userIdentifier() == "User: " + ZunoAppDelegate::installationIdentifier();
  }));
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  EXPECT_EQ(reporter.userIdentifier(), "User: " + ZunoAppDelegate::installationIdentifier());
  EXPECT_EQ(reporter.userIdentifier().find(host), std::string::npos);
  EXPECT_EQ(ZunoAppDelegate::installationIdentifier().size(), 32u);
  EXPECT_FALSE(reporter.userValues()["App"].empty());
}

TEST_F(AppStartupTest, ReachabilityTableAndItsNotification) {
  launch();
  std::vector<int64_t> posted;
  auto& center = base::NotificationCenter::defaultCenter();
  base::ObserverToken token(
      center, center.addObserver(this, ZunoLiveNetworkReachabilityDidChangeNotification, nullptr,
                                 [&](const base::Notification& n) {
                                   posted.push_back(
                                       n.userInfo[ZunoNetworkReachabilityStatusKey].intValue());
                                 }));
  struct Row {
    net::ReachabilityStatus status;
    bool wwan, reachable, hudError;
  };
  const std::vector<Row> rows = {
      {net::ReachabilityStatus::WWAN, true, true, false},
      {net::ReachabilityStatus::WiFi, false, true, false},
      {net::ReachabilityStatus::None, false, false, true},
      {net::ReachabilityStatus::WiFi, false, true, false},
      {net::ReachabilityStatus::Undetermined, false, false, true},
  };
  auto& config = ZunoLiveConfig::sharedConfig();
  for (const auto& row : rows) {
    ProgressHUD::dismissWithoutAnimation();
    size_t before = posted.size();
    line_->report(row.status);
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return posted.size() == before + 1; }));
    EXPECT_EQ(posted.back(), static_cast<int64_t>(row.status));
    EXPECT_EQ(config.isReachableViaWWAN(), row.wwan) << static_cast<int>(row.status);
    EXPECT_EQ(config.hasReachableNetwork(), row.reachable) << static_cast<int>(row.status);
    auto label = ProgressHUD::shared()->label();
    EXPECT_EQ(label && label->text() == "网络连接已断开" && ProgressHUD::shared()->alpha() > 0,
              row.hudError);
  }
}

TEST_F(AppStartupTest, LaunchWiresTheProcessServices) {
  ui::Screen::main().configure({320, 568}, 3, ui::UserInterfaceIdiom::Phone);
  ::setenv(ZunoAppDelegate::kCommentServerV1Env, "127.0.0.1:4567", 1);
  launch();
  ::unsetenv(ZunoAppDelegate::kCommentServerV1Env);
  EXPECT_DOUBLE_EQ(ZunoApiV2Helper::screenScale(), 3.0);
  EXPECT_FALSE(ZunoLiveConfig::isPadDevice());
  EXPECT_EQ(ZunoDanmakuSocket::defaultCommentHost(), "127.0.0.1");
  EXPECT_EQ(ZunoDanmakuSocket::defaultCommentPort(), 4567);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(base::AppFolders::library()) /
                                            base::AppFolders::bundleIdentifier()));
  ZunoDanmakuSocket::setDefaultCommentServer("comment.castnova.live");

  // The request facade refuses while the network is down, with the HUD error.
  // On the main thread the error shows at once; it is read before the loop runs again, since a
  // hide still pending from an earlier message (such hides are never cancelled) may take it away.
  ProgressHUD::dismissWithoutAnimation();
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(false);
  EXPECT_FALSE(ZunoNetAccessHelper::checkHasReachableNetwork());
  {
    auto label = ProgressHUD::shared()->label();
    EXPECT_TRUE(label && label->text() == "无网络连接");
  }
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(true);

  // Web views load http pages through the network layer.
  site_.http().route("GET", "/page.html", [](const sitesim::Request&) {
    return sitesim::Reply::text("<html><title>T</title><body><p>Hello from the site</p></body>",
                                200, "text/html");
  });
  auto web = std::make_shared<ui::WebView>(gfx::Rect{0, 0, 320, 400});
  web->loadRequest(site_.http().origin() + "/page.html");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !web->isLoading(); }));
  EXPECT_NE(web->text().find("Hello from the site"), std::string::npos) << web->lastError();
  web->loadRequest(site_.http().origin() + "/missing.html");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !web->isLoading(); }));
  EXPECT_FALSE(web->lastError().empty());
}

// A home that cannot be written keeps nothing of the session: the launch says so once in the
// log with the folder and the cause, and the first screen after the splash says so to the
// anchor.
TEST_F(AppStartupTest, AHomeThatCannotKeepSettingsIsToldInTheLogAndOnTheScreen) {
  const std::filesystem::path home = base::AppFolders::home();
  testsupport::TempDir dir;
  const std::filesystem::path blocked = dir.path() / "home";
  std::ofstream(blocked) << "a file where the home folder belongs";
  base::AppFolders::setHome(blocked);
  std::vector<std::string> lines;
  auto delegate = launchHearing("settings cannot be kept", lines);
  const std::string reason = "cannot make folder " + blocked.string() + ": File exists";
  EXPECT_EQ(lines, std::vector<std::string>{"castnova: settings cannot be kept: " + reason});
  ProgressHUD::dismissWithoutAnimation();
  delegate->initView();
  auto label = ProgressHUD::shared()->label();
  EXPECT_EQ(label ? label->text() : "", ZunoAppDelegate::kSettingsNotKeptText);
  base::AppFolders::setHome(home);
}

// A settings file the app cannot read (its permissions; here a read that fails whoever reads,
// as root reads a file of any mode) is left as it is and said in the log and on the first
// screen; the login it holds is back once it can be read.
TEST_F(AppStartupTest, ASettingsFileThatCannotBeReadIsLeftAsItIsAndToldOnTheScreen) {
  auto& store = base::UserDefaults::standardUserDefaults();
  store.setObject("kept", "session");
  ASSERT_TRUE(store.synchronize());
  const std::filesystem::path file = store.filePath();
  const std::filesystem::path readable = file.parent_path() / "readable.plist";
  ASSERT_TRUE(base::FileUtil::move(file, readable));
  std::filesystem::create_symlink("/proc/self/mem", file);
  site_.relaunch();
  std::vector<std::string> lines;
  auto delegate = launchHearing("cannot be read", lines);
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0].find("settings: cannot be read: cannot read " + file.string() + ": "), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find("; left as it is and not written over;"), std::string::npos) << lines[0];
  ProgressHUD::dismissWithoutAnimation();
  delegate->initView();
  auto label = ProgressHUD::shared()->label();
  EXPECT_EQ(label ? label->text() : "", "设置无法读取：设置文件不可读");
  ProgressHUD::dismissWithoutAnimation();
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_FALSE(base::FileUtil::exists(file.string() + ".corrupt"));

  ASSERT_TRUE(base::FileUtil::remove(file));
  ASSERT_TRUE(base::FileUtil::move(readable, file));
  site_.relaunch();
  EXPECT_EQ(store.stringForKey("kept"), "session");
}

// Nor are settings that something else keeps from the app set aside or told as settings that
// cannot be saved: a folder in the settings file's place, or a Preferences folder the app may
// not read, is left as it is and told as settings that cannot be read, in the log with what is
// in the way and on the first screen; the login is back once it is out of the way.
TEST_F(AppStartupTest, SettingsKeptFromTheAppAreToldOnTheScreenAsSettingsThatCannotBeRead) {
  using Path = std::filesystem::path;
  struct Case {
    const char* name;
    std::function<void(const Path& file, const Path& aside)> spoil;
    std::function<void(const Path& file, const Path& aside)> mend;
    std::string screen;
    std::function<std::string(const Path& file)> said;
  };
  const std::string kept =
      "; left as it is and not written over; this run starts without the settings and keeps "
      "none of its changes";
  const std::vector<Case> cases = {
      {"a folder in the settings file's place",
       [](const Path& file, const Path& aside) {
         ASSERT_TRUE(base::FileUtil::move(file, aside));
         ASSERT_TRUE(base::FileUtil::makeFolders(file / "inside"));
       },
       [](const Path& file, const Path& aside) {
         EXPECT_TRUE(base::FileUtil::isFolder(file / "inside"));
         EXPECT_FALSE(base::FileUtil::exists(file.string() + ".corrupt"));
         ASSERT_TRUE(base::FileUtil::remove(file));
         ASSERT_TRUE(base::FileUtil::move(aside, file));
       },
       "设置无法读取：设置文件是目录",
       [&](const Path& file) { return file.string() + " is a folder, not a file" + kept; }},
      {"a Preferences folder of mode 000",
       [](const Path& file, const Path&) { ASSERT_EQ(::chmod(file.parent_path().c_str(), 0), 0); },
       [](const Path& file, const Path&) {
         ASSERT_EQ(::chmod(file.parent_path().c_str(), 0700), 0);
       },
       "设置无法读取：设置目录不可读",
       [&](const Path& file) {
         return "cannot open " + file.string() + ": Permission denied: the folder " +
                file.parent_path().string() + " may not be read" + kept;
       }},
  };
  auto& store = base::UserDefaults::standardUserDefaults();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.setObject("kept", "session");
    ASSERT_TRUE(store.synchronize());
    const Path file = store.filePath();
    const Path aside = file.parent_path() / "aside.plist";
    c.spoil(file, aside);
    site_.relaunch();
    std::vector<std::string> lines;
    std::shared_ptr<ZunoAppDelegate> delegate;
    {
      // As the anchor's app meets it, also where the tests run as root.
      testsupport::WithoutFilePowers asAnyUser;
      if (base::FileUtil::readFile(file)) {
        std::cout << c.name << ": skipped, this process reads any file whatever its mode\n";
        c.mend(file, aside);
        continue;
      }
      delegate = launchHearing("settings", lines);
    }
    EXPECT_EQ(lines, std::vector<std::string>{"settings: cannot be read: " + c.said(file)});
    ProgressHUD::dismissWithoutAnimation();
    delegate->initView();
    auto label = ProgressHUD::shared()->label();
    EXPECT_EQ(label ? label->text() : "", c.screen);
    ProgressHUD::dismissWithoutAnimation();

    c.mend(file, aside);
    site_.relaunch();
    EXPECT_EQ(store.stringForKey("kept"), "session");
  }
}

// Where the home's log, stall-report or cache folder is a file, that much is off for the run,
// and said once as the app starts.
TEST_F(AppStartupTest, HomeFoldersThatAreFilesAreToldWithWhatIsOff) {
  const std::filesystem::path library = base::AppFolders::library();
  for (const char* name : {"Logs", "CrashReports", "Caches"}) {
    ASSERT_TRUE(base::FileUtil::remove(library / name));
    std::ofstream(library / name) << "a file where a folder belongs";
  }
  std::vector<std::string> lines;
  launchHearing("is a file, not a folder", lines);
  const std::string lib = library.string();
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "castnova: the log file is off (the terminal still hears what it would): " + lib +
                    "/Logs is a file, not a folder",
                "castnova: stall reports are off: " + lib + "/CrashReports is a file, not a folder",
                "castnova: caches are off (nothing fetched is kept for the next run): " + lib +
                    "/Caches is a file, not a folder"}));
}

TEST_F(AppStartupTest, SettingsAreWrittenSoonAfterAChange) {
  base::ScopedManualClock clock;
  launch();
  auto& defaults = base::UserDefaults::standardUserDefaults();
  defaults.synchronize();
  defaults.setObject("SaveSoonProbe", base::Value("kept"));
  defaults.setObject("SaveSoonProbe2", base::Value("kept too"));
  clock.advance(ZunoAppDelegate::kDefaultsSaveDelay + 0.5);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    std::ifstream in(defaults.filePath(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("kept too") != std::string::npos;
  }));
  // A crash now (in-memory state dropped without a write) keeps both changes.
  base::UserDefaults::resetSharedInstancesForTesting(false);
  EXPECT_EQ(defaults.stringForKey("SaveSoonProbe").value_or(""), "kept");
  EXPECT_EQ(defaults.stringForKey("SaveSoonProbe2").value_or(""), "kept too");
}

TEST_F(AppStartupTest, ThePadIdiomIsKnownBeforeTheSettingsStoreIsMade) {
  ui::Screen::main().configure({768, 1024}, 2, ui::UserInterfaceIdiom::Pad);
  ZunoLiveConfig::setPadIdiomSource(nullptr);
  ZunoLiveConfig::resetSharedForTesting();  // the launch makes the store afresh
  launch();
  EXPECT_TRUE(ZunoLiveConfig::isPadDevice());
  ZunoLiveConfig::resetSharedForTesting();
}

TEST_F(AppStartupTest, EveryAlertControllerIsPortraitOnly) {
  launch();
  for (auto style : {ui::AlertControllerStyle::Alert, ui::AlertControllerStyle::ActionSheet}) {
    auto alert = ui::AlertController::make("t", "m", style);
    EXPECT_EQ(alert->supportedInterfaceOrientations(),
              ZNAlertControllerOrientation::supportedInterfaceOrientations());
  }
}

TEST(AppHostPortTest, CommentServerSettingParses) {
  struct Row {
    const char* text;
    bool ok;
    const char* host;
    int port;
  };
  const Row rows[] = {
      {"127.0.0.1:4567", true, "127.0.0.1", 4567},
      {"comment.example:88", true, "comment.example", 88},
      {"host:65535", true, "host", 65535},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:", false, "", 0},
      {":88", false, "", 0},
      {"host", false, "", 0},
      {"host:88x", false, "", 0},
      {"host:-1", false, "", 0},
      {"ho st:88", false, "", 0},
      {"a/b:88", false, "", 0},
  };
  for (const auto& row : rows) {
    auto parsed = ZunoAppDelegate::parseHostPort(row.text);
    ASSERT_EQ(parsed.has_value(), row.ok) << row.text;
    if (parsed) {
      EXPECT_EQ(parsed->first, row.host);
      EXPECT_EQ(parsed->second, row.port);
    }
  }
}

TEST_F(AppStartupTest, UrlsGoToTheFirstShareSdkThatTakesThem) {
  auto delegate = launch();
  auto wechat = std::make_shared<sdk::RecordingShareApp>("wx");
  auto weibo = std::make_shared<sdk::RecordingShareApp>("wb");
  auto qq = std::make_shared<sdk::RecordingShareApp>("tencent");
  ZunoAppDelegate::weChatSdk().setBackend(wechat);
  ZunoAppDelegate::weiboSdk().setBackend(weibo);
  ZunoAppDelegate::qqSdk().setBackend(qq);
  EXPECT_TRUE(ui::Application::shared().handleOpenURL("wx123://share"));
  EXPECT_TRUE(delegate->openURLSourceApplication("wb456://response", "weibo"));
  EXPECT_TRUE(delegate->handleOpenURL("tencent789://qzone"));
  EXPECT_FALSE(delegate->handleOpenURL("other://nothing"));
  EXPECT_EQ(wechat->urls().size(), 1u);
  EXPECT_EQ(weibo->urls().size(), 1u);
  EXPECT_EQ(qq->urls().size(), 1u);
  for (auto* sdk :
       {&ZunoAppDelegate::weChatSdk(), &ZunoAppDelegate::weiboSdk(), &ZunoAppDelegate::qqSdk()})
    sdk->setBackend(nullptr);
}

// The program's entry runs the loop with a RemoteApplication as the application and a
// ZunoAppDelegate as its delegate: the app launches through them, as the castnova program runs
// it, and the run ends as closing the window ends it.
TEST_F(AppStartupTest, TheProgramsEntryRunsTheAppAsARemoteApplicationWithItsDelegate) {
  base::ScopedManualClock clock(1767225600.0);
  bool remote = false;
  std::shared_ptr<ZunoAppDelegate> delegate;
  auto& center = base::NotificationCenter::defaultCenter();
  base::ObserverToken launched(
      center, center.addObserver(this, ui::kApplicationDidFinishLaunchingNotification, nullptr,
                                 [&](const base::Notification& note) {
                                   auto& app = ui::Application::shared();
                                   remote = dynamic_cast<RemoteApplication*>(&app) != nullptr &&
                                            note.object == &app;
                                   delegate =
                                       std::dynamic_pointer_cast<ZunoAppDelegate>(app.delegate());
                                 }));
  host::Options options;
  options.headless = true;
  options.maxSeconds = 3;
  EXPECT_EQ(ZunoAppMain::run(options), 0);
  EXPECT_TRUE(remote);
  ASSERT_TRUE(delegate);
  EXPECT_EQ(steps_.back(), "exceptionHandler") << "the whole start-up ran";
  ASSERT_TRUE(delegate->zunoWindow());
  EXPECT_EQ(ui::Application::shared().applicationState(), ui::ApplicationState::Background)
      << "the run ended as closing the window ends it";
  delegate->zunoWindow()->setHidden(true);
  ui::Application::makeShared<ui::Application>();
}

// One home, one app: a second app on a home another app holds (another process; here a lock
// of the test's own) launches nothing and says why, with the holder; once the home is free it
// runs, keeps its log in the home and lets the home go at its end.
TEST_F(AppStartupTest, ASecondAppOnAHomeInUseIsRefusedWithItsReason) {
  base::ScopedManualClock clock(1767225600.0);
  const std::filesystem::path home = base::AppFolders::home();
  int launches = 0;
  auto& center = base::NotificationCenter::defaultCenter();
  base::ObserverToken launched(
      center, center.addObserver(this, ui::kApplicationDidFinishLaunchingNotification, nullptr,
                                 [&](const base::Notification&) { ++launches; }));
  host::Options options;
  options.headless = true;
  options.maxSeconds = 1;
  {
    const base::FolderLock other(home, ZunoAppMain::kHomeLockFileName);
    ASSERT_EQ(other.outcome(), base::FolderLock::Outcome::Held) << other.why();
    std::vector<std::string> lines;
    base::Log::setSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(ZunoAppMain::run(options), ZunoAppMain::kHomeInUseExitCode);
    base::Log::setSink(nullptr);
    EXPECT_EQ(launches, 0);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "castnova: the app home " + home.string() +
                         " is in use by another castnova (process " + std::to_string(::getpid()) +
                         "); stop that one, or give this one a home of its own with "
                         "CASTNOVA_HOME"});
  }
  EXPECT_EQ(ZunoAppMain::run(options), 0);
  EXPECT_EQ(launches, 1);
  const base::FolderLock after(home, ZunoAppMain::kHomeLockFileName);
  EXPECT_EQ(after.outcome(), base::FolderLock::Outcome::Held) << "let go at the end";
  EXPECT_TRUE(
      std::filesystem::exists(base::AppFolders::library() / "Logs" / ZunoAppMain::kLogFileName));
  if (auto delegate =
          std::dynamic_pointer_cast<ZunoAppDelegate>(ui::Application::shared().delegate()))
    if (delegate->zunoWindow())
      delegate->zunoWindow()->setHidden(true);
  ui::Application::makeShared<ui::Application>();
}

// An earlier run ended in the middle of atomic writes (a second Ctrl+C, a kill) left their
// temporary files in the folders they write in, each named here as its writer names it: the
// next start removes them, and nothing else, not even a file of such a name in a folder the app
// does not write.
TEST_F(AppStartupTest, TheStartRemovesTheTemporaryFilesAnEarlierRunLeftInTheHome) {
  base::ScopedManualClock clock(1767225600.0);
  struct Case {
    std::filesystem::path file;
    bool removed;
  };
  const ZunoCoreComponentSplash splash;
  const Case cases[] = {
      {base::UserDefaults::standardUserDefaults().filePath().parent_path() /
           ".Castnova.plist.tmp-Ab3xZ9",
       true},
      {ZunoWebImage::defaultCachePathForKey("picture").parent_path() / ".f00d.jpg.tmp-000000",
       true},
      {ZunoReportBase::reportPath() / ".force.tmp-q1w2e3", true},
      {splash.componentDiskRootPathIsTemp(false).value_or("") / ".config.tmp-a1b2c3", true},
      {splash.componentDiskRootPathIsTemp(true).value_or("") / ".config.tmp-d4e5f6", true},
      {base::AppFolders::caches() / "pictures" / ".f00d.jpg.tmp-000000", false},
      {base::AppFolders::documents() / ".cover.png.tmp-q1w2e3", false},
      {base::AppFolders::library() / ".Castnova.plist.tmp-Ab3xZ9", false},
      {base::AppFolders::caches() / "notes.tmp-abcdef", false},
      {base::AppFolders::caches() / ".note.tmp-abc", false},
      {base::AppFolders::documents() / ".tmp-abcdef", false},
      {base::AppFolders::documents() / ".hidden", false},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(c.file.parent_path());
    std::ofstream(c.file) << "half";
  }
  host::Options options;
  options.headless = true;
  options.maxSeconds = 1;
  EXPECT_EQ(ZunoAppMain::run(options), 0);
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(c.file), !c.removed) << c.file;
  if (auto delegate =
          std::dynamic_pointer_cast<ZunoAppDelegate>(ui::Application::shared().delegate()))
    if (delegate->zunoWindow())
      delegate->zunoWindow()->setHidden(true);
  ui::Application::makeShared<ui::Application>();
}

// A home whose Library or Documents is a link to a folder elsewhere, or that has a link in a
// folder the app writes in, leads to files that are not the app's: the start's removal of
// temporary files leaves every file there, whatever its name.
TEST_F(AppStartupTest, TheStartRemovesNoFileThatALinkInTheHomeLeadsTo) {
  base::ScopedManualClock clock(1767225600.0);
  const std::filesystem::path home = base::AppFolders::home();
  struct Case {
    const char* name;
    std::filesystem::path link;  // in the home, to the folder elsewhere
    std::filesystem::path file;  // in the folder elsewhere
  };
  const Case cases[] = {
      {"Library a link", "Library", "Preferences/.x.tmp-AbCdEf"},
      {"Documents a link", "Documents", "report/.x.tmp-AbCdEf"},
      {"a link in the settings' folder", "Library/Preferences/elsewhere", ".x.tmp-AbCdEf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::filesystem::path elsewhere = dir.path() / "elsewhere";
    std::filesystem::create_directories((dir.path() / "home" / c.link).parent_path());
    std::filesystem::create_directories((elsewhere / c.file).parent_path());
    std::filesystem::create_directory_symlink(elsewhere, dir.path() / "home" / c.link);
    std::ofstream(elsewhere / c.file) << "not the app's";
    base::AppFolders::setHome(dir.path() / "home");
    host::Options options;
    options.headless = true;
    options.maxSeconds = 1;
    EXPECT_EQ(ZunoAppMain::run(options), 0);
    EXPECT_TRUE(std::filesystem::exists(elsewhere / c.file));
    if (auto delegate =
            std::dynamic_pointer_cast<ZunoAppDelegate>(ui::Application::shared().delegate()))
      if (delegate->zunoWindow())
        delegate->zunoWindow()->setHidden(true);
    ui::Application::makeShared<ui::Application>();
    base::AppFolders::setHome(home);
  }
}

TEST(RemoteApplicationTest, TakesRemoteControlEventsAndDropsThem) {
  RemoteApplication app;
  EXPECT_TRUE(app.canBecomeFirstResponder());
  app.remoteControlReceivedWithEvent(RemoteApplication::kEventTypeRemoteControl, 101);
  app.remoteControlReceivedWithEvent(0, 0);
  EXPECT_EQ(app.eventsReceived(), 2);
}

}  // namespace
