#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// "反馈问题或建议": a tip picture and the line with the feedback chat group's number (a build
// setting); a tap on the line puts the bare number on the pasteboard and confirms with an
// alert. Main thread only.
class ZunoFeedBackViewController : public ui::ViewController {
 public:
  static constexpr const char* kLinePrefix = "建议反馈QQ群:  ";

  ZunoFeedBackViewController() = default;
  std::string className() const override { return "ZunoFeedBackViewController"; }

  static std::string groupNumber();

  void viewDidLoad() override;
  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }

  void shareCopyLink();
  std::shared_ptr<ui::Label> groupLabel() const { return groupLabel_; }

 private:
  void createContentView();

  std::shared_ptr<ui::Label> groupLabel_;
};
