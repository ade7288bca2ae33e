#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

// The registration agreement: the HTML page "register_licence.html" shipped in the resources,
// shown in a web view whose base is the resources folder (relative references resolve to
// files shipped beside it). A missing page leaves the web view empty. Portrait only.
class ZunoAgreementViewController : public ui::ViewController {
 public:
  static constexpr const char* kPageName = "register_licence.html";

  ZunoAgreementViewController();
  std::string className() const override { return "ZunoAgreementViewController"; }

  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }
  void loadView() override;
  void viewDidLoad() override;

  std::shared_ptr<ui::WebView> webview() const { return webview_; }

 private:
  std::shared_ptr<ui::WebView> webview_;
};
