/*
 * Builds the portrait room's bottom beauty strip. make() stores the weak core and runs createUI(),
 * which places a level label, a stepped slider and a title label, starting the label and the
 * slider at the stored step. When the slider reports a change, changeBeautyLevel() snaps the
 * value, applies the step and updates the label. The view is its own tap delegate, so its empty
 * tap recognizer takes taps on the strip but leaves touches on the slider alone.
 */
#include "room_panels/ZunoVertBeautySettingView.h"

#include <string>

#include "platform/base/SequenceChecker.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "room_panels/ZunoBeautyStep.h"
#include "room_panels/ZunoPanelKit.h"

namespace {

const gfx::Color kSliderTint = gfx::Color::rgb(35, 174, 230);

}  // namespace

std::shared_ptr<ZunoVertBeautySettingView> ZunoVertBeautySettingView::make(
    std::weak_ptr<ZunoLiveCore> liveCore) {
  // make_shared has to come before createUI(), because createUI() calls shared_from_this() to set
  // the tap delegate.
  auto view = std::make_shared<ZunoVertBeautySettingView>();
  view->liveCore_ = std::move(liveCore);
  view->createUI();
  return view;
}

double ZunoVertBeautySettingView::heightPercentage() const {
  // A fixed 60-pt height as a share of the screen: on an 800-pt-tall screen it is 60 / 800 =
  // 0.075.
  return 60.0 / ui::Screen::main().bounds().height();
}

void ZunoVertBeautySettingView::createUI() {
  const double screenWidth = ui::Screen::main().bounds().width();
  const int step = ZunoBeautyStep::storedStep();
  setBackgroundColor(gfx::Color::blackColor().withAlpha(0.8));

  // The action does nothing; the recognizer exists only to claim taps that land on the strip.
  auto tap = std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer&) {});
  tap->setDelegate(std::static_pointer_cast<ZunoVertBeautySettingView>(shared_from_this()));
  addGestureRecognizer(tap);

  beautyLevelLabel_ = ZunoPanelKit::whiteLabel({27, 0, 30, 60}, 13, std::to_string(step),
                                               gfx::TextAlignment::Center);
  addSubview(beautyLevelLabel_);

  beautySlider_ = std::make_shared<ui::Slider>(gfx::Rect{0, 0, screenWidth - 160, 60});
  beautySlider_->setCenter({screenWidth / 2, 30});
  beautySlider_->setMinimumValue(0);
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

  addSubview(ZunoPanelKit::whiteLabel({screenWidth - 54, 0, 30, 60}, 13, "美颜",
                                      gfx::TextAlignment::Center));
}

void ZunoVertBeautySettingView::changeBeautyLevel(ui::Slider& slider) {
  BASE_DCHECK_MAIN_THREAD();
  // The value is snapped to a whole step and written back, so the thumb rests on the step that was
  // applied.
  const int step = ZunoBeautyStep::stepForSliderValue(slider.value());
  slider.setValue(step);
  ZunoBeautyStep::apply(step, liveCore_.lock());
  beautyLevelLabel_->setText(std::to_string(step));
}

bool ZunoVertBeautySettingView::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                                    const ui::Touch& touch) {
  auto view = touch.view();
  // A touch on the slider is left to the slider; a touch with no view is taken.
  return !view || view->className() != "Slider";
}
