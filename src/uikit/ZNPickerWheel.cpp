/*
 * A one-column picker whose own state is the selected row and an in-progress drag. Row count and
 * titles are read from the callbacks on each query, so reloadAllComponents only re-clamps the
 * selection and redraws. draw lays rows out at kRowHeight steps around the centre band. Touch
 * drags and the mouse wheel both go through selectRow and then call didSelectRow only when the row
 * actually changed; selectRow itself never calls it.
 */
#include "uikit/ZNPickerWheel.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Touch.h"

ZNPickerWheel::ZNPickerWheel(const gfx::Rect& frame) : ui::View(frame) {}

int64_t ZNPickerWheel::rowCount() const {
  // A missing callback or a negative count both give zero rows.
  return numberOfRows ? std::max<int64_t>(0, numberOfRows()) : 0;
}

void ZNPickerWheel::selectRow(int64_t row, bool animated) {
  (void)animated;
  const int64_t n = rowCount();
  // With no rows the selection pins to 0; with 10 rows, row 12 becomes 9 and row -3 becomes 0.
  selected_ = n == 0 ? 0 : std::clamp<int64_t>(row, 0, n - 1);
  setNeedsDisplay();
}

void ZNPickerWheel::reloadAllComponents() {
  // Keeps the selection when it is still in range for the new count; otherwise it moves to the
  // nearest end.
  selectRow(selected_, false);
}

void ZNPickerWheel::draw(gfx::Canvas& canvas) {
  const gfx::Rect b = bounds();
  const double mid = b.height() / 2;
  canvas.save();
  canvas.setStrokeColor(gfx::Color::fromWhite(0.8));
  canvas.setLineWidth(0.5);
  canvas.strokeLine({0, mid - kRowHeight / 2}, {b.width(), mid - kRowHeight / 2});
  canvas.strokeLine({0, mid + kRowHeight / 2}, {b.width(), mid + kRowHeight / 2});
  const int64_t n = rowCount();
  const auto font = gfx::Font::systemFont(20);
  // Rows drawn on each side: enough to fill half the height plus one spare. Height 200 gives mid
  // 100, ceil(100 / 36) = 3, plus 1 = 4.
  const int64_t reach = static_cast<int64_t>(std::ceil(mid / kRowHeight)) + 1;
  for (int64_t row = selected_ - reach; row <= selected_ + reach; ++row) {
    // Rows outside the wheel's range leave their slots empty, so the first and last rows can still
    // sit in the centre band.
    if (row < 0 || row >= n || !titleForRow)
      continue;
    const double offset = static_cast<double>(row - selected_) * kRowHeight;
    // Opacity falls with distance but never below 0.2. One row away with mid 100: 1 - 36/136 ≈
    // 0.74, times 0.6 gives alpha ≈ 0.44. The selected row is drawn fully opaque.
    const double fade = std::max(0.2, 1.0 - std::abs(offset) / (mid + kRowHeight));
    gfx::TextLayout layout(titleForRow(row), font,
                           gfx::Color::blackColor().withAlpha(row == selected_ ? 1.0 : fade * 0.6));
    layout.setAlignment(gfx::TextAlignment::Center);
    layout.setMaxLines(1);
    layout.setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    const double textHeight = layout.size().height;
    layout.drawInRect(canvas, {0, mid + offset - textHeight / 2, b.width(), textHeight});
  }
  canvas.restore();
}

void ZNPickerWheel::touchesBegan(const ui::Touches& touches, const ui::Event& event) {
  if (!touches.empty()) {
    // Start point and row are kept so each move is measured from the drag's start rather than
    // added up. Resetting the notch accumulator drops any wheel remainder left from before the
    // touch.
    dragStartY_ = touches.front()->locationInView(this).y;
    dragStartRow_ = selected_;
    wheelNotches_.reset();
  }
  ui::View::touchesBegan(touches, event);
}

void ZNPickerWheel::touchesMoved(const ui::Touches& touches, const ui::Event& event) {
  if (dragStartY_ && !touches.empty()) {
    const double dy = touches.front()->locationInView(this).y - *dragStartY_;
    // Dragging up turns to later rows. dy = -50 gives 50 / 36 ≈ 1.39, which rounds to 1, so the
    // selection becomes the start row + 1.
    const int64_t steps = static_cast<int64_t>(std::lround(-dy / kRowHeight));
    const int64_t before = selected_;
    selectRow(dragStartRow_ + steps, false);
    if (selected_ != before && didSelectRow)
      didSelectRow(selected_);
  }
  ui::View::touchesMoved(touches, event);
}

void ZNPickerWheel::touchesEnded(const ui::Touches& touches, const ui::Event& event) {
  // Clearing the start point ends the drag; later moves do nothing until the next touchesBegan.
  dragStartY_.reset();
  ui::View::touchesEnded(touches, event);
}

bool ZNPickerWheel::scrollWheel(gfx::Point /*point*/, double delta) {
  // With no rows or a non-finite delta the event is not consumed.
  if (rowCount() == 0 || !std::isfinite(delta))
    return false;
  // A finger on the wheel holds it.
  if (dragStartY_)
    return true;
  const int64_t before = selected_;
  // The notch count is subtracted, so a positive count moves toward row 0; the result is clamped
  // like any other selection.
  selectRow(selected_ - wheelNotches_.take(delta), false);
  if (selected_ != before && didSelectRow)
    didSelectRow(selected_);
  return true;
}
