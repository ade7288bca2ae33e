#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The end-of-broadcast figures over the prepare screen's preview: duration ("time"), peak
// viewers ("viewer"), new fans ("fans") and points earned ("rcost"), with a back button that
// removes the panel and then runs the callback. Figures may be given again while it shows.
// Main thread only.
class ZunoPrepareEndView : public ui::View {
 public:
  static std::shared_ptr<ZunoPrepareEndView> make();
  ZunoPrepareEndView() = default;
  std::string className() const override { return "ZunoPrepareEndView"; }
  void layoutSubviews() override;

  void updateEndLiveData(const base::Value& figures);
  void setEndLiveCallbackBlock(std::function<void()> block) { callback_ = std::move(block); }
  void backClick();

  std::shared_ptr<ui::Label> valueLabel(size_t index) const { return values_[index]; }
  std::shared_ptr<ui::Button> backButton() const { return backBtn_; }

 private:
  void build();

  std::function<void()> callback_;
  std::shared_ptr<ui::Label> heading_;
  std::shared_ptr<ui::Label> names_[4];
  std::shared_ptr<ui::Label> values_[4];
  std::shared_ptr<ui::Button> backBtn_;
};
