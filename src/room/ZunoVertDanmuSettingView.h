#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "room_panels/ZunoPlayerComponent.h"

// The portrait room's comment display panel: a switch that hides the flying comments and
// sliders for their size, opacity and speed, in a 202-point block that rises from the bottom
// edge. Every change is written at once into ZunoPlayerCommonDanmakuConfig; the switch also posts
// "ZunoLiveHideDanmuNotification". The controls take their values from the settings when the
// panel is built, each stored value clamped into its slider's range (a zero, negative or
// non-finite speed counts as the default speed). Main thread only.
class ZunoVertDanmuSettingView : public ZunoPlayerComponent {
 public:
  // The speed slider shows 7.5 s as 100%.
  static constexpr double kReferenceSpeed = 7.5;

  static std::shared_ptr<ZunoVertDanmuSettingView> make();
  ZunoVertDanmuSettingView();
  std::string className() const override { return "ZunoVertDanmuSettingView"; }

  double startXOffsetPercentage() const override { return 0.0; }
  double startYOfssetPercentage() const override { return 1.0; }
  double widthPercentage() const override { return 1.0; }
  double heightPercentage() const override;
  uint64_t type() const override { return 4; }

  void hideDanmu(bool switchOn);
  void danmuSizeChange(double value);
  void danmuAlphaChange(double value);
  void danmuMaxCountChange(double value);
  void singelTap() {}

  std::shared_ptr<ui::Switch> hideSwitch() const { return hideSwitch_; }
  std::shared_ptr<ui::Label> danmuSizeLabel() const { return danmuSizeLabel_; }
  std::shared_ptr<ui::Label> danmuAlphaLabel() const { return danmuAlphaLabel_; }
  std::shared_ptr<ui::Label> danmuSpeedLabel() const { return danmuSpeedLabel_; }
  std::shared_ptr<ui::Slider> danmuSizeSlider() const { return danmuSizeSlider_; }
  std::shared_ptr<ui::Slider> danmuAlphaSlider() const { return danmuAlphaSlider_; }
  std::shared_ptr<ui::Slider> danmuSpeedSlider() const { return danmuSpeedSlider_; }

  // The value mappings shared with the landscape panel. Slider positions from stored values
  // (clamped to the slider's range) and stored speed from a slider position.
  static double sizeSliderValue(double storedSize);
  static double alphaSliderValue(double storedAlpha);
  static double speedSliderValue(double storedSpeed);
  static double speedForSliderValue(double sliderValue);
  // "%.0f%%" of value x 100.
  static std::string percentText(double sliderValue);

 private:
  void createTopView();
  void createBottomView();

  std::shared_ptr<ui::View> topView_;
  std::shared_ptr<ui::View> bottomView_;
  std::shared_ptr<ui::Switch> hideSwitch_;
  std::shared_ptr<ui::Label> danmuSizeLabel_;
  std::shared_ptr<ui::Label> danmuAlphaLabel_;
  std::shared_ptr<ui::Label> danmuSpeedLabel_;
  std::shared_ptr<ui::Slider> danmuSizeSlider_;
  std::shared_ptr<ui::Slider> danmuAlphaSlider_;
  std::shared_ptr<ui::Slider> danmuSpeedSlider_;
};
