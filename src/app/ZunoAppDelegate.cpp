#include "app/ZunoAppDelegate.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>

#include "app/ZunoAppNavigator.h"
#include "app/ZunoPosterViewController.h"
#include "app/ZunoSplashHelper.h"
#include "app/ZunoSplashViewController.h"
#include "broadcast/ZunoPickerCamera.h"
#include "danmaku/ZunoDanmakuDisplaySwitches.h"
#include "danmaku/ZunoDanmakuSocket.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "navigation/ZunoNavigator.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/Crypto.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakBind.h"
#include "platform/host/Host.h"
#include "platform/media/CapturePermission.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/CrashReporter.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "request/ZunoApiV2Helper.h"
#include "request/ZunoApiV2Queue.h"
#include "service/ZunoReachability.h"
#include "service/ZunoReportManager.h"
#include "share/ZunoQQApiManager.h"
#include "share/ZunoWXApiManager.h"
#include "share/ZunoWeiboApiManager.h"
#include "splash_component/ZunoCCManager.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoCommonMethods.h"
#include "uikit/ZunoFont.h"
#include "uikit/ZunoStringEmoji.h"

namespace {

// Set by the shell's tests and read while the app starts, all on the main thread: checked
// there, no lock.
ZunoAppDelegate::SourceFactory gSourceFactory;
std::function<void(const std::string&)> gStepObserver;

std::string processName() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return "castnova";
  std::string full(path, static_cast<size_t>(n));
  auto slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

// The home's folders that keep what the app writes as it runs: one that is a file instead
// leaves that off for the run, which is said once, with what goes without it.
void tellHomeFoldersThatAreFiles() {
  const std::filesystem::path library = base::AppFolders::library();
  const std::pair<std::filesystem::path, std::string> folders[] = {
      {library / "Logs", "the log file is off (the terminal still hears what it would)"},
      {sdk::CrashReporter::reportFolder(), "stall reports are off"},
      {library / "Caches", "caches are off (nothing fetched is kept for the next run)"},
  };
  for (const auto& [folder, off] : folders) {
    if (base::FileUtil::exists(folder) && !base::FileUtil::isFolder(folder))
      base::Log::write("castnova: " + off + ": " + folder.string() + " is a file, not a folder");
  }
}

}  // namespace

void ZunoAppDelegate::setReachabilitySourceFactory(SourceFactory factory) {
  BASE_DCHECK_MAIN_THREAD();
  gSourceFactory = std::move(factory);
}

void ZunoAppDelegate::setStepObserver(std::function<void(const std::string&)> observer) {
  BASE_DCHECK_MAIN_THREAD();
  gStepObserver = std::move(observer);
}

void ZunoAppDelegate::step(const std::string& name) {
  BASE_DCHECK_MAIN_THREAD();
  // A copy, so that an observer may replace itself.
  std::function<void(const std::string&)> observer = gStepObserver;
  if (observer)
    observer(name);
}

sdk::ShareSdk& ZunoAppDelegate::weChatSdk() {
  return ZunoWXApiManager::sdk();
}

sdk::ShareSdk& ZunoAppDelegate::weiboSdk() {
  return ZunoWeiboApiManager::sdk();
}

sdk::ShareSdk& ZunoAppDelegate::qqSdk() {
  return ZunoQQApiManager::sdk();
}

std::string ZunoAppDelegate::installationIdentifier() {
  // Two first calls at once must not each make and store an id of their own.
  static base::CheckedMutex mutex;
  std::lock_guard lock(mutex);
  auto& defaults = base::UserDefaults::standardUserDefaults();
  if (auto stored = defaults.stringForKey(kInstallationIdKey); stored && !stored->empty())
    return *stored;
  auto bytes = base::Crypto::randomBytes(16);
  std::string id;
  static const char* hex = "0123456789abcdef";
  if (bytes) {
    for (uint8_t b : *bytes) {
      id += hex[b >> 4];
      id += hex[b & 15];
    }
  } else {
    id = base::Crypto::md5Hex(std::to_string(base::Clock::current().wallTime()) +
                              std::to_string(::getpid()));
  }
  defaults.setObject(kInstallationIdKey, base::Value(id));
  defaults.synchronize();
  return id;
}

