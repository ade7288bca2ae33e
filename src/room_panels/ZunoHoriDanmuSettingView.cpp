/*
 * Builds the landscape comment panel: a 223-pt column with a 67.5-pt band holding the title and
 * the hide switch. Below the band, a block reaching the screen's bottom holds three
 * label-and-slider rows. The size and opacity sliders start at the stored values as they are; the
 * speed slider starts from ZunoDanmuSettingValues. Every handler writes its change into the shared
 * comment settings at once, and the switch also posts the hide notification after writing.
 */
#include "room_panels/ZunoHoriDanmuSettingView.h"

#include "broadcast/ZunoLiveCore.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Screen.h"
#include "room_panels/ZunoDanmuSettingValues.h"
#include "room_panels/ZunoPanelKit.h"

namespace {

constexpr double kWidth = 223;
constexpr double kTopHeight = 67.5;

// Keeps the view's x and moves its centre to the band's middle, y 33.75, so a 30-pt control spans
// 18.75 to 48.75.
void centreOnBand(ui::View& view) {
  gfx::Point centre = view.center();
  centre.y = kTopHeight / 2;
  view.setCenter(centre);
}

// The continuous, two-tone slider style shared by the three rows.
std::shared_ptr<ui::Slider> rowSlider(const gfx::Rect& frame,
                                      double min,
                                      double max,
                                      double value) {
  auto slider = std::make_shared<ui::Slider>(frame);
  slider->setMinimumValue(min);
  slider->setMaximumValue(max);
  slider->setValue(value);
  slider->setContinuous(true);
  slider->setMinimumTrackTintColor(gfx::Color::rgb(13, 183, 246));
  slider->setMaximumTrackTintColor(gfx::Color::rgb(51, 51, 51));
  return slider;
}

}  // namespace

std::shared_ptr<ZunoHoriDanmuSettingView> ZunoHoriDanmuSettingView::make() {
  auto view = std::make_shared<ZunoHoriDanmuSettingView>();
  view->createTopView();
  view->createBottomView();
  return view;
}

double ZunoHoriDanmuSettingView::widthPercentage() const {
  // The column's share of the screen width: 223 / 812 ≈ 0.275 on an 812-pt-wide screen.
  return kWidth / ui::Screen::main().bounds().width();
}

void ZunoHoriDanmuSettingView::createTopView() {
  auto& settings = ZunoPlayerCommonDanmakuConfig::sharedConfig();
  topView_ = ui::View::make({0, 0, kWidth, kTopHeight});
  topView_->setBackgroundColor(gfx::Color::rgb(26, 26, 26, 0.8));
  addSubview(topView_);

  auto title = std::make_shared<ui::Label>(gfx::Rect{27.5, 0, 100, 30});
  centreOnBand(*title);
  title->setTextAlignment(gfx::TextAlignment::Left);
  title->setTextColor(gfx::Color::whiteColor());
  title->setText("弹幕");
  addSubview(title);

  switch_ = std::make_shared<ui::Switch>(gfx::Rect{145.5, 0, 50, 30});
  centreOnBand(*switch_);
  switch_->setOnTintColor(gfx::Color::rgb(35, 174, 230));
  // On means comments are shown, the inverse of the stored flag.
  switch_->setOn(!settings.hideDanmaku());
  switch_->addTarget(
      this, [this](ui::Control& sender, uint32_t) { hideDanmu(static_cast<ui::Switch&>(sender)); },
      ui::ControlEventValueChanged);
  addSubview(switch_);
}

void ZunoHoriDanmuSettingView::createBottomView() {
  auto& settings = ZunoPlayerCommonDanmakuConfig::sharedConfig();
  bottomView_ =
      ui::View::make({0, kTopHeight, kWidth, ui::Screen::main().bounds().height() - kTopHeight});
  bottomView_->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.8));
  addSubview(bottomView_);

  struct Row {
    double top;
    const char* title;
    double min, max, value;
    std::shared_ptr<ui::Label>* label;
    std::shared_ptr<ui::Slider>* slider;
    void (ZunoHoriDanmuSettingView::*action)(ui::Slider&);
  };
  // The rows are 73 pt apart; each title and value label share a line, with the slider 33 pt below
  // them.
  const Row rows[] = {
      {40, "大小", 0.5, 2.0, settings.danmakuFontSize(), &danmuSizeLabel_, &danmuSizeSlider_,
       &ZunoHoriDanmuSettingView::danmuSizeChange},
      {113, "透明度", 0.0, 1.0, settings.danmakuAlpha(), &danmuAlphaLabel_, &danmuAlphaSlider_,
       &ZunoHoriDanmuSettingView::danmuAlphaChange},
      {186, "弹幕速递", 0.5, 1.5, ZunoDanmuSettingValues::speedSliderValue(settings.danmakuSpeed()),
       &danmuSpeedLabel_, &danmuSpeedSlider_, &ZunoHoriDanmuSettingView::danmuMaxCountChange},
  };
  for (const Row& row : rows) {
    bottomView_->addSubview(
        ZunoPanelKit::whiteLabel({19, row.top, 100, 30}, 15, row.title, gfx::TextAlignment::Left));
    *row.label = ZunoPanelKit::whiteLabel({108, row.top, 100, 30}, 15,
                                          ZunoDanmuSettingValues::percentText(row.value),
                                          gfx::TextAlignment::Right);
    bottomView_->addSubview(*row.label);
    *row.slider = rowSlider({19, row.top + 33, 188, 31}, row.min, row.max, row.value);
    // The handler is copied into the lambda because the row array ends with this function.
    auto action = row.action;
    (*row.slider)
        ->addTarget(
            this,
            [this, action](ui::Control& sender, uint32_t) {
              (this->*action)(static_cast<ui::Slider&>(sender));
            },
            ui::ControlEventValueChanged);
    bottomView_->addSubview(*row.slider);
  }
}

void ZunoHoriDanmuSettingView::hideDanmu(ui::Switch& sender) {
  BASE_DCHECK_MAIN_THREAD();
  // The setting is written before the post, so observers that read it see the new state.
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setHideDanmaku(!sender.isOn());
  base::NotificationCenter::defaultCenter().post(ZunoLiveHideDanmuNotification);
}

void ZunoHoriDanmuSettingView::danmuSizeChange(ui::Slider& slider) {
  BASE_DCHECK_MAIN_THREAD();
  // The value passes through float first, so the label and the stored setting get the same
  // single-precision number.
  const double v = static_cast<float>(slider.value());
  danmuSizeLabel_->setText(ZunoDanmuSettingValues::percentText(v));
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuFontSize(v);
}

void ZunoHoriDanmuSettingView::danmuAlphaChange(ui::Slider& slider) {
  BASE_DCHECK_MAIN_THREAD();
  const double v = static_cast<float>(slider.value());
  danmuAlphaLabel_->setText(ZunoDanmuSettingValues::percentText(v));
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuAlpha(v);
}

void ZunoHoriDanmuSettingView::danmuMaxCountChange(ui::Slider& slider) {
  BASE_DCHECK_MAIN_THREAD();
  const double v = static_cast<float>(slider.value());
  // The label shows the slider position while the settings get seconds: 0.75 reads "75%" and
  // stores 10 s.
  danmuSpeedLabel_->setText(ZunoDanmuSettingValues::percentText(v));
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuSpeed(
      ZunoDanmuSettingValues::storedSpeed(v));
}
