#pragma once

#include <memory>
#include <string>

#include "account/ZunoBaseNavigationController.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/app/ZunoShellTestSite.h"

// Web pages load through the network layer, as the app sets it up.
class WebLoader {
 public:
  WebLoader() {
    ui::WebView::setLoader([](const std::string& url, auto done) {
      base::DispatchQueue::global()->async([url, done = std::move(done)] {
        net::HttpResult result = net::HttpClient::get(url, 10);
        std::optional<std::string> body;
        std::string error;
        if (!result.ok())
          error = net::toString(result.error->kind);
        else
          body = result.response.body;
        base::DispatchQueue::main()->async(
            [done, body = std::move(body), error] { done(body, error); });
      });
    });
  }
  ~WebLoader() { ui::WebView::setLoader(nullptr); }
};

// Lets the screens' animations and the site's answers run their course.
inline void settle(double seconds = 0.6) {
  base::RunLoop::main().runUntil([] { return false; }, seconds);
}

// The simulator with the demo anchor logged in, a window, and a navigation controller whose
// root is the screen under test: what the user-centre tests start from.
class UserInfoTestSite : public ZunoShellTestSite {
 public:
  UserInfoTestSite() {
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setAccessKey(openDemoSession());
    config.setMid(std::to_string(sitesim::SiteState::kDemoMid));
    config.setUsername(std::string(sitesim::SiteState::kDemoUser));
    config.setLiveRoomId(std::to_string(sitesim::SiteState::kDemoRoomId));
    window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->makeKeyAndVisible();
  }

  // Logs in as another account of the simulator instead.
  void useAccount(const std::string& name) {
    std::lock_guard lock(state().mutex());
    auto* account = state().accountByName(name);
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setAccessKey(state().openSession(account->mid, static_cast<int64_t>(::time(nullptr))));
    config.setMid(std::to_string(account->mid));
    config.setLiveRoomId(std::to_string(account->roomId));
  }

  // Shows `root` in the app's navigation controller in the window.
  std::shared_ptr<ui::NavigationController> show(std::shared_ptr<ui::ViewController> root) {
    nav = ZunoBaseNavigationController::make(std::move(root));
    window->setRootViewController(nav);
    window->layoutIfNeeded();
    return nav;
  }

  static std::string hudText() {
    auto label = ProgressHUD::shared()->label();
    return label && ProgressHUD::shared()->alpha() > 0 ? label->text() : std::string();
  }

  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::NavigationController> nav;
  WebLoader webLoader;
};
