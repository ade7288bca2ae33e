#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "room_panels/ZunoPlayerComponent.h"

class ZunoLiveCore;

// The portrait room's beauty panel: a 60-pt strip along the bottom edge with a slider of three
// steps (off, level 0.5, level 1.0; see ZunoBeautyStep). Releasing the thumb snaps it to the
// nearest step, applies the step to the shared video core and stores it. The panel starts at the
// stored step, read once when it is built. A tap recognizer takes the taps that land on the strip
// (so they do not reach the room's focus tap) and leaves the slider to itself.
//
// Made with make(); main thread only.
class ZunoVertBeautySettingView : public ZunoPlayerComponent, public ui::GestureRecognizerDelegate {
 public:
  // `liveCore` is the broadcast the panel switches the filter of (none: the step is only
  // stored).
  static std::shared_ptr<ZunoVertBeautySettingView> make(std::weak_ptr<ZunoLiveCore> liveCore = {});
  std::string className() const override { return "ZunoVertBeautySettingView"; }

  double startXOffsetPercentage() const override { return 0.0; }
  double startYOfssetPercentage() const override { return 1.0; }
  double widthPercentage() const override { return 1.0; }
  double heightPercentage() const override;
  uint64_t type() const override { return kDirectionBottom; }

  // The slider's action when the finger lifts.
  void changeBeautyLevel(ui::Slider& slider);

  std::shared_ptr<ui::Slider> beautySlider() const { return beautySlider_; }
  std::shared_ptr<ui::Label> beautyLevelLabel() const { return beautyLevelLabel_; }

  // ui::GestureRecognizerDelegate
  bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                           const ui::Touch& touch) override;

 private:
  void createUI();

  std::weak_ptr<ZunoLiveCore> liveCore_;
  std::shared_ptr<ui::Slider> beautySlider_;
  std::shared_ptr<ui::Label> beautyLevelLabel_;
};
