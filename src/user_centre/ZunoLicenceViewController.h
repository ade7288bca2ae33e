#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

// "开源代码许可": the open-source libraries the app links and their licences, in a read-only
// text view scrolled to the top. Main thread only.
class ZunoLicenceViewController : public ui::ViewController {
 public:
  ZunoLicenceViewController() = default;
  std::string className() const override { return "ZunoLicenceViewController"; }

  // One credited package: its name and licence as the page shows them, and the libraries of it
  // that the app links or loads, by the names of their files ("libpango-1.0.so" is "pango").
  struct Credit {
    std::string name;
    std::string licence;
    std::vector<std::string> libraries;
  };
  static const std::vector<Credit>& credits();
  // The page's text: a line for each credit.
  static std::string noticesText();

  void loadView() override;
  void viewDidLoad() override;
  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }

  std::shared_ptr<ui::TextView> textView() const { return textView_.lock(); }

 private:
  std::weak_ptr<ui::TextView> textView_;
};
