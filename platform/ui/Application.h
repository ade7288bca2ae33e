#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/LinkOpener.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"

namespace ui {

class Application;
class Window;
enum class StatusBarStyle;

inline constexpr const char* kApplicationDidFinishLaunchingNotification =
    "ApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationWillResignActiveNotification =
    "ApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification =
    "ApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "ApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "ApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification =
    "ApplicationWillTerminateNotification";
inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification =
    "ApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* kApplicationDidChangeStatusBarOrientationNotification =
    "ApplicationDidChangeStatusBarOrientationNotification";

// The application's side of the life cycle. All optional.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunching(Application& /*app*/, const base::Value& /*options*/) {
    return true;
  }
  virtual void willResignActive(Application& /*app*/) {}
  virtual void didBecomeActive(Application& /*app*/) {}
  virtual void didEnterBackground(Application& /*app*/) {}
  virtual void willEnterForeground(Application& /*app*/) {}
  virtual void willTerminate(Application& /*app*/) {}
  virtual void didReceiveMemoryWarning(Application& /*app*/) {}
  // A URL handed to this application (another app returning after a share).
  virtual bool openURL(Application& /*app*/,
                       const std::string& /*url*/,
                       const base::Value& /*options*/) {
    return false;
  }
  // The main window, when the delegate keeps one.
  virtual std::shared_ptr<Window> window() const { return nullptr; }
};

enum class ApplicationState { Active, Inactive, Background };

// The one application object: life cycle (driven by the host, or by tests), URLs to other
// programs, status bar and idle-timer settings. It is a responder, so that the program's entry
// can name a subclass of its own as the application's class (makeShared).
class Application : public Responder {
 public:
  static Application& shared();
  // The program's entry names the application's class: the one application object becomes a
  // new T (this class or a subclass of it), which is answered. Main thread, before the run.
  // The object it takes over from is no longer the application but stays alive, so that a
  // reference to it taken earlier never dangles; it lets go of its delegate.
  template <class T>
  static T& makeShared() {
    auto app = std::make_unique<T>();
    T& made = *app;
    setShared(std::move(app));
    return made;
  }

  // The application keeps its delegate for its whole life (as the program's entry does).
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  ApplicationState applicationState() const { return state_; }

  // --- life cycle: each calls the delegate, then posts the notification
  bool launch(const base::Value& options = base::Value());
  void resignActive();
  void becomeActive();
  void enterBackground();
  void enterForeground();
  void terminate();
  void receiveMemoryWarning();
  // The desktop asks to close the app's window (its close button): answers whether the run
  // ends now. The shell's close-request handler answers; it may keep the window open (false)
  // and end the run itself later, after asking the user, say. Without one the answer is yes.
  // Signals are no close request. Main thread.
  bool shouldCloseWindow();
  // Set once by the shell (or a test); null takes it away.
  void setCloseRequestHandler(std::function<bool()> handler);
  // Hands an incoming URL to the delegate.
  bool handleOpenURL(const std::string& url, const base::Value& options = base::Value());

  // --- URLs to other programs
  // http, https and mailto go to the system browser (the link opener); custom schemes only
  // when registered as installed. Answers whether the URL was handed on; `completion` (when
  // given) hears on the main thread whether the system really opened it, and if not why.
  bool openURL(const std::string& url, LinkOpener::Done completion = nullptr);
  bool canOpenURL(const std::string& url) const;
  // What opens browser links: a CommandLinkOpener running xdg-open unless set (null puts that
  // back).
  void setLinkOpener(std::shared_ptr<LinkOpener> opener);
  // Schemes of other apps that count as installed ("weixin", ...).
  void registerInstalledScheme(const std::string& scheme);
  void unregisterInstalledScheme(const std::string& scheme);
  // Replaces the link opener with one that answers at once (tests record instead); null puts
  // the link opener back.
  void setURLOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }
  // Every URL openURL accepted, in order.
  const std::vector<std::string>& openedURLs() const { return opened_; }

  // --- settings
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  // A disabled idle timer keeps the desktop's screen saver away: the host installs the observer
  // that inhibits it (told the new value at every change, and at once when installed).
  void setIdleTimerDisabled(bool disabled);
  void setIdleTimerObserver(std::function<void(bool disabled)> observer);
  InterfaceOrientation statusBarOrientation() const;
  void setStatusBarOrientation(InterfaceOrientation orientation);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
  StatusBarStyle statusBarStyle() const;
  void setStatusBarStyle(StatusBarStyle style);
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool visible) { networkActivity_ = visible; }
  int64_t applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int64_t n) { badge_ = n; }
  bool isIgnoringInteractionEvents() const { return ignoringEvents_ > 0; }
  void beginIgnoringInteractionEvents() { ++ignoringEvents_; }
  void endIgnoringInteractionEvents() {
    if (ignoringEvents_ > 0)
      --ignoringEvents_;
  }

  std::shared_ptr<Window> keyWindow() const;
  std::vector<std::shared_ptr<Window>> windows() const;

  // Back to a fresh state (tests).
  void reset();

 private:
  static void setShared(std::unique_ptr<Application> app);

  std::shared_ptr<ApplicationDelegate> delegate_;
  ApplicationState state_ = ApplicationState::Inactive;
  bool launched_ = false;
  std::function<bool(const std::string&)> opener_;
  std::shared_ptr<LinkOpener> linkOpener_;
  std::vector<std::string> opened_;
  std::vector<std::string> installedSchemes_;
  bool idleTimerDisabled_ = false;
  std::function<void(bool)> idleTimerObserver_;
  std::function<bool()> closeRequestHandler_;
  bool statusBarHidden_ = false;
  int statusBarStyle_ = 0;
  bool networkActivity_ = false;
  int64_t badge_ = 0;
  int ignoringEvents_ = 0;
};

}  // namespace ui