std::optional<std::pair<std::string, uint16_t>> ZunoAppDelegate::parseHostPort(
    std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0)
    return std::nullopt;
  const std::string_view host = text.substr(0, colon);
  const std::string_view digits = text.substr(colon + 1);
  unsigned port = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (ec != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535)
    return std::nullopt;
  for (char c : host)
    if (c == ' ' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x21)
      return std::nullopt;
  return std::make_pair(std::string(host), static_cast<uint16_t>(port));
}

void ZunoAppDelegate::installCapturePermission() {
  ZunoLiveConfig::setCameraAuthorizationSource([] {
    return media::CapturePermission::authorized(media::CapturePermission::Device::Camera);
  });
  ZunoLiveConfig::setMicrophonePermissionSource([] {
    return media::CapturePermission::authorized(media::CapturePermission::Device::Microphone);
  });
}

void ZunoAppDelegate::installProcessServices() {
  // The phone's settings store saves by itself soon after a change; this one writes only on
  // synchronize() or at a normal exit, so each first change schedules a write a little later
  // (later changes before it ride along).
  base::UserDefaults::setChangeHandler([](base::UserDefaults& store) {
    base::DispatchQueue::global()->after(kDefaultsSaveDelay, [&store] { store.synchronize(); });
  });

  // The image and emoji caches keep their files under the library folder.
  ZunoStringEmoji::prepareLibraryFolder();

  // What the services ask of the screen. The idiom must be known before the settings store
  // is first made: it fixes the pad flag once.
  ZunoApiV2Helper::setScreenScale(ui::Screen::main().scale());
  ZunoLiveConfig::setPadIdiomSource(
      [] { return ui::Screen::main().idiom() == ui::UserInterfaceIdiom::Pad; });
  ZunoPlayerCommonDanmakuConfig::setScreenLongerSideSource([] {
    const gfx::Size size = ui::Screen::main().portraitSize();
    return std::max(size.width, size.height);
  });

  // The status bar's spinner follows the requests that wait for their callbacks.
  ZunoApiV2Queue::setNetworkActivityIndicatorHandler([](bool visible) {
    base::DispatchQueue::main()->async(
        [visible] { ui::Application::shared().setNetworkActivityIndicatorVisible(visible); });
  });

  // Screens open one another through the shell's routes (which also give the live container
  // the room of the broadcast's orientation), and a splash that the component update installs
  // rewrites the shell's splash record.
  auto navigator = std::make_shared<ZunoAppNavigator>();
  ZunoNavigator::setShared(navigator);
  // The window's close button ends the app at once, except on the air: the room asks the
  // anchor as its own close button does, and the app ends once the anchor has ended the
  // broadcast there.
  std::weak_ptr<ZunoAppNavigator> weakNavigator = navigator;
  ui::Application::shared().setCloseRequestHandler([weakNavigator] {
    auto shell = weakNavigator.lock();
    return !shell || !shell->holdCloseRequest([] { host::stop(); });
  });
  ZunoCCManager::setSplashInstalledHandler(&ZunoSplashHelper::updateSplash);

  installCapturePermission();

  // The picture picker's camera is the preview's: the machine's, or the kit's synthetic one.
  ui::ImagePickerController::setCameraSource(
      []() -> std::shared_ptr<ui::ImagePickerCamera> { return ZunoPickerCamera::make(); });

  // One-off requests refuse with "无网络连接" while the network is down.
  ZunoCommonMethods::installNetworkCheck();

  // The first-version comment server; rooms of the second version name their own.
  if (const char* v1 = std::getenv(kCommentServerV1Env); v1 && *v1) {
    if (auto server = parseHostPort(v1))
      ZunoDanmakuSocket::setDefaultCommentServer(server->first, server->second);
    else
      base::Log::write(std::string("castnova: ignoring ") + kCommentServerV1Env + "=\"" + v1 +
                       "\": not host:port");
  }

  // Web views load http(s) pages through the network layer, off the main thread.
  ui::WebView::setLoader([](const std::string& url, auto done) {
    // `done` moves on to the main queue: it may hold the web view, released only there.
    base::DispatchQueue::global()->async([url, done = std::move(done)]() mutable {
      net::HttpRequest request;
      request.url = url;
      request.timeoutSeconds = 30;
      request.maxResponseBytes = kMaxWebPageBytes;  // a page, not a download
      net::HttpResult result = net::HttpClient::send(request);
      std::optional<std::string> body;
      std::string error;
      if (!result.ok())
        error = result.error->message.empty() ? net::toString(result.error->kind)
                                              : result.error->message;
      else if (result.status() < 200 || result.status() >= 300)
        error = "HTTP " + std::to_string(result.status());
      else
        body = std::move(result.response.body);
      base::DispatchQueue::main()->async([done = std::move(done), body = std::move(body),
                                          error = std::move(error)] { done(body, error); });
    });
  });
}

