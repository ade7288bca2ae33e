#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "room_panels/ZunoPlayerComponent.h"

class ZunoLiveCore;

// The landscape room's beauty panel: a 66-pt column at the right edge, as tall as the room, with
// an upright slider of three steps (minimum at the bottom). Same behaviour as the portrait strip
// (ZunoVertBeautySettingView), without a tap recognizer.
//
// Made with make(); main thread only.
class ZunoHoriBeautySettingView : public ZunoPlayerComponent {
 public:
  // `liveCore` is the broadcast the panel switches the filter of (none: the step is only
  // stored).
  static std::shared_ptr<ZunoHoriBeautySettingView> make(std::weak_ptr<ZunoLiveCore> liveCore = {});
  std::string className() const override { return "ZunoHoriBeautySettingView"; }

  double startXOffsetPercentage() const override { return 1.0; }
  double startYOfssetPercentage() const override { return 0.0; }
  double widthPercentage() const override;
  double heightPercentage() const override { return 1.0; }
  uint64_t type() const override { return kDirectionRight; }

  void changeBeautyLevel(ui::Slider& slider);

  std::shared_ptr<ui::Slider> beautySlider() const { return beautySlider_; }
  std::shared_ptr<ui::Label> beautyLevelLabel() const { return beautyLevelLabel_; }

 private:
  void createUI();

  std::weak_ptr<ZunoLiveCore> liveCore_;
  std::shared_ptr<ui::Slider> beautySlider_;
  std::shared_ptr<ui::Label> beautyLevelLabel_;
};
