#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// The prepare screen's first-run user-centre guide: a background picture for the broadcast's
// orientation at the top-left corner and, just under the top bar's avatar, the guide picture.
// A tap anywhere, or Escape, runs the callback and removes the guide. Main thread only.
class ZunoPrepareGuideView : public ui::View {
 public:
  static std::shared_ptr<ZunoPrepareGuideView> make();
  ZunoPrepareGuideView() = default;
  std::string className() const override { return "ZunoPrepareGuideView"; }
  void layoutSubviews() override;

  void setPrepareGuideViewCallback(std::function<void()> callback) {
    prepareGuideViewCallback_ = std::move(callback);
  }
  void tapView();

  std::shared_ptr<ui::ImageView> background() const { return background_; }

 private:
  void build();

  std::function<void()> prepareGuideViewCallback_;
  std::shared_ptr<ui::ImageView> background_;
  std::shared_ptr<ui::ImageView> guide_;
};
