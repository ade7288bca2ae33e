#include "platform/ui/Toolbar.h"

#include <algorithm>

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/NavigationBar.h"

namespace ui {

namespace {
// Before the first item and after each.
constexpr double kItemSpacing = 8;
}  // namespace

Toolbar::Toolbar(const gfx::Rect& frame) : View(frame) {}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  (void)animated;
  for (auto& v : views_)
    v->removeFromSuperview();
  views_.clear();
  items_ = std::move(items);
  for (auto& item : items_) {
    auto v = NavigationBar::viewForItem(item, tintColor());
    views_.push_back(v);
    addSubview(v);
  }
  setNeedsLayout();
}

void Toolbar::setBarTintColor(std::optional<gfx::Color> color) {
  BASE_DCHECK_MAIN_THREAD();
  barTint_ = color;
  setNeedsDisplay();
}

gfx::Size Toolbar::sizeThatFits(gfx::Size size) const {
  BASE_DCHECK_MAIN_THREAD();
  return {size.width > 0 ? size.width : bounds().width(), kHeight};
}

void Toolbar::layoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  View::layoutSubviews();
  const gfx::Rect b = bounds();
  double fixed = kItemSpacing;  // each item adds its width and the gap after it
  int flexible = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->systemItem() == BarButtonSystemItem::FlexibleSpace)
      ++flexible;
    else
      fixed += views_[i]->frame().width() + kItemSpacing;
  }
  const double share = flexible ? std::max(0.0, b.width() - fixed) / flexible : 0;
  double x = kItemSpacing;
  for (size_t i = 0; i < items_.size(); ++i) {
    auto& v = views_[i];
    if (items_[i]->systemItem() == BarButtonSystemItem::FlexibleSpace) {
      x += share;
      continue;
    }
    const gfx::Size s = v->frame().size;
    v->setFrame({x, b.midY() - s.height / 2, s.width, s.height});
    x += s.width + kItemSpacing;
  }
}

void Toolbar::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  if (!backgroundColor()) {
    canvas.setFillColor(barTint_.value_or(gfx::Color::fromWhite(0.97, 0.94)));
    canvas.fillRect(b);
  }
  // The hairline lies just above the bar, outside its bounds: a bar that clips to its bounds
  // (a rounded box made of a toolbar) shows none.
  canvas.setFillColor(gfx::Color::fromWhite(0, 0.3));
  canvas.fillRect({b.x(), b.minY() - 0.5, b.width(), 0.5});
}

}  // namespace ui
