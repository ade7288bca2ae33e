#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The user centre's own title bar: the app's blue, a back button and the anchor's name. The
// user centre sets its height (64) and fades it in as the table scrolls. Main thread only.
class ZunoFadeNavigationView : public ui::View {
 public:
  static std::shared_ptr<ZunoFadeNavigationView> make();
  ZunoFadeNavigationView() = default;
  std::string className() const override { return "ZunoFadeNavigationView"; }

  void setFadeNavBackBlock(std::function<void()> block) { backBlock_ = std::move(block); }
  void updateNavTitle(const std::string& title);
  void backView();

  std::shared_ptr<ui::Button> backBtn() const { return backBtn_; }
  std::shared_ptr<ui::Label> titleLbl() const { return titleLbl_; }

  void layoutSubviews() override;

 private:
  std::function<void()> backBlock_;
  std::shared_ptr<ui::Button> backBtn_;
  std::shared_ptr<ui::Label> titleLbl_;
};
