/*
 * Runs a dimmed panel with a wheel along its bottom edge through a show, pick and confirm cycle.
 * Show slides the wheel up, and the wheel's callbacks read the stored rows and record the row it
 * is turned to. A tap or escape reports that row through the stored block and slides the wheel
 * away. Every callback is bound through a weak reference, so the panel, its wheel and its gesture
 * do not keep each other alive.
 */
#include "uikit/ZunoPickerView.h"

#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

std::shared_ptr<ZunoPickerView> ZunoPickerView::make(const gfx::Rect& frame) {
  // Setup runs after construction because it needs shared_from_this, which works only once a
  // shared pointer owns the view.
  auto picker = std::make_shared<ZunoPickerView>(frame);
  picker->setup();
  return picker;
}

ZunoPickerView::ZunoPickerView(const gfx::Rect& frame) : ui::View(frame) {}

void ZunoPickerView::setup() {
  setBackgroundColor(gfx::Color::clearColor());
  std::weak_ptr<ZunoPickerView> weak = std::static_pointer_cast<ZunoPickerView>(shared_from_this());
  addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      base::bindWeak(weak, [](ZunoPickerView& self, auto&) { self.didSelect(); })));
  // Escape does what a tap beside the wheel does: the row it was turned to is chosen.
  setCancel(base::bindWeak(weak, [](ZunoPickerView& self) { self.didSelect(); }));
  bgView_ = std::make_shared<ui::View>(bounds());
  bgView_->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.2));
  addSubview(bgView_);
  const double screenWidth = ui::Screen::main().bounds().width();
  // The wheel takes the screen's width, not the view's, and starts 240 points above the bottom of
  // the view's bounds.
  pickerView_ = std::make_shared<ZNPickerWheel>(
      gfx::Rect(0, bounds().height() - kWheelHeight, screenWidth, kWheelHeight));
  pickerView_->setBackgroundColor(gfx::Color::whiteColor());
  // A released panel answers zero rows and empty titles instead of reaching for its data.
  pickerView_->numberOfRows = [weak] {
    auto self = weak.lock();
    return self ? self->numberOfRowsInComponent(0) : 0;
  };
  pickerView_->titleForRow = [weak](int64_t row) {
    auto self = weak.lock();
    return self ? self->titleForRow(row, 0) : std::string();
  };
  pickerView_->didSelectRow = base::bindWeak(
      weak, [](ZunoPickerView& self, int64_t row) { self.didSelectRowInComponent(row, 0); });
  addSubview(pickerView_);
}

void ZunoPickerView::layoutSubviews() {
  ui::View::layoutSubviews();
  bgView_->setFrame(bounds());
}

int64_t ZunoPickerView::numberOfRowsInComponent(int64_t) const {
  return static_cast<int64_t>(data_.size());
}

std::string ZunoPickerView::titleForRow(int64_t row, int64_t) const {
  if (row < 0 || row >= static_cast<int64_t>(data_.size()))
    return {};
  return data_[static_cast<size_t>(row)];
}

void ZunoPickerView::didSelectRowInComponent(int64_t row, int64_t) {
  // Only records the row; nothing is reported until the tap or escape.
  selectRow_ = row;
}

void ZunoPickerView::setDataArray(std::vector<std::string> data, Action action) {
  // selectRow_ is kept across new data, so didSelect checks it against the new list before
  // reporting.
  data_ = std::move(data);
  if (action)
    action_ = std::move(action);
  pickerView_->reloadAllComponents();
}

void ZunoPickerView::setSelectRow(int64_t row) {
  if (row < 0 || row >= static_cast<int64_t>(data_.size()))
    return;
  selectRow_ = row;
  pickerView_->selectRow(row, true);
}

void ZunoPickerView::show() {
  // Taps stay off until the slide ends, so a tap cannot confirm and hide while the wheel is still
  // moving in.
  setUserInteractionEnabled(false);
  setHidden(false);
  const double screenWidth = ui::Screen::main().bounds().width();
  const double h = bounds().height();
  // The wheel restarts just below the bottom edge (y equals the view's height), so each show
  // slides it in from out of view.
  pickerView_->setFrame({0, h, screenWidth, kWheelHeight});
  auto wheel = pickerView_;
  std::weak_ptr<ZunoPickerView> weak = std::static_pointer_cast<ZunoPickerView>(shared_from_this());
  ui::View::animate(
      kAnimationDuration,
      [wheel, h, screenWidth] {
        wheel->setFrame({0, h - kWheelHeight, screenWidth, kWheelHeight});
      },
      base::bindWeak(weak,
                     [](ZunoPickerView& self, bool) { self.setUserInteractionEnabled(true); }));
}

void ZunoPickerView::didSelect() {
  if (action_ && selectRow_ >= 0 && selectRow_ < static_cast<int64_t>(data_.size()))
    action_(data_[static_cast<size_t>(selectRow_)], selectRow_);
  hidden();
}

void ZunoPickerView::hidden() {
  const double screenWidth = ui::Screen::main().bounds().width();
  const double h = bounds().height();
  auto wheel = pickerView_;
  std::weak_ptr<ZunoPickerView> weak = std::static_pointer_cast<ZunoPickerView>(shared_from_this());
  ui::View::animate(
      kAnimationDuration,
      [wheel, h, screenWidth] {
        wheel->setFrame({0, h, screenWidth, kWheelHeight});
      },
      base::bindWeak(weak, [](ZunoPickerView& self, bool) { self.setHidden(true); }));
}
