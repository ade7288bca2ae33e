/*
 * Keeps one selected row per component in selected_ and reconciles it with the data source
 * whenever it is read or drawn, so a selection is never past its component's rows. Column widths,
 * row heights and titles are asked of the delegate each time they are needed, so drawing, hit
 * testing and touch handling work from current data and cache nothing. Drags, taps and wheel
 * notches become whole-row moves through selectRow. Only these hand-made changes reach the
 * delegate, through choseByHand, which also marks the picker as holding user input; a plain
 * selectRow call only redraws.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/TextLayout.h"

namespace ui {

PickerView::PickerView(const gfx::Rect& frame) : View(frame) {
  // An empty frame gets the same 320 x 216 that sizeThatFits reports for a width of zero.
  if (frame.isEmpty())
    setBounds({0, 0, 320, 216});
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> source) {
  BASE_DCHECK_MAIN_THREAD();
  dataSource_ = std::move(source);
  // Reloading at once resizes and clamps selected_ against the new source, so no selection from
  // the old source outlives its rows.
  reloadAllComponents();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
  BASE_DCHECK_MAIN_THREAD();
  delegate_ = std::move(delegate);
  setNeedsDisplay();
}

int64_t PickerView::numberOfComponents() {
  BASE_DCHECK_MAIN_THREAD();
  auto ds = dataSource();
  // A negative count from the source counts as zero, and a source that is gone (the weak pointer
  // expired) means no components.
  return ds ? std::max<int64_t>(0, ds->numberOfComponents(*this)) : 0;
}

int64_t PickerView::numberOfRows(int64_t component) {
  BASE_DCHECK_MAIN_THREAD();
  auto ds = dataSource();
  // numberOfComponents asks the source again here, so each call queries the source twice.
  if (!ds || component < 0 || component >= numberOfComponents())
    return 0;
  return std::max<int64_t>(0, ds->numberOfRows(*this, component));
}

// New components start at row 0 and each selection is pulled into 0...rows-1, or set to -1 when
// the component is empty. For example, row 7 in a component that now has 5 rows drops to 4, and a
// -1 in a component that gains rows becomes 0.
void PickerView::clampSelections() {
  const int64_t n = numberOfComponents();
  selected_.resize(static_cast<size_t>(n), 0);
  for (int64_t c = 0; c < n; ++c) {
    const int64_t rows = numberOfRows(c);
    selected_[c] = rows == 0 ? -1 : std::clamp<int64_t>(selected_[c], 0, rows - 1);
  }
}

int64_t PickerView::selectedRow(int64_t component) {
  BASE_DCHECK_MAIN_THREAD();
  // Clamping first keeps the answer right even when the source changed without a reload.
  clampSelections();
  if (component < 0 || component >= static_cast<int64_t>(selected_.size()))
    return -1;
  return selected_[component];
}

void PickerView::selectRow(int64_t row, int64_t component, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  (void)animated;
  clampSelections();
  if (component < 0 || component >= static_cast<int64_t>(selected_.size()))
    return;
  const int64_t rows = numberOfRows(component);
  // An empty component keeps its -1 and no redraw is asked for.
  if (rows == 0)
    return;
  // Out-of-range rows clamp rather than fail: selectRow(99, c) with 10 rows selects row 9.
  selected_[component] = std::clamp<int64_t>(row, 0, rows - 1);
  setNeedsDisplay();
}

void PickerView::reloadAllComponents() {
  BASE_DCHECK_MAIN_THREAD();
  clampSelections();
  setNeedsDisplay();
}

void PickerView::reloadComponent(int64_t component) {
  BASE_DCHECK_MAIN_THREAD();
  (void)component;
  // Every component is reclamped, not only the one named.
  reloadAllComponents();
}

double PickerView::rowHeight(int64_t component) {
  BASE_DCHECK_MAIN_THREAD();
  auto d = delegate();
  auto h = d ? d->rowHeight(*this, component) : std::nullopt;
  // No delegate, no answer, or a height of zero or less all give kDefaultRowHeight (32).
  return h && *h > 0 ? *h : kDefaultRowHeight;
}

gfx::Rect PickerView::rectForComponent(int64_t component) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  const int64_t n = numberOfComponents();
  if (n == 0 || component < 0 || component >= n)
    return {};
  auto d = delegate();
  std::vector<double> widths(static_cast<size_t>(n), 0);
  double fixed = 0;
  int64_t open = 0;
  // Widths above zero are fixed, and the other components share the rest equally. For example,
  // with bounds 320 wide and widths 100, none and none: fixed is 100, open is 2 and share is 110,
  // so component 2 starts at minX + 210 and is 110 wide.
  for (int64_t c = 0; c < n; ++c) {
    auto w = d ? d->widthForComponent(*this, c) : std::nullopt;
    if (w && *w > 0) {
      widths[c] = *w;
      fixed += *w;
    } else {
      ++open;
    }
  }
  // When fixed widths already use the whole width, open columns get zero width.
  const double share = open ? std::max(0.0, b.width() - fixed) / open : 0;
  // When every width is fixed, the columns are centred: two of 100 in 320 start at minX + 60. When
  // they are wider than the bounds, they start at minX.
  double x = b.minX() + (open ? 0 : std::max(0.0, (b.width() - fixed) / 2));
  for (int64_t c = 0; c < component; ++c)
    x += widths[c] > 0 ? widths[c] : share;
  return {x, b.minY(), widths[component] > 0 ? widths[component] : share, b.height()};
}

gfx::Size PickerView::sizeThatFits(gfx::Size size) const {
  BASE_DCHECK_MAIN_THREAD();
  return {size.width > 0 ? size.width : 320, 216};
}

int64_t PickerView::componentAt(gfx::Point p) {
  // Answers -1 for a point outside every column, such as the margin left by centred fixed widths.
  for (int64_t c = 0, n = numberOfComponents(); c < n; ++c) {
    if (rectForComponent(c).contains(p))
      return c;
  }
  return -1;
}

void PickerView::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  auto d = delegate();
  clampSelections();
  const double mid = b.midY();
  for (int64_t c = 0, n = numberOfComponents(); c < n; ++c) {
    const gfx::Rect col = rectForComponent(c);
    const double h = rowHeight(c);
    const int64_t rows = numberOfRows(c);
    canvas.save();
    canvas.clipToRect(col);
    for (int64_t r = 0; r < rows; ++r) {
      // Row r sits (r - selected) row heights from the band, which is centred on midY. With h 32,
      // midY 108 and row 2 selected, row 2 has its top at 92 and row 3 at 124.
      const double y = mid - h / 2 + (r - selected_[c]) * h;
      // Rows wholly outside the bounds are skipped, but every row is still visited.
      if (y + h < b.minY() || y > b.maxY())
        continue;
      auto title = d ? d->titleForRow(*this, r, c) : std::nullopt;
      // A row with no title leaves an empty slot.
      if (!title)
        continue;
      const bool current = r == selected_[c];
      // The selected row is drawn larger and in black, the others smaller and in grey.
      gfx::TextLayout layout(*title, gfx::Font::systemFont(current ? 21 : 18),
                             current ? gfx::Color::blackColor() : gfx::Color::fromWhite(0.6));
      layout.setMaxSize({col.width() - 8, 0});
      layout.setMaxLines(1);
      layout.setLineBreakMode(gfx::LineBreakMode::TruncateTail);
      layout.setAlignment(gfx::TextAlignment::Center);
      const double th = layout.size().height;
      // Inset 4 points on each side and centred vertically in the row's slot.
      layout.drawInRect(canvas, {col.minX() + 4, y + (h - th) / 2, col.width() - 8, th});
    }
    canvas.restore();
    // The selection band.
    canvas.setFillColor(gfx::Color::fromWhite(0.8));
    // The two half-point lines mark the band's top and bottom. They are drawn after restore, so
    // the column clip no longer applies.
    canvas.fillRect({col.minX(), mid - h / 2, col.width(), 0.5});
    canvas.fillRect({col.minX(), mid + h / 2, col.width(), 0.5});
  }
}

void PickerView::touchesBegan(const Touches& touches, const Event&) {
  BASE_DCHECK_MAIN_THREAD();
  if (touches.empty())
    return;
  const gfx::Point p = touches.front()->locationInView(this);
  // A touch outside every column sets dragComponent_ to -1, which makes the move and end handlers
  // ignore it.
  dragComponent_ = componentAt(p);
  dragStartRow_ = selectedRow(dragComponent_);
  dragStartY_ = p.y;
  dragged_ = false;
  // A new touch drops any partly turned wheel notch.
  wheelNotches_.reset();
}

void PickerView::touchesMoved(const Touches& touches, const Event&) {
  BASE_DCHECK_MAIN_THREAD();
  if (dragComponent_ < 0 || touches.empty())
    return;
  const double dy = touches.front()->locationInView(this).y - dragStartY_;
  // Up to 4 points of travel still counts as a tap. Once dragged_ is set, every move counts, even
  // one back near the start.
  if (std::abs(dy) < 4 && !dragged_)
    return;
  // The row moves from the one held at touch-down, rounded to whole rows. With h 32, dy -50 gives
  // -1.56, which lround makes -2, so dragStartRow_ + 2 is selected. The delegate hears nothing
  // until the touch ends.
  dragged_ = true;
  // Dragging up brings later rows into the band.
  selectRow(dragStartRow_ - static_cast<int64_t>(std::lround(dy / rowHeight(dragComponent_))),
            dragComponent_);
}

void PickerView::touchesEnded(const Touches& touches, const Event&) {
  BASE_DCHECK_MAIN_THREAD();
  if (dragComponent_ < 0 || touches.empty())
    return;
  const int64_t component = dragComponent_;
  // Cleared before the delegate is told, so during that callback the wheel is no longer held by
  // this touch.
  dragComponent_ = -1;
  if (!dragged_) {
    // A tap above or below the band steps towards it.
    const double y = touches.front()->locationInView(this).y;
    // selectRow clamps, so a tap above row 0 stays on row 0.
    const double h = rowHeight(component);
    const double mid = bounds().midY();
    if (y < mid - h / 2)
      selectRow(selected_[component] - 1, component);
    else if (y > mid + h / 2)
      selectRow(selected_[component] + 1, component);
  }
  const int64_t row = selectedRow(component);
  // A drag that ends on its starting row reports nothing, and row >= 0 leaves out empty
  // components.
  if (row != dragStartRow_ && row >= 0)
    choseByHand(row, component);
}

bool PickerView::scrollWheel(gfx::Point point, double delta) {
  BASE_DCHECK_MAIN_THREAD();
  // The wheel turns the column under the pointer; between columns, a lone column all the same.
  int64_t component = componentAt(point);
  // A single column takes the wheel even when the pointer is between columns.
  if (component < 0 && numberOfComponents() == 1)
    component = 0;
  // Answers false, meaning not handled, for no column, an empty column or a non-finite delta.
  if (component < 0 || numberOfRows(component) == 0 || !std::isfinite(delta))
    return false;
  // A finger on the wheel holds it.
  if (dragComponent_ >= 0)
    return true;
  // Moving the pointer to another column drops the notches gathered over the previous one.
  if (component != wheelComponent_) {
    wheelNotches_.reset();
    wheelComponent_ = component;
  }
  const int64_t before = selectedRow(component);
  // A turn away from the user brings the rows above into the band, as a list shows what is above.
  selectRow(before - wheelNotches_.take(delta), component);
  // selectRow clamps, so the row is read back and the delegate is told only of a real change.
  const int64_t row = selectedRow(component);
  if (row != before)
    choseByHand(row, component);
  return true;
}

void PickerView::choseByHand(int64_t row, int64_t component) {
  pickedByHand_ = true;
  // Holds a strong reference while the delegate runs, so a callback that lets go of the picker
  // cannot destroy it mid-call.
  auto keep = shared_from_this();
  if (auto d = delegate())
    d->didSelectRow(*this, row, component);
}

void PickerView::touchesCancelled(const Touches&, const Event&) {
  BASE_DCHECK_MAIN_THREAD();
  // A cancelled touch puts back the row from touch-down without telling the delegate.
  if (dragComponent_ >= 0)
    selectRow(dragStartRow_, dragComponent_);
  dragComponent_ = -1;
}

}  // namespace ui
