#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

// "安全中心": the site's account security centre in a web view. The page address
// ("Assistant/getRoomUrl" on the configured live host, tagged "passport", with the common
// signed parameters, the access key among them) is built when the view loads and never
// logged. Loading shows in the navigation controller's progress line, which goes 0.2 s after
// the page finishes, at once when the load fails (before or after the first reply), and when
// the screen disappears; the bar's title follows the page's. Main thread only.
class ZunoUserAccountSecurityViewController : public ui::ViewController,
                                              public ui::WebViewDelegate {
 public:
  static constexpr double kCancelDelay = 0.2;

  ZunoUserAccountSecurityViewController() = default;
  std::string className() const override { return "ZunoUserAccountSecurityViewController"; }

  // The signed page address.
  static std::string openHtmlURL();

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }

  std::shared_ptr<ui::WebView> webView() const { return webView_; }

  // ui::WebViewDelegate: progress and title follow the page.
  void didStartLoad(ui::WebView& view) override;
  void didFinishLoad(ui::WebView& view) override;
  void didFailLoad(ui::WebView& view, const std::string& error) override;

 private:
  void observeProgress(ui::WebView& view);
  void cancelProgress();

  std::shared_ptr<ui::WebView> webView_;
};