bool ZunoAppDelegate::didFinishLaunching(ui::Application& app, const base::Value& options) {
  (void)app;
  (void)options;
  installProcessServices();
  // Settings that cannot be read are left as they are (the store says so in the log, with what
  // keeps them, and keeps nothing of the run): the anchor finds the login gone and is told why
  // on the first screen.
  settingsUnreadable_ = base::UserDefaults::standardUserDefaults().unreadableKind();
  // The login, the settings and the first-run flags are all kept in the app home: one that
  // cannot be written runs a session that is forgotten at its end, which is said rather than
  // left to be found out. Settings that cannot be read are that already, and said as such.
  if (settingsUnreadable_ == base::UserDefaults::Unreadable::None)
    settingsProblem_ = base::AppFolders::preferencesWriteProblem();
  if (!settingsProblem_.empty())
    base::Log::write("castnova: settings cannot be kept: " + settingsProblem_);
  tellHomeFoldersThatAreFiles();
  // The settings store and the app font come first, on the main thread.
  auto& config = ZunoLiveConfig::sharedConfig();
  ZunoFont::load();

  // 1. Crash reporter, on a global queue; nobody waits for it.
  step("crashReporter");
  base::DispatchQueue::global()->async(&ZunoAppDelegate::setupCrashReporter);

  // 2. Reachability.
  step("reachability");
  addNetworkStatusObserver();

  // 3. Share SDKs.
  step("wechat");
  weChatSdk().registerApp(kWeChatAppId);
  step("weibo");
  weiboSdk().registerApp(kWeiboAppKey);

  // 4. Window.
  step("window");
  window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());

  // 5. Splash (fixes the duration step 10 reads).
  step("splash");
  ZunoSplashHelper::showSplash(window_);

  // 6. Comment display switches.
  step("danmakuSwitches");
  gDanmakuShowScroll = true;
  gDanmakuShowTop = true;
  gDanmakuShowBottom = true;
  gDanmakuShowColored = true;

  // 7.-9. Launch reports.
  if (config.firstRunAppTime() < 0) {
    step("report:castnova_new_install");
    ZunoReportManager::sendCustomReportWithEid(std::optional<std::string>("castnova_new_install"),
                                               base::Value::dictionary(), true);
  }
  step("report:castnova_dau");
  ZunoReportManager::sendCustomReportWithEid(std::optional<std::string>("castnova_dau"),
                                             base::Value::dictionary(), true);
  step("report:app_main");
  reportLaunchActive();

  // 10. Splash wait, then the first screen.
  step("splashWait");
  std::weak_ptr<ZunoAppDelegate> weak = shared_from_this();
  window_->executeDataBgBlock([](std::shared_ptr<ZunoWindowCondition>) { return nullptr; },
                              base::bindWeak(weak, &ZunoAppDelegate::initView),
                              ZunoSplashViewController::getSplashDuration());

  // 11. HTTP tracing off.
  step("httpMonitorOff");
  net::HttpClient::setDebugLogging(false);

  // 12. The uncaught-exception handler: the crash reporter keeps the process's default one,
  // so a fatal error still ends the process and leaves its report.
  step("exceptionHandler");
  return true;
}

