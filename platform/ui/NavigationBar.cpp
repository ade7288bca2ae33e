/*
 * Lays out and draws a navigation bar for a list of NavigationItem pointers. Setters that change
 * what is shown call reload, which removes every item view and rebuilds them from topItem(). It
 * adds left and right views made by viewForItem, a back button when an item lies below and nothing
 * else takes the left side, and either the item's title view or the shared title label.
 * layoutSubviews places these in the lowest kHeight points: left views from the left margin, right
 * views from the right margin, and the title in the room between them. draw fills the background
 * and a hairline.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Canvas.h"

namespace ui {

namespace {
constexpr double kSideMargin = 8;
constexpr double kItemSpacing = 8;
}  // namespace

NavigationBar::NavigationBar()
    : View(gfx::Rect{0, 0, 375, kHeight}),
      titleFont_(gfx::Font::boldSystemFont(17)),
      titleLabel_(std::make_shared<Label>()),
      backButton_(std::make_shared<Button>(ButtonType::System)) {
  titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
  titleLabel_->setFont(titleFont_);
  backButton_->setTitle("返回");
  backButton_->titleLabel()->setFont(gfx::Font::systemFont(17));
}

void NavigationBar::setItems(std::vector<NavigationItem*> items) {
  BASE_DCHECK_MAIN_THREAD();
  items_ = std::move(items);
  reload();
}

void NavigationBar::setBarTintColor(std::optional<gfx::Color> color) {
  BASE_DCHECK_MAIN_THREAD();
  barTint_ = color;
  setNeedsDisplay();
}

void NavigationBar::setTitleColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  titleColor_ = color;
  titleLabel_->setTextColor(color);
}

void NavigationBar::setTitleFont(gfx::FontPtr font) {
  BASE_DCHECK_MAIN_THREAD();
  titleFont_ = font ? font : gfx::Font::boldSystemFont(17);
  titleLabel_->setFont(titleFont_);
  setNeedsLayout();
}

void NavigationBar::setBackIndicatorImage(gfx::ImagePtr image) {
  BASE_DCHECK_MAIN_THREAD();
  backImage_ = std::move(image);
  reload();
}

std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item,
                                                 gfx::Color tint) {
  BASE_DCHECK_MAIN_THREAD();
  if (item->customView())
    return item->customView();
  auto button = std::make_shared<Button>(ButtonType::System);
  // A system item becomes a blank, non-interactive button of the item's width and height 1,
  // holding space without a title or image.
  if (item->systemItem() != BarButtonSystemItem::None) {
    button->setUserInteractionEnabled(false);
    button->setFrame({0, 0, item->width(), 1});
    return button;
  }
  // The item's own tint wins over the bar's tint passed in.
  button->setTintColor(item->tintColor().value_or(tint));
  if (item->image())
    button->setImage(item->image());
  if (!item->title().empty())
    button->setTitle(item->title());
  button->titleLabel()->setFont(item->style() == BarButtonItemStyle::Done
                                    ? gfx::Font::boldSystemFont(17)
                                    : gfx::Font::systemFont(17));
  button->setEnabled(item->isEnabled());
  button->setTag(item->tag());
  button->addAction(base::bindWeak(item, [](BarButtonItem& i, Control&, uint32_t) { i.trigger(); }),
                    ControlEventTouchUpInside);
  button->sizeToFit();
  return button;
}

void NavigationBar::reload() {
  BASE_DCHECK_MAIN_THREAD();
  for (auto& v : leftViews_)
    v->removeFromSuperview();
  for (auto& v : rightViews_)
    v->removeFromSuperview();
  leftViews_.clear();
  rightViews_.clear();
  if (titleView_)
    titleView_->removeFromSuperview();
  titleView_.reset();
  backButton_->removeFromSuperview();
  titleLabel_->removeFromSuperview();
  NavigationItem* top = topItem();
  if (!top)
    return;
  const gfx::Color tint = tintColor();
  for (auto& item : top->leftBarButtonItems()) {
    auto v = viewForItem(item, tint);
    leftViews_.push_back(v);
    addSubview(v);
  }
  for (auto& item : top->rightBarButtonItems()) {
    auto v = viewForItem(item, tint);
    rightViews_.push_back(v);
    addSubview(v);
  }
  // The back button shows only when no left items exist, an item lies below, and the top item does
  // not hide it. Its title comes from the lower item's backBarButtonItem, else the default title.
  if (leftViews_.empty() && backItem() && !top->hidesBackButton()) {
    NavigationItem* below = backItem();
    std::string title = "返回";
    if (below->backBarButtonItem())
      title = below->backBarButtonItem()->title();
    backButton_->setTitle(title);
    backButton_->setImage(backImage_);
    backButton_->setTintColor(tint);
    // The back button is reused across reloads; dropping its earlier target first keeps a reload
    // from adding a second action, so one tap runs backAction_ once.
    backButton_->removeTarget(this);
    // A weak reference, so the closure stored on the button the bar owns does not keep the bar
    // alive in a cycle.
    std::weak_ptr<View> weak = weak_from_this();
    backButton_->addTarget(
        this,
        [weak](Control&, uint32_t) {
          auto self = std::static_pointer_cast<NavigationBar>(weak.lock());
          if (self && self->backAction_)
            self->backAction_();
        },
        ControlEventTouchUpInside);
    backButton_->sizeToFit();
    addSubview(backButton_);
  }
  if (top->titleView()) {
    titleView_ = top->titleView();
    addSubview(titleView_);
  } else {
    titleLabel_->setText(top->title());
    titleLabel_->setTextColor(titleColor_);
    addSubview(titleLabel_);
  }
  setNeedsLayout();
  setNeedsDisplay();
}

void NavigationBar::layoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  View::layoutSubviews();
  const gfx::Rect b = bounds();
  // Items sit in the lowest 44 points (a taller bar has the status bar above).
  const double top = b.maxY() - kHeight;
  double left = kSideMargin;
  auto place = [&](const std::shared_ptr<View>& v, double x) {
    const gfx::Size s = v->frame().size;
    v->setFrame({x, top + (kHeight - s.height) / 2, s.width, s.height});
  };
  if (backButton_->superview()) {
    place(backButton_, left);
    left += backButton_->frame().width() + kItemSpacing;
  }
  for (auto& v : leftViews_) {
    place(v, left);
    left += v->frame().width() + kItemSpacing;
  }
  double right = b.width() - kSideMargin;
  for (auto& v : rightViews_) {
    // Right views run leftwards from the right margin, so the first right item sits outermost.
    right -= v->frame().width();
    place(v, right);
    right -= kItemSpacing;
  }
  // The title is centred on the bar when it fits between the sides, else between them.
  const double room = std::max(0.0, right - left);
  if (titleView_) {
    gfx::Size s = titleView_->frame().size;
    s.width = std::min(s.width, room);
    // On a 375-point bar with left 120 and right 300, room is 180 and a 200-point title shrinks to
    // 180. Centred x would be 97.5, but the clamp to [120, 120] moves it to 120.
    double x = std::clamp(b.width() / 2 - s.width / 2, left, std::max(left, right - s.width));
    titleView_->setFrame({x, top + (kHeight - s.height) / 2, s.width, s.height});
  } else {
    gfx::Size s = titleLabel_->sizeThatFits({0, 0});
    s.width = std::min(s.width, room);
    double x = std::clamp(b.width() / 2 - s.width / 2, left, std::max(left, right - s.width));
    // The label gets the full kHeight and only its width from measuring, unlike titleView_, which
    // keeps its own height and is centred within kHeight.
    titleLabel_->setFrame({x, top, s.width, kHeight});
  }
}

void NavigationBar::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  // A background colour set on the view replaces this fill; the hairline is drawn either way.
  if (!backgroundColor()) {
    gfx::Color fill = barTint_.value_or(gfx::Color::fromWhite(0.97));
    // With the default fill of white 0.97 at full alpha, translucency leaves alpha 0.94.
    if (translucent_)
      fill = fill.withAlpha(fill.alpha() * 0.94);
    canvas.setFillColor(fill);
    canvas.fillRect(b);
  }
  // The hairline under the bar.
  canvas.setFillColor(gfx::Color::fromWhite(0, 0.3));
  canvas.fillRect({b.x(), b.maxY() - 0.5, b.width(), 0.5});
}

}  // namespace ui
