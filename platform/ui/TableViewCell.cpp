/*
 * A table row view that builds its content view, labels and image on first request and places them
 * by the cell's style beside an accessory on the right. It also draws the selection fill, the
 * built-in accessory and a bottom separator itself. The selected and highlighted flags tint the
 * text label, show or hide the selected background view and choose the drawn fill, so both setters
 * update the label and request layout and display. Labels and image live in the content view,
 * while background views and a custom accessory view are direct subviews of the cell.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Constraint.h"

namespace ui {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(gfx::Rect{0, 0, 320, kDefaultHeight}),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(gfx::Color::whiteColor());
}

std::shared_ptr<TableViewCellContentView> TableViewCell::contentView() {
  BASE_DCHECK_MAIN_THREAD();
  if (!contentView_) {
    // Starts at the cell's bounds; layoutSubviews later narrows it to leave room for the
    // accessory.
    contentView_ = std::make_shared<TableViewCellContentView>(bounds());
    addSubview(contentView_);
  }
  return contentView_;
}

std::shared_ptr<Label> TableViewCell::textLabel() {
  BASE_DCHECK_MAIN_THREAD();
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(gfx::Font::systemFont(style_ == TableViewCellStyle::Subtitle ? 17 : 17));
    // A label made while the cell is already selected or highlighted shows that state at once.
    textLabel_->setHighlighted(selected_ || highlighted_);
    contentView()->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  BASE_DCHECK_MAIN_THREAD();
  // Default-style cells never get a detail label, so this returns null for them and callers must
  // check.
  if (!detailTextLabel_ && style_ != TableViewCellStyle::Default) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setFont(
        gfx::Font::systemFont(style_ == TableViewCellStyle::Subtitle ? 12 : 17));
    detailTextLabel_->setTextColor(gfx::Color::fromWhite(0.56));
    // Value1 pushes the detail text to the right of its frame, which layoutSubviews stretches to
    // the content's right margin.
    if (style_ == TableViewCellStyle::Value1)
      detailTextLabel_->setTextAlignment(gfx::TextAlignment::Right);
    contentView()->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
  BASE_DCHECK_MAIN_THREAD();
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    contentView()->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  BASE_DCHECK_MAIN_THREAD();
  accessory_ = type;
  setNeedsLayout();
  setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  BASE_DCHECK_MAIN_THREAD();
  // Passing null just removes the current view.
  if (accessoryView_)
    accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_)
    addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  (void)animated;
  // The table says so at each layout of its rows: only a change is drawn again.
  if (selected == selected_)
    return;
  selected_ = selected;
  if (textLabel_)
    textLabel_->setHighlighted(selected || highlighted_);
  setNeedsLayout();
  setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  (void)animated;
  if (highlighted == highlighted_)
    return;
  highlighted_ = highlighted;
  if (textLabel_)
    textLabel_->setHighlighted(selected_ || highlighted);
  setNeedsLayout();
  setNeedsDisplay();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  BASE_DCHECK_MAIN_THREAD();
  if (backgroundView_)
    backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_)
    insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  BASE_DCHECK_MAIN_THREAD();
  if (selectedBackgroundView_)
    selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (selectedBackgroundView_)
    insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
  setNeedsLayout();
}

void TableViewCell::setSeparatorInset(const gfx::EdgeInsets& inset) {
  BASE_DCHECK_MAIN_THREAD();
  if (inset == separatorInset_)
    return;
  separatorInset_ = inset;
  setNeedsDisplay();
}

void TableViewCell::setSeparator(TableViewCellSeparatorStyle style, gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  if (style == separatorStyle_ && color == separatorColor_)
    return;
  separatorStyle_ = style;
  separatorColor_ = color;
  setNeedsDisplay();
}

void TableViewCell::prepareForReuse() {
  BASE_DCHECK_MAIN_THREAD();
  setSelected(false);
  setHighlighted(false);
  // Alpha and transform return to their defaults without animating, so a reused cell does not fade
  // or slide in from its previous state; text, image and accessory are not reset here.
  View::performWithoutAnimation([&] {
    setAlpha(1);
    setTransform({});
  });
}

double TableViewCell::accessoryWidth() const {
  // A custom view reserves its own width plus one margin: a 30-wide view reserves 45.
  if (accessoryView_)
    return accessoryView_->frame().width() + kContentMargin;
  switch (accessory_) {
    case TableViewCellAccessoryType::None:
      return 0;
    case TableViewCellAccessoryType::DisclosureIndicator:
    case TableViewCellAccessoryType::Checkmark:
      return 33;
    default:
      // The remaining types, DetailDisclosureButton and DetailButton, need the wider 48.
      return 48;
  }
}

gfx::Size TableViewCell::sizeThatFits(gfx::Size size) const {
  BASE_DCHECK_MAIN_THREAD();
  // A width of 0 or less means measuring at the cell's current width.
  const double width = size.width > 0 ? size.width : bounds().width();
  double height = 0;
  if (contentView_) {
    // Lay out at the width first so that wrapped text knows its width.
    auto probe = const_cast<TableViewCell*>(this);
    // The height stays at least 1 so the bounds are not empty; the cell keeps this width after
    // measuring.
    probe->setBounds({0, 0, width, std::max(bounds().height(), 1.0)});
    probe->layoutIfNeeded();
    for (const auto& sub : contentView_->subviews()) {
      if (sub->isHidden())
        continue;
      std::optional<double> top, bottomGap, fixed;
      // Only active constraints count: a top-to-top pin to the content view, a bottom-to-bottom
      // pin whose negated constant is the bottom gap, and an equal height with no second item as a
      // fixed height.
      for (const auto& c : sub->constraints()) {
        if (!c->isActive())
          continue;
        const bool toContent = c->secondItem() == contentView_;
        if (c->attribute() == LayoutAttribute::Top && toContent &&
            c->secondAttribute() == LayoutAttribute::Top)
          top = c->constant();
        if (c->attribute() == LayoutAttribute::Bottom && toContent &&
            c->secondAttribute() == LayoutAttribute::Bottom)
          bottomGap = -c->constant();
        if (c->attribute() == LayoutAttribute::Height && !c->secondItem() &&
            c->relation() == LayoutRelation::Equal)
          fixed = c->constant();
      }
      // Without a top pin, the subview's current frame bottom is used as it is.
      if (!top) {
        height = std::max(height, sub->frame().maxY());
        continue;
      }
      const double natural =
          fixed ? *fixed
                : sub->sizeThatFits({sub->frame().width(), std::numeric_limits<double>::max()})
                      .height;
      // Example: top 11, a label fitting 20 high and a bottom constant of -11 give 42.
      height = std::max(height, *top + natural + bottomGap.value_or(0));
    }
  }
  const double textHeight =
      (textLabel_ ? textLabel_->sizeThatFits({width - 2 * kContentMargin, 0}).height : 0) +
      (detailTextLabel_ && style_ == TableViewCellStyle::Subtitle
           ? detailTextLabel_->sizeThatFits({width - 2 * kContentMargin, 0}).height
           : 0);
  if (textHeight > 0)
    height = std::max(height, textHeight + 22);
  return {width, height > 0 ? std::ceil(height) : kDefaultHeight};
}

void TableViewCell::layoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  View::layoutSubviews();
  const gfx::Rect b = bounds();
  const double accessory = accessoryWidth();
  auto content = contentView();
  // Example: a 320-wide cell with a disclosure indicator gets a 287-wide content view.
  content->setFrame({0, 0, b.width() - accessory, b.height()});
  if (backgroundView_)
    backgroundView_->setFrame(b);
  if (selectedBackgroundView_) {
    selectedBackgroundView_->setFrame(b);
    selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
  }
  if (accessoryView_) {
    const gfx::Size s = accessoryView_->frame().size;
    accessoryView_->setFrame(
        {b.width() - kContentMargin - s.width, (b.height() - s.height) / 2, s.width, s.height});
  }
  const gfx::Rect c = content->bounds();
  double left = kContentMargin;
  if (imageView_ && imageView_->image()) {
    const gfx::Size s = imageView_->image()->size();
    imageView_->setFrame({kContentMargin, (c.height() - s.height) / 2, s.width, s.height});
    // Text starts one margin after the image: a 40-wide image puts it at 70.
    left = kContentMargin + s.width + kContentMargin;
  }
  const double right = c.width() - kContentMargin;
  const double width = std::max(0.0, right - left);
  // Without a text label nothing further is placed, not even the detail label.
  if (!textLabel_)
    return;
  const gfx::Size text = textLabel_->sizeThatFits({width, 0});
  switch (style_) {
    case TableViewCellStyle::Default:
      textLabel_->setFrame({left, 0, width, c.height()});
      break;
    case TableViewCellStyle::Value1:
    case TableViewCellStyle::Value2: {
      // The text label shrinks to its text, and the detail label takes what is left after a
      // 6-point gap.
      const double textWidth = std::min(text.width, width);
      textLabel_->setFrame({left, 0, textWidth, c.height()});
      if (detailTextLabel_) {
        detailTextLabel_->setFrame(
            {left + textWidth + 6, 0, std::max(0.0, right - left - textWidth - 6), c.height()});
      }
      break;
    }
    case TableViewCellStyle::Subtitle: {
      const double detail =
          detailTextLabel_ ? detailTextLabel_->sizeThatFits({width, 0}).height : 0;
      // Text and detail stack as one block centered vertically.
      const double top = (c.height() - text.height - detail) / 2;
      textLabel_->setFrame({left, top, width, text.height});
      if (detailTextLabel_)
        detailTextLabel_->setFrame({left, top + text.height, width, detail});
      break;
    }
  }
}

void TableViewCell::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  // The plain gray fill appears only when no selected background view takes its place and the
  // selection style is not None.
  if ((selected_ || highlighted_) && !selectedBackgroundView_ &&
      selectionStyle_ != TableViewCellSelectionStyle::None) {
    canvas.setFillColor(gfx::Color::fromWhite(0.85));
    canvas.fillRect(b);
  }
  if (!accessoryView_ && accessory_ != TableViewCellAccessoryType::None) {
    // The glyph is anchored 8 points inside the accessory margin at the vertical middle; a
    // checkmark uses the tint color, every other type a gray chevron.
    const double x = b.maxX() - kContentMargin - 8, y = b.midY();
    canvas.setStrokeColor(accessory_ == TableViewCellAccessoryType::Checkmark
                              ? tintColor()
                              : gfx::Color::fromWhite(0.78));
    canvas.setLineWidth(2);
    gfx::Path p;
    if (accessory_ == TableViewCellAccessoryType::Checkmark) {
      p.moveTo({x - 6, y});
      p.lineTo({x - 2, y + 4});
      p.lineTo({x + 6, y - 5});
    } else {
      p.moveTo({x, y - 6});
      p.lineTo({x + 6, y});
      p.lineTo({x, y + 6});
    }
    canvas.stroke(p);
  }
  if (separatorStyle_ == TableViewCellSeparatorStyle::SingleLine) {
    canvas.setFillColor(separatorColor_);
    // A half-point line at the very bottom, shortened by the left and right insets.
    canvas.fillRect({b.x() + separatorInset_.left, b.maxY() - 0.5,
                     b.width() - separatorInset_.left - separatorInset_.right, 0.5});
  }
}

}  // namespace ui
