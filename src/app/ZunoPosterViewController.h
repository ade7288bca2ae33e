#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

// The guide poster shown for three seconds after the splash: a tap opens the store page of the
// site's video app; "不再提示" turns it off for good; the skip button counts down.
class ZunoPosterViewController : public ui::ViewController {
 public:
  static constexpr const char* kStoreLink = "https://store.zuno.example/cn/app/zuno-video";
  static constexpr int64_t kSeconds = 3;

  ZunoPosterViewController() = default;
  ~ZunoPosterViewController() override;
  std::string className() const override { return "ZunoPosterViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  bool shouldAutorotate() const override { return false; }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }

  void createPosterView();
  void jumpToPoster();
  void ignorePoster();
  void jumpToLogin();
  void reloadJumpBtnTitle();
  void exchangeRootViewController();

  // "poster_ip5" on a phone whose longer side is 568 points, else "poster_ip6".
  static std::string posterImageName();

  std::shared_ptr<base::Timer> jumpTimer() const { return jumpTimer_; }
  std::shared_ptr<ui::Button> jumpBtn() const { return jumpBtn_.lock(); }
  std::shared_ptr<ui::Button> ignoreBtn() const { return ignoreBtn_.lock(); }
  std::shared_ptr<ui::ImageView> posterView() const { return posterView_.lock(); }
  int64_t time() const { return time_; }

 private:
  void stopTimer();

  std::shared_ptr<base::Timer> jumpTimer_;
  std::weak_ptr<ui::Button> jumpBtn_;
  std::weak_ptr<ui::Button> ignoreBtn_;
  std::weak_ptr<ui::ImageView> posterView_;
  int64_t time_ = kSeconds;
};
