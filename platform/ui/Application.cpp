/*
 * Keeps the one application object, moves it between Active, Inactive and Background, and decides
 * which URLs can be handed to other programs. Each life-cycle step changes state_, calls the
 * delegate, then posts a notification whose sender is the current shared application. Steps that
 * skip a state go through it: becomeActive from Background runs enterForeground first, and
 * enterBackground from Active runs resignActive first. Every member asserts the main thread except
 * the inline accessors.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// The sender is shared(), not the object posting, so an application that was taken over still
// posts as the current one.
void post(const char* name) {
  base::NotificationCenter::defaultCenter().post(name, &Application::shared());
}

// The scheme of a URL, lower case, or empty when there is none.
std::string schemeOf(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0)
    return {};
  std::string scheme = url.substr(0, colon);
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return {};
  }
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

bool isBrowserScheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace

namespace {
// The application the program's entry named, once it has named one.
std::atomic<Application*> gNamed{nullptr};
}  // namespace

// Acquire pairs with the release in setShared, so a named application is fully built when seen.
// Until one is named, a default made once and never freed answers.
Application& Application::shared() {
  if (Application* named = gNamed.load(std::memory_order_acquire))
    return *named;
  static Application* app = new Application();
  return *app;
}

void Application::setShared(std::unique_ptr<Application> app) {
  BASE_DCHECK_MAIN_THREAD();
  // Every application made stays alive to the end of the process (and reachable from here).
  static auto* made = new std::vector<std::unique_ptr<Application>>();
  // ...but runs no app any more: its delegate, and the screens and timers that hang from it, go.
  shared().delegate_.reset();
  // Stored only after the old delegate is dropped, so shared() on the line before still answered
  // the outgoing application.
  gNamed.store(app.get(), std::memory_order_release);
  made->push_back(std::move(app));
}

// A second launch answers true without calling the delegate again, even when the first launch's
// delegate said false. Activation follows whatever the delegate answered.
bool Application::launch(const base::Value& options) {
  BASE_DCHECK_MAIN_THREAD();
  if (launched_)
    return true;
  launched_ = true;
  bool ok = true;
  if (delegate_)
    ok = delegate_->didFinishLaunching(*this, options);
  post(kApplicationDidFinishLaunchingNotification);
  becomeActive();
  return ok;
}

void Application::resignActive() {
  BASE_DCHECK_MAIN_THREAD();
  // Only Active resigns. Inactive and Background stay silent.
  if (state_ != ApplicationState::Active)
    return;
  state_ = ApplicationState::Inactive;
  if (delegate_)
    delegate_->willResignActive(*this);
  post(kApplicationWillResignActiveNotification);
}

void Application::becomeActive() {
  BASE_DCHECK_MAIN_THREAD();
  if (state_ == ApplicationState::Active)
    return;
  // From Background the delegate hears willEnterForeground, then didBecomeActive.
  if (state_ == ApplicationState::Background)
    enterForeground();
  state_ = ApplicationState::Active;
  if (delegate_)
    delegate_->didBecomeActive(*this);
  post(kApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
  BASE_DCHECK_MAIN_THREAD();
  if (state_ == ApplicationState::Background)
    return;
  // From Active the delegate hears willResignActive, then didEnterBackground.
  if (state_ == ApplicationState::Active)
    resignActive();
  state_ = ApplicationState::Background;
  if (delegate_)
    delegate_->didEnterBackground(*this);
  post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  BASE_DCHECK_MAIN_THREAD();
  if (state_ != ApplicationState::Background)
    return;
  // Leaves the state Inactive. Only becomeActive makes it Active.
  state_ = ApplicationState::Inactive;
  if (delegate_)
    delegate_->willEnterForeground(*this);
  post(kApplicationWillEnterForegroundNotification);
}

void Application::terminate() {
  BASE_DCHECK_MAIN_THREAD();
  // Neither state_ nor launched_ changes here.
  if (delegate_)
    delegate_->willTerminate(*this);
  post(kApplicationWillTerminateNotification);
}

bool Application::shouldCloseWindow() {
  BASE_DCHECK_MAIN_THREAD();
  // A copy: the handler may set another one.
  const auto handler = closeRequestHandler_;
  // With no handler the window closes.
  return !handler || handler();
}

void Application::setCloseRequestHandler(std::function<bool()> handler) {
  BASE_DCHECK_MAIN_THREAD();
  closeRequestHandler_ = std::move(handler);
}

namespace {
// Every controller on screen hears of a memory warning: children and presented ones too.
void warnControllers(ViewController& vc) {
  // Depth first: each controller before its children, then the chain of presented controllers.
  vc.didReceiveMemoryWarning();
  for (auto& child : vc.childViewControllers())
    warnControllers(*child);
  if (auto presented = vc.presentedViewController())
    warnControllers(*presented);
}
}  // namespace

void Application::receiveMemoryWarning() {
  BASE_DCHECK_MAIN_THREAD();
  // Order: delegate, then every window's controller tree, then the notification.
  if (delegate_)
    delegate_->didReceiveMemoryWarning(*this);
  for (auto& window : Window::windows()) {
    if (auto root = window->rootViewController())
      warnControllers(*root);
  }
  post(kApplicationDidReceiveMemoryWarningNotification);
}

bool Application::handleOpenURL(const std::string& url, const base::Value& options) {
  BASE_DCHECK_MAIN_THREAD();
  return delegate_ && delegate_->openURL(*this, url, options);
}

bool Application::canOpenURL(const std::string& url) const {
  BASE_DCHECK_MAIN_THREAD();
  const std::string scheme = schemeOf(url);
  if (scheme.empty())
    return false;
  if (isBrowserScheme(scheme))
    return true;
  return std::find(installedSchemes_.begin(), installedSchemes_.end(), scheme) !=
         installedSchemes_.end();
}

bool Application::openURL(const std::string& url, LinkOpener::Done completion) {
  BASE_DCHECK_MAIN_THREAD();
  if (!canOpenURL(url))
    return false;
  // The test opener may also take installed schemes. A URL is recorded only when the opener
  // accepts it, and a refusal reaches completion as a failure with a reason from
  // CommandLinkOpener.
  if (opener_) {
    const bool ok = opener_(url);
    if (ok)
      opened_.push_back(url);
    if (completion)
      completion(ok ? LinkOpenResult{true, {}}
                    : LinkOpenResult{false, CommandLinkOpener::reasonForStatus(4)});
    return ok;
  }
  // An installed app's scheme has nobody on this desktop to take it.
  if (!isBrowserScheme(schemeOf(url)))
    return false;
  // Made on first use. The URL is recorded before the opener reports back, so openedURLs lists
  // URLs handed on, not URLs confirmed opened.
  if (!linkOpener_)
    linkOpener_ = std::make_shared<CommandLinkOpener>();
  opened_.push_back(url);
  linkOpener_->open(url, std::move(completion));
  return true;
}

void Application::setLinkOpener(std::shared_ptr<LinkOpener> opener) {
  BASE_DCHECK_MAIN_THREAD();
  linkOpener_ = std::move(opener);
}

void Application::registerInstalledScheme(const std::string& scheme) {
  BASE_DCHECK_MAIN_THREAD();
  // Appending ":" reuses schemeOf's check and lower-casing. "Weixin" is stored as "weixin"; a name
  // with a space lowers to empty and is ignored; a duplicate is not stored twice.
  std::string lower = schemeOf(scheme + ":");
  if (!lower.empty() && std::find(installedSchemes_.begin(), installedSchemes_.end(), lower) ==
                            installedSchemes_.end()) {
    installedSchemes_.push_back(lower);
  }
}

void Application::unregisterInstalledScheme(const std::string& scheme) {
  BASE_DCHECK_MAIN_THREAD();
  // An invalid name lowers to empty, which matches nothing stored.
  const std::string lower = schemeOf(scheme + ":");
  installedSchemes_.erase(std::remove(installedSchemes_.begin(), installedSchemes_.end(), lower),
                          installedSchemes_.end());
}

InterfaceOrientation Application::statusBarOrientation() const {
  BASE_DCHECK_MAIN_THREAD();
  return Screen::main().orientation();
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation) {
  BASE_DCHECK_MAIN_THREAD();
  // Only a real change reaches the screen and posts the notification.
  if (orientation == Screen::main().orientation())
    return;
  Screen::main().setOrientation(orientation);
  post(kApplicationDidChangeStatusBarOrientationNotification);
}

StatusBarStyle Application::statusBarStyle() const {
  BASE_DCHECK_MAIN_THREAD();
  // Kept as an int; the default 0 casts to the enum's zero value.
  return static_cast<StatusBarStyle>(statusBarStyle_);
}

void Application::setStatusBarStyle(StatusBarStyle style) {
  BASE_DCHECK_MAIN_THREAD();
  statusBarStyle_ = static_cast<int>(style);
}

std::shared_ptr<Window> Application::keyWindow() const {
  BASE_DCHECK_MAIN_THREAD();
  return Window::keyWindow();
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  BASE_DCHECK_MAIN_THREAD();
  return Window::windows();
}

void Application::setIdleTimerDisabled(bool disabled) {
  BASE_DCHECK_MAIN_THREAD();
  // The observer hears only real changes. setIdleTimerObserver tells a new observer the current
  // value at once.
  if (disabled == idleTimerDisabled_)
    return;
  idleTimerDisabled_ = disabled;
  if (idleTimerObserver_)
    idleTimerObserver_(disabled);
}

void Application::setIdleTimerObserver(std::function<void(bool disabled)> observer) {
  BASE_DCHECK_MAIN_THREAD();
  idleTimerObserver_ = std::move(observer);
  if (idleTimerObserver_)
    idleTimerObserver_(idleTimerDisabled_);
}

void Application::reset() {
  BASE_DCHECK_MAIN_THREAD();
  delegate_.reset();
  // Posts nothing and leaves the screen's orientation as it is.
  state_ = ApplicationState::Inactive;
  launched_ = false;
  opener_ = nullptr;
  linkOpener_.reset();
  opened_.clear();
  installedSchemes_.clear();
  idleTimerDisabled_ = false;
  idleTimerObserver_ = nullptr;
  closeRequestHandler_ = nullptr;
  statusBarHidden_ = false;
  statusBarStyle_ = 0;
  networkActivity_ = false;
  badge_ = 0;
  ignoringEvents_ = 0;
}

}  // namespace ui
