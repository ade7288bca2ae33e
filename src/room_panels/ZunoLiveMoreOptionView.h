#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// The option fan: five switches that stay on across broadcasts, tags 149 (screen lock), 150
// (microphone mute), 151 (torch), 152 (front camera) and 153 (a spacer behind the tool bar's
// "more" button). Their state is the persisted list of selected tags (`barStateArray`); a new fan
// reads its selection from it, the torch shown lit only while the back camera is in use.
//
// A tap toggles the switch, records it in the list and stores the whole list, then hands the
// button to `moreOptionBlock` (the room applies it). The list is shared with the prepare
// screen's camera switch, so a tag is added only when absent and removing one removes every
// occurrence. The torch is not recorded while the front camera is in use.
//
// showInView / dismiss fade the fan in 0.3 s and then call `optionAnimationFinished`; dismiss
// also detaches it. In a portrait broadcast the switches form a column, each a fifth of the
// fan's height; in landscape a row. Main thread only.
class ZunoLiveMoreOptionView : public ui::View {
 public:
  static constexpr int64_t kLockTag = 149;
  static constexpr int64_t kMuteTag = 150;
  static constexpr int64_t kTorchTag = 151;
  static constexpr int64_t kFrontCameraTag = 152;
  static constexpr int64_t kSpacerTag = 153;
  static constexpr int kButtonCount = 5;
  static constexpr double kAnimationSeconds = 0.3;

  static std::shared_ptr<ZunoLiveMoreOptionView> make();
  std::string className() const override { return "ZunoLiveMoreOptionView"; }

  // The stored list and its editing: `withTag` adds `tag` when absent or removes every
  // occurrence, and stores the result (the key is removed first, as every writer does).
  static bool barStateHas(int64_t tag);
  static void storeBarState(int64_t tag, bool selected);

  void resetMoreOptionStatus();
  void resetLockScreenStatus();
  void showInView();
  void dismiss();
  void moreOptionBtnClick(ui::Button& button);

  void setMoreOptionBlock(std::function<void(ui::Button&)> block) {
    moreOptionBlock_ = std::move(block);
  }
  void setOptionAnimationFinished(std::function<void()> block) {
    optionAnimationFinished_ = std::move(block);
  }

  std::shared_ptr<ui::Button> button(int64_t tag) const;
  void layoutSubviews() override;

 private:
  void commonUI();

  std::function<void(ui::Button&)> moreOptionBlock_;
  std::function<void()> optionAnimationFinished_;
  std::vector<std::shared_ptr<ui::Button>> buttons_;
};
