#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "room_panels/ZunoPlayerComponent.h"

// The landscape room's slide-in panel for the flying comments: a 223-pt column at the right edge
// with a switch that shows or hides them and three sliders for their size (0.5...2.0), opacity
// (0...1) and speed (0.5...1.5, see ZunoDanmuSettingValues). Each control writes its setting of
// ZunoPlayerCommonDanmakuConfig the moment it changes (the sliders on every movement of a
// drag); the switch then posts "ZunoLiveHideDanmuNotification", on which the live core hides or
// shows the overlay. The settings are read once, when the panel is built.
//
// Made with make(); main thread only.
class ZunoHoriDanmuSettingView : public ZunoPlayerComponent {
 public:
  static std::shared_ptr<ZunoHoriDanmuSettingView> make();
  std::string className() const override { return "ZunoHoriDanmuSettingView"; }

  double startXOffsetPercentage() const override { return 1.0; }
  double startYOfssetPercentage() const override { return 0.0; }
  double widthPercentage() const override;
  double heightPercentage() const override { return 1.0; }
  uint64_t type() const override { return kDirectionRight; }

  void hideDanmu(ui::Switch& sender);
  void danmuSizeChange(ui::Slider& slider);
  void danmuAlphaChange(ui::Slider& slider);
  void danmuMaxCountChange(ui::Slider& slider);

  std::shared_ptr<ui::View> topView() const { return topView_; }
  std::shared_ptr<ui::View> bottomView() const { return bottomView_; }
  std::shared_ptr<ui::Switch> danmuSwitch() const { return switch_; }
  std::shared_ptr<ui::Label> danmuSizeLabel() const { return danmuSizeLabel_; }
  std::shared_ptr<ui::Label> danmuAlphaLabel() const { return danmuAlphaLabel_; }
  std::shared_ptr<ui::Label> danmuSpeedLabel() const { return danmuSpeedLabel_; }
  std::shared_ptr<ui::Slider> danmuSizeSlider() const { return danmuSizeSlider_; }
  std::shared_ptr<ui::Slider> danmuAlphaSlider() const { return danmuAlphaSlider_; }
  std::shared_ptr<ui::Slider> danmuSpeedSlider() const { return danmuSpeedSlider_; }

 private:
  void createTopView();
  void createBottomView();

  std::shared_ptr<ui::View> topView_;
  std::shared_ptr<ui::View> bottomView_;
  std::shared_ptr<ui::Switch> switch_;
  std::shared_ptr<ui::Label> danmuSizeLabel_;
  std::shared_ptr<ui::Label> danmuAlphaLabel_;
  std::shared_ptr<ui::Label> danmuSpeedLabel_;
  std::shared_ptr<ui::Slider> danmuSizeSlider_;
  std::shared_ptr<ui::Slider> danmuAlphaSlider_;
  std::shared_ptr<ui::Slider> danmuSpeedSlider_;
};
