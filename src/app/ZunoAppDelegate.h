#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/ZunoWindow.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/sdk/ShareSdk.h"
#include "platform/ui/Application.h"

// The application delegate: the start-up sequence, in a fixed order, and the hand-back of URLs
// that the share apps open into the application.
class ZunoAppDelegate : public ui::ApplicationDelegate,
                        public std::enable_shared_from_this<ZunoAppDelegate> {
 public:
  // Build configuration of the outside services.
  static constexpr const char* kCrashReporterAppId = "900146307";
  static constexpr const char* kCrashReporterChannel = "castnova-desktop";
  static constexpr const char* kWeChatAppId = "wx5c1d0e7a93b2f648";
  static constexpr const char* kWeiboAppKey = "3816402957";
  static constexpr const char* kInstallationIdKey = "ZunoInstallationIdentifier";

  // Unwritten settings are saved this long after their first change, so a crash or a kill
  // loses at most these seconds of changes.
  static constexpr double kDefaultsSaveDelay = 2.0;
  // The environment setting that names the first-version comment server, "host:port".
  static constexpr const char* kCommentServerV1Env = "CASTNOVA_COMMENT_V1";
  // Web pages larger than this fail to load instead of filling memory.
  static constexpr size_t kMaxWebPageBytes = size_t{8} << 20;
  // Said on the screen when the app home cannot keep the settings; the log has the folder and
  // the cause.
  static constexpr const char* kSettingsNotKeptText = "设置无法保存：应用目录不可写";
  // Said on the screen when the settings cannot be read, by what keeps them from the app: the
  // file is there but may not be read (its permissions), the folder that holds it may not be
  // read, or a folder stands in its place. What is in the way is left as it is, and the run
  // starts without the login the settings hold; the log has the path and the cause.
  static constexpr const char* kSettingsUnreadableText = "设置无法读取：设置文件不可读";
  static constexpr const char* kSettingsFolderUnreadableText = "设置无法读取：设置目录不可读";
  static constexpr const char* kSettingsFileIsAFolderText = "设置无法读取：设置文件是目录";

  bool didFinishLaunching(ui::Application& app, const base::Value& options) override;

  // The process-wide services the phone's platform or the class loader set up before the
  // delegate runs: the settings' save-soon handler, the library folder, the screen's scale,
  // idiom and longer side for the services, the status bar's activity indicator, the request
  // facade's network check, the default comment server and the web views' page loader. Runs
  // at the start of didFinishLaunching, before anything reads the settings store.
  static void installProcessServices();
  // Camera and microphone access as capture would meet it, or as the settings refuse it (part
  // of installProcessServices()).
  static void installCapturePermission();
  // "host:port" with a port of 1 to 65535; nullopt for anything else.
  static std::optional<std::pair<std::string, uint16_t>> parseHostPort(std::string_view text);
  bool openURL(ui::Application& app, const std::string& url, const base::Value& options) override;
  std::shared_ptr<ui::Window> window() const override { return window_; }

  // The three URL entry points of the platform all hand back the same way.
  bool handleOpenURL(const std::string& url);
  bool openURLSourceApplication(const std::string& url, const std::string& sourceApplication);

  // Needs nothing of the delegate: it runs on a global queue, which must never hold (and so
  // possibly release) the delegate and its window.
  static void setupCrashReporter();
  void addNetworkStatusObserver();
  void reportLaunchActive();
  // The first screen after the splash; it also tells the anchor, once, when the settings
  // cannot be read or kept (the reason is in the log from the launch on).
  void initView();

  std::shared_ptr<ZunoWindow> zunoWindow() const { return window_; }
  std::shared_ptr<net::Reachability> reachability() const { return reachability_; }

  // The share apps' SDKs of the process.
  static sdk::ShareSdk& weChatSdk();
  static sdk::ShareSdk& weiboSdk();
  static sdk::ShareSdk& qqSdk();

  // An anonymous identifier of this installation, made once and kept in the settings.
  static std::string installationIdentifier();

  // Where the reachability monitor's source comes from (null: the system watcher).
  using SourceFactory = std::function<std::unique_ptr<net::ReachabilitySource>()>;
  static void setReachabilitySourceFactory(SourceFactory factory);
  // Each start-up step as it runs (tests follow the order with it).
  static void setStepObserver(std::function<void(const std::string&)> observer);

 private:
  void step(const std::string& name);
  void handleReachability(net::ReachabilityStatus status);

  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<net::Reachability> reachability_;
  // Why the settings cannot be kept in the app home, told once the first screen is up; "" when
  // they can.
  std::string settingsProblem_;
  // What kept the settings file from being read, told once the first screen is up.
  base::UserDefaults::Unreadable settingsUnreadable_ = base::UserDefaults::Unreadable::None;
};
