/*
 * Builds the landscape beauty column from the stored step and turns slider moves into whole steps
 * through ZunoBeautyStep. The panel holds the broadcast only weakly. A move made after the
 * broadcast is gone therefore only stores the step.
 */
#include "room_panels/ZunoHoriBeautySettingView.h"

#include <numbers>
#include <string>

#include "platform/base/SequenceChecker.h"
#include "platform/ui/Screen.h"
#include "room_panels/ZunoBeautyStep.h"
#include "room_panels/ZunoPanelKit.h"

namespace {

const gfx::Color kSliderTint = gfx::Color::rgb(35, 174, 230);
constexpr double kLabelHeight = 18;

}  // namespace

std::shared_ptr<ZunoHoriBeautySettingView> ZunoHoriBeautySettingView::make(
    std::weak_ptr<ZunoLiveCore> liveCore) {
  auto view = std::make_shared<ZunoHoriBeautySettingView>();
  view->liveCore_ = std::move(liveCore);
  view->createUI();
  return view;
}

double ZunoHoriBeautySettingView::widthPercentage() const {
  return 66.0 / ui::Screen::main().bounds().width();
}

void ZunoHoriBeautySettingView::createUI() {
  const double screenHeight = ui::Screen::main().bounds().height();
  const int step = ZunoBeautyStep::storedStep();
  setBackgroundColor(gfx::Color::blackColor().withAlpha(0.8));

  // The labels keep the 13-point rows' centres, tall enough for a whole line of 13-point text.
  beautyLevelLabel_ = ZunoPanelKit::whiteLabel({0, 18.5, 66, kLabelHeight}, 13,
                                               std::to_string(step), gfx::TextAlignment::Center);
  addSubview(beautyLevelLabel_);

  // The slider is built lying down, screenHeight − 160 long and as thick as the column. It is
  // centred in the column, then turned a quarter turn counter-clockwise so its minimum end is at
  // the bottom.
  beautySlider_ = std::make_shared<ui::Slider>(gfx::Rect{0, 0, screenHeight - 160, 66});
  beautySlider_->setCenter({33, screenHeight / 2});
  beautySlider_->setTransform(gfx::AffineTransform::rotation(-std::numbers::pi / 2));
  beautySlider_->setMaximumValue(ZunoBeautyStep::kMaxStep);
  beautySlider_->setValue(step);
  beautySlider_->setContinuous(false);
  // The panel snaps the value to whole steps: a wheel notch goes one step.
  beautySlider_->setStep(1);
  beautySlider_->setMinimumTrackTintColor(kSliderTint);
  beautySlider_->addTarget(
      this,
      [this](ui::Control& sender, uint32_t) {
        changeBeautyLevel(static_cast<ui::Slider&>(sender));
      },
      ui::ControlEventValueChanged);
  addSubview(beautySlider_);

  // The title sits 55.5 pt above the bottom edge, below the slider's lower end at screenHeight −
  // 80.
  addSubview(ZunoPanelKit::whiteLabel({0, screenHeight - 55.5, 66, kLabelHeight}, 13, "美颜",
                                      gfx::TextAlignment::Center));
}

void ZunoHoriBeautySettingView::changeBeautyLevel(ui::Slider& slider) {
  BASE_DCHECK_MAIN_THREAD();
  // A thumb left at 1.6 snaps to step 2, moves there, and applies and stores level 1.0.
  const int step = ZunoBeautyStep::stepForSliderValue(slider.value());
  slider.setValue(step);
  // lock() yields no core once the broadcast is gone, and apply then only stores the step.
  ZunoBeautyStep::apply(step, liveCore_.lock());
  beautyLevelLabel_->setText(std::to_string(step));
}