void ZunoAppDelegate::setupCrashReporter() {
  sdk::CrashReporterConfig crashConfig;
  crashConfig.reportLogLevel = 2;
  crashConfig.blockMonitorEnable = true;
  crashConfig.blockMonitorTimeout = 2.5;
  crashConfig.channel = kCrashReporterChannel;
  auto& reporter = sdk::CrashReporter::shared();
  reporter.start(kCrashReporterAppId, crashConfig);
  // An anonymous installation id, never the machine's name.
  reporter.setUserIdentifier("User: " + installationIdentifier());
  reporter.setUserValue("App", processName());
}

void ZunoAppDelegate::addNetworkStatusObserver() {
  BASE_DCHECK_MAIN_THREAD();
  reachability_ = net::Reachability::make(gSourceFactory ? gSourceFactory() : nullptr);
  std::weak_ptr<ZunoAppDelegate> weak = shared_from_this();
  reachability_->setStatusChangedCallback([weak](net::ReachabilityStatus status) {
    if (auto self = weak.lock())
      self->handleReachability(status);
  });
  reachability_->startMonitoring();
}

void ZunoAppDelegate::handleReachability(net::ReachabilityStatus status) {
  auto& config = ZunoLiveConfig::sharedConfig();
  switch (status) {
    case net::ReachabilityStatus::Undetermined:
    case net::ReachabilityStatus::None:
      config.setIsReachableViaWWAN(false);
      config.setHasReachableNetwork(false);
      ProgressHUD::showError("网络连接已断开");
      break;
    case net::ReachabilityStatus::WWAN:
      config.setIsReachableViaWWAN(true);
      config.setHasReachableNetwork(true);
      break;
    case net::ReachabilityStatus::WiFi:
      config.setIsReachableViaWWAN(false);
      config.setHasReachableNetwork(true);
      break;
  }
  base::DispatchQueue::main()->async([status] {
    base::NotificationCenter::defaultCenter().post(ZunoLiveNetworkReachabilityDidChangeNotification,
                                                   nullptr, reachabilityUserInfo(status));
  });
}

void ZunoAppDelegate::reportLaunchActive() {
  auto& config = ZunoLiveConfig::sharedConfig();
  double now = base::Clock::current().wallTime();
  double last = config.lastRunAppTime();
  ZunoReportManager::sendAppMainReportWithReportenable(true, static_cast<int64_t>(now - last));
  config.setLastRunAppTime(now);
}

void ZunoAppDelegate::initView() {
  auto& app = ui::Application::shared();
  app.setStatusBarHidden(false);
  app.setStatusBarStyle(ui::StatusBarStyle::LightContent);
  app.setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  if (!window_)
    return;
  if (!ZunoLiveConfig::sharedConfig().ignorePoster())
    window_->setRootViewController(std::make_shared<ZunoPosterViewController>());
  else
    window_->switchRootViewController();
  using Unreadable = base::UserDefaults::Unreadable;
  switch (settingsUnreadable_) {
    case Unreadable::File:
      ProgressHUD::showError(kSettingsUnreadableText);
      break;
    case Unreadable::ItsFolder:
      ProgressHUD::showError(kSettingsFolderUnreadableText);
      break;
    case Unreadable::AFolderInItsPlace:
      ProgressHUD::showError(kSettingsFileIsAFolderText);
      break;
    case Unreadable::None:
      if (!settingsProblem_.empty())
        ProgressHUD::showError(kSettingsNotKeptText);
      break;
  }
}

bool ZunoAppDelegate::handleOpenURL(const std::string& url) {
  // Each SDK hands the answer in the URL to its manager, which passes it on.
  if (ZunoWXApiManager::handleOpenURL(url))
    return true;
  if (ZunoWeiboApiManager::handleOpenURL(url))
    return true;
  return ZunoQQApiManager::handleOpenURL(url);
}

bool ZunoAppDelegate::openURL(ui::Application& app,
                              const std::string& url,
                              const base::Value& options) {
  (void)app;
  (void)options;
  return handleOpenURL(url);
}

bool ZunoAppDelegate::openURLSourceApplication(const std::string& url,
                                               const std::string& sourceApplication) {
  (void)sourceApplication;
  return handleOpenURL(url);
}
