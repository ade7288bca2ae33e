#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/ZunoWindow.h"
#include "platform/net/Reachability.h"
#include "platform/sdk/ShareSdk.h"
#include "platform/ui/Application.h"

inline constexpr const char* ZunoLiveNetworkReachabilityDidChangeNotification =
    "ZunoLiveNetworkReachabilityDidChangeNotification";
inline constexpr const char* ZunoNetworkReachabilityStatusKey = "ZunoNetworkReachabilityStatusKey";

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

  bool didFinishLaunching(ui::Application& app, const base::Value& options) override;
  bool openURL(ui::Application& app, const std::string& url, const base::Value& options) override;
  std::shared_ptr<ui::Window> window() const override { return window_; }

  // The three URL entry points of the platform all hand back the same way.
  bool handleOpenURL(const std::string& url);
  bool openURLSourceApplication(const std::string& url, const std::string& sourceApplication);

  void setupCrashReporter();
  void addNetworkStatusObserver();
  void reportLaunchActive();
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
  void handleReachability(int status);

  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<net::Reachability> reachability_;
};
