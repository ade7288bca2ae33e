/*
 * Builds the portrait comment panel and maps the shared comment settings onto its controls. make()
 * builds the top band (the hide switch) and then the bottom block (three slider rows). Both steps
 * call shared_from_this, which needs the view already owned by a shared_ptr, so they run after
 * make_shared and not in the constructor. Each handler holds the view weakly and writes its change
 * straight into the shared settings. The static mappings clamp stored values into slider ranges
 * and turn the speed slider into seconds on screen.
 */
#include "room/ZunoVertDanmuSettingView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "broadcast/ZunoLiveCore.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "uikit/ZunoFont.h"

namespace {

constexpr double kHeight = 202;
constexpr double kTopHeight = 52.5;
constexpr gfx::Color kSwitchTint = gfx::Color::rgb(35, 174, 230);

double clampTo(double value, double low, double high, double fallback) {
  // NaN and ±infinity take the fallback, since std::clamp would hand NaN back unchanged; finite
  // values are pinned to [low, high].
  return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

ZunoPlayerCommonDanmakuConfig& danmakuConfig() {
  return ZunoPlayerCommonDanmakuConfig::sharedConfig();
}

}  // namespace

std::shared_ptr<ZunoVertDanmuSettingView> ZunoVertDanmuSettingView::make() {
  auto view = std::make_shared<ZunoVertDanmuSettingView>();
  view->createTopView();
  view->createBottomView();
  return view;
}

ZunoVertDanmuSettingView::ZunoVertDanmuSettingView() = default;

double ZunoVertDanmuSettingView::heightPercentage() const {
  // This is the 202-pt panel as a share of the screen height: about 0.249 on an 812-pt screen.
  return kHeight / ui::Screen::main().bounds().size.height;
}

double ZunoVertDanmuSettingView::sizeSliderValue(double storedSize) {
  return clampTo(storedSize, 0.5, 2.0, 1.0);
}

double ZunoVertDanmuSettingView::alphaSliderValue(double storedAlpha) {
  return clampTo(storedAlpha, 0.0, 1.0, 0.8);
}

double ZunoVertDanmuSettingView::speedSliderValue(double storedSpeed) {
  if (!std::isfinite(storedSpeed) || storedSpeed <= 0)
    storedSpeed = danmakuConfig().defaultConfig()["danmakuSpeed"].doubleValue();
  if (!std::isfinite(storedSpeed) || storedSpeed <= 0)
    storedSpeed = kReferenceSpeed;
  // A higher slider value means a faster comment: 5 s gives 1.5, 15 s gives 0.5, and 3 s (2.5) is
  // held at 1.5.
  return std::clamp(kReferenceSpeed / storedSpeed, 0.5, 1.5);
}

double ZunoVertDanmuSettingView::speedForSliderValue(double sliderValue) {
  // The inverse uses the same range: 1.5 stores 5 s, 0.5 stores 15 s, and an out-of-range 2.0
  // counts as 1.5.
  return kReferenceSpeed / std::clamp(sliderValue, 0.5, 1.5);
}

std::string ZunoVertDanmuSettingView::percentText(double sliderValue) {
  char buffer[32];
  // The value is rounded to a whole percent: 0.804 gives "80%" and 1.25 gives "125%".
  std::snprintf(buffer, sizeof buffer, "%.0f%%", sliderValue * 100);
  return buffer;
}

void ZunoVertDanmuSettingView::createTopView() {
  const double width = ui::Screen::main().bounds().size.width;
  addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
  topView_ = ui::View::make({0, 0, width, kTopHeight});
  topView_->setBackgroundColor(gfx::Color::rgb(26, 26, 26, 0.8));
  addSubview(topView_);
  auto title = ZunoLiveRoomKit::label(ZunoFont::fontWithSize(15), gfx::Color::whiteColor());
  title->setFrame({27.5, (kTopHeight - 30) / 2, 100, 30});
  title->setText("弹幕");
  addSubview(title);
  hideSwitch_ = std::make_shared<ui::Switch>(gfx::Rect{width - 77.5, 0, 50, 30});
  // The switch sits 77.5 pt from the right edge, vertically centred in the 52.5-pt band at y
  // 11.25.
  hideSwitch_->setFrame({width - 77.5, (kTopHeight - 30) / 2, 50, 30});
  hideSwitch_->setOnTintColor(kSwitchTint);
  // On reads as "comments shown", the inverse of the stored hide flag.
  hideSwitch_->setOn(!danmakuConfig().hideDanmaku());
  hideSwitch_->addTarget(
      this,
      base::bindWeak(std::weak_ptr<ZunoVertDanmuSettingView>(
                         std::static_pointer_cast<ZunoVertDanmuSettingView>(shared_from_this())),
                     [](ZunoVertDanmuSettingView& view, ui::Control& control, uint32_t) {
                       view.hideDanmu(static_cast<ui::Switch&>(control).isOn());
                     }),
      ui::ControlEventValueChanged);
  addSubview(hideSwitch_);
}

void ZunoVertDanmuSettingView::createBottomView() {
  const double width = ui::Screen::main().bounds().size.width;
  // The block starts under the band; the rows at 18, 63 and 108 are 45 pt apart inside its 149.5
  // pt.
  bottomView_ = ui::View::make({0, kTopHeight, width, 149.5});
  bottomView_->setBackgroundColor(gfx::Color::rgb(0, 0, 0, 0.8));
  addSubview(bottomView_);
  struct Row {
    double y;
    const char* title;
    double low;
    double high;
    double value;
    void (ZunoVertDanmuSettingView::*action)(double);
    std::shared_ptr<ui::Label>* label;
    std::shared_ptr<ui::Slider>* slider;
  };
  // Each row carries its range, starting value and handler, plus the two members that receive its
  // label and slider, so the loop builds all three rows alike.
  const Row rows[] = {
      {18, "大小", 0.5, 2.0, sizeSliderValue(danmakuConfig().danmakuFontSize()),
       &ZunoVertDanmuSettingView::danmuSizeChange, &danmuSizeLabel_, &danmuSizeSlider_},
      {63, "透明度", 0.0, 1.0, alphaSliderValue(danmakuConfig().danmakuAlpha()),
       &ZunoVertDanmuSettingView::danmuAlphaChange, &danmuAlphaLabel_, &danmuAlphaSlider_},
      {108, "弹幕速度", 0.5, 1.5, speedSliderValue(danmakuConfig().danmakuSpeed()),
       &ZunoVertDanmuSettingView::danmuMaxCountChange, &danmuSpeedLabel_, &danmuSpeedSlider_},
  };
  auto weak = std::weak_ptr<ZunoVertDanmuSettingView>(
      std::static_pointer_cast<ZunoVertDanmuSettingView>(shared_from_this()));
  for (const auto& row : rows) {
    auto title = ZunoLiveRoomKit::label(ZunoFont::fontWithSize(15), gfx::Color::whiteColor());
    title->setFrame({17, row.y, 63, 30});
    title->setText(row.title);
    bottomView_->addSubview(title);
    auto value = ZunoLiveRoomKit::label(ZunoFont::fontWithSize(15), gfx::Color::whiteColor(),
                                        gfx::TextAlignment::Right);
    value->setFrame({width - 72, row.y, 50, 30});
    value->setText(percentText(row.value));
    bottomView_->addSubview(value);
    // The slider runs from x 85 to 80 pt short of the right edge, clear of the value label at
    // width − 72.
    auto slider = std::make_shared<ui::Slider>(gfx::Rect{85, row.y, width - 165, 31});
    slider->setMinimumValue(row.low);
    slider->setMaximumValue(row.high);
    slider->setValue(row.value);
    slider->setMinimumTrackTintColor(gfx::Color::rgb(13, 183, 246));
    slider->setMaximumTrackTintColor(gfx::Color::rgb(51, 51, 51));
    slider->setContinuous(true);
    auto action = row.action;
    slider->addTarget(
        this,
        base::bindWeak(weak,
                       [action](ZunoVertDanmuSettingView& view, ui::Control& control, uint32_t) {
                         (view.*action)(static_cast<ui::Slider&>(control).value());
                       }),
        ui::ControlEventValueChanged);
    bottomView_->addSubview(slider);
    *row.label = value;
    *row.slider = slider;
  }
}

void ZunoVertDanmuSettingView::hideDanmu(bool switchOn) {
  BASE_DCHECK_MAIN_THREAD();
  // The setting is written before the post, so observers that read it see the new state.
  danmakuConfig().setHideDanmaku(!switchOn);
  base::NotificationCenter::defaultCenter().post(ZunoLiveHideDanmuNotification);
}

void ZunoVertDanmuSettingView::danmuSizeChange(double value) {
  danmuSizeLabel_->setText(percentText(value));
  danmakuConfig().setDanmakuFontSize(value);
}

void ZunoVertDanmuSettingView::danmuAlphaChange(double value) {
  danmuAlphaLabel_->setText(percentText(value));
  danmakuConfig().setDanmakuAlpha(value);
}

void ZunoVertDanmuSettingView::danmuMaxCountChange(double value) {
  danmuSpeedLabel_->setText(percentText(value));
  // The label shows the slider position while the settings store seconds: 1.2 reads "120%" and
  // stores 6.25 s.
  danmakuConfig().setDanmakuSpeed(speedForSliderValue(value));
}
