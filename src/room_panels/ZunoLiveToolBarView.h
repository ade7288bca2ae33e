#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// The room's tool bar: six buttons, tags 109 (topic picker) to 114 (option fan), with the images
// of ZunoLiveViewDefaults. In a portrait broadcast (`isLiveVertical`) they form a row, each a
// sixth of the bar's width; in landscape a column, each a sixth of its height. A tap toggles the
// button's selected state and then hands the button to `toolBarBlock`; what it opens is the
// room's business. The beauty button starts selected while a beauty step is stored.
// Main thread only.
class ZunoLiveToolBarView : public ui::View {
 public:
  static constexpr int64_t kTopicTag = 109;
  static constexpr int64_t kBeautyTag = 110;
  static constexpr int64_t kDanmuTag = 111;
  static constexpr int64_t kMusicTag = 112;
  static constexpr int64_t kKeywordTag = 113;
  static constexpr int64_t kMoreTag = 114;
  static constexpr int kButtonCount = 6;

  static std::shared_ptr<ZunoLiveToolBarView> make();
  std::string className() const override { return "ZunoLiveToolBarView"; }

  void resetToolBarState();
  void liveToolClick(ui::Button& button);
  void setToolBarBlock(std::function<void(ui::Button&)> block) { toolBarBlock_ = std::move(block); }

  std::shared_ptr<ui::Button> button(int64_t tag) const;
  void layoutSubviews() override;

 private:
  void commonUI();

  std::function<void(ui::Button&)> toolBarBlock_;
  std::vector<std::shared_ptr<ui::Button>> buttons_;
};
