/*
 * Implements a button that keeps titles, title colours, images and background images in maps keyed
 * by control-state bits and resolves each through lookup for the current state. Every setter
 * updates its map and calls refresh, which pushes the resolved title, colour, image and image
 * alpha into the owned label and image view and invalidates size, layout and display.
 * layoutSubviews then places image and title in the content rect, and draw paints only the
 * background image. The subviews are added on the first refresh that finds the button owned by a
 * shared_ptr.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"

namespace ui {

Button::Button(ButtonType type) : Button(gfx::Rect{}, type) {}

Button::Button(const gfx::Rect& frame, ButtonType type)
    : Control(frame),
      type_(type),
      titleLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
  titleLabel_->setFont(gfx::Font::systemFont(type == ButtonType::System ? 15 : 18));
  titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
  titleLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
}

std::shared_ptr<Button> Button::make(ButtonType type) {
  return std::make_shared<Button>(type);
}

// The exact state key wins; otherwise Disabled, Selected and Highlighted are tried in that order
// for the bits the state has, then Normal. E.g. Highlighted|Selected with entries only for
// Selected and Normal gives Selected's; nullopt means none of these keys is set.
template <typename T>
std::optional<T> Button::lookup(const std::map<uint32_t, T>& table, uint32_t state) {
  auto it = table.find(state);
  if (it != table.end())
    return it->second;
  // Mixed states fall back to their strongest part, then to normal.
  for (uint32_t part : {ControlStateDisabled, ControlStateSelected, ControlStateHighlighted}) {
    if (state & part) {
      it = table.find(part);
      if (it != table.end())
        return it->second;
    }
  }
  it = table.find(ControlStateNormal);
  if (it != table.end())
    return it->second;
  return std::nullopt;
}

// An empty optional erases the exact state's entry, so that state falls back again.
void Button::setTitle(std::optional<std::string> title, uint32_t state) {
  BASE_DCHECK_MAIN_THREAD();
  if (title)
    titles_[state] = *title;
  else
    titles_.erase(state);
  refresh();
}

std::optional<std::string> Button::title(uint32_t state) const {
  BASE_DCHECK_MAIN_THREAD();
  auto it = titles_.find(state);
  if (it == titles_.end())
    return std::nullopt;
  return it->second;
}

void Button::setAttributedTitle(std::optional<gfx::AttributedString> title, uint32_t state) {
  BASE_DCHECK_MAIN_THREAD();
  if (title)
    attributedTitles_[state] = *title;
  else
    attributedTitles_.erase(state);
  refresh();
}

void Button::setTitleColor(std::optional<gfx::Color> color, uint32_t state) {
  BASE_DCHECK_MAIN_THREAD();
  if (color)
    titleColors_[state] = *color;
  else
    titleColors_.erase(state);
  refresh();
}

std::optional<gfx::Color> Button::titleColor(uint32_t state) const {
  BASE_DCHECK_MAIN_THREAD();
  auto it = titleColors_.find(state);
  if (it == titleColors_.end())
    return std::nullopt;
  return it->second;
}

void Button::setImage(gfx::ImagePtr image, uint32_t state) {
  BASE_DCHECK_MAIN_THREAD();
  if (image)
    images_[state] = std::move(image);
  else
    images_.erase(state);
  refresh();
}

gfx::ImagePtr Button::image(uint32_t state) const {
  BASE_DCHECK_MAIN_THREAD();
  auto it = images_.find(state);
  return it == images_.end() ? nullptr : it->second;
}

void Button::setBackgroundImage(gfx::ImagePtr image, uint32_t state) {
  BASE_DCHECK_MAIN_THREAD();
  if (image)
    backgroundImages_[state] = std::move(image);
  else
    backgroundImages_.erase(state);
  refresh();
}

gfx::ImagePtr Button::backgroundImage(uint32_t state) const {
  BASE_DCHECK_MAIN_THREAD();
  auto it = backgroundImages_.find(state);
  return it == backgroundImages_.end() ? nullptr : it->second;
}

// Each map falls back on its own, so an attributed title for Normal still beats a plain title set
// for exactly the current state.
std::string Button::currentTitle() const {
  BASE_DCHECK_MAIN_THREAD();
  if (auto a = lookup(attributedTitles_, state()))
    return a->string();
  return lookup(titles_, state()).value_or(std::string());
}

// A colour from the map wins; otherwise a System button is grey 0.6 when disabled, its tint at
// alpha 0.2 while highlighted, or else its tint, and a Custom button is white.
gfx::Color Button::currentTitleColor() const {
  BASE_DCHECK_MAIN_THREAD();
  if (auto c = lookup(titleColors_, state()))
    return *c;
  if (type_ == ButtonType::System) {
    gfx::Color tint = tintColor();
    if (!isEnabled())
      return gfx::Color::fromWhite(0.6);
    return isHighlighted() ? tint.withAlpha(0.2) : tint;
  }
  return gfx::Color::whiteColor();
}

gfx::ImagePtr Button::currentImage() const {
  BASE_DCHECK_MAIN_THREAD();
  return lookup(images_, state()).value_or(nullptr);
}

gfx::ImagePtr Button::currentBackgroundImage() const {
  BASE_DCHECK_MAIN_THREAD();
  return lookup(backgroundImages_, state()).value_or(nullptr);
}

void Button::setContentEdgeInsets(const gfx::EdgeInsets& insets) {
  BASE_DCHECK_MAIN_THREAD();
  contentInsets_ = insets;
  setNeedsLayout();
}
void Button::setTitleEdgeInsets(const gfx::EdgeInsets& insets) {
  BASE_DCHECK_MAIN_THREAD();
  titleInsets_ = insets;
  setNeedsLayout();
}
void Button::setImageEdgeInsets(const gfx::EdgeInsets& insets) {
  BASE_DCHECK_MAIN_THREAD();
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::setAdjustsImageWhenDisabled(bool on) {
  BASE_DCHECK_MAIN_THREAD();
  adjustsImageWhenDisabled_ = on;
  refresh();
}

// Checks the exact current state key too: e.g. Disabled|Selected with its own picture is not
// dimmed, while one falling back to Normal's picture is.
bool Button::dimsForDisabled(const std::map<uint32_t, gfx::ImagePtr>& table) const {
  if (!adjustsImageWhenDisabled_ || isEnabled())
    return false;
  return !table.count(state()) && !table.count(ControlStateDisabled);
}

void Button::stateDidChange() {
  refresh();
  Control::stateDidChange();
}

void Button::refresh() {
  // Adding waits until the button is owned by a shared_ptr, since weak_from_this is empty before
  // then (as in the constructor); layoutSubviews calls refresh again if it still has not happened.
  if (!built_ && !weak_from_this().expired()) {
    built_ = true;
    addSubview(imageView_);
    addSubview(titleLabel_);
  }
  if (auto a = lookup(attributedTitles_, state())) {
    titleLabel_->setAttributedText(*a);
  } else {
    titleLabel_->setText(lookup(titles_, state()).value_or(std::string()));
  }
  titleLabel_->setTextColor(currentTitleColor());
  imageView_->setImage(currentImage());
  // A custom button without its own highlighted image darkens its image while pressed.
  const bool dim = adjustsImage_ && isHighlighted() && !images_.count(ControlStateHighlighted);
  // Disabled dimming at kDisabledPictureAlpha takes precedence over the pressed 0.6.
  imageView_->setAlpha(dimsForDisabled(images_) ? kDisabledPictureAlpha : dim ? 0.6 : 1.0);
  invalidateIntrinsicContentSize();
  setNeedsLayout();
  setNeedsDisplay();
}

// Ignores the proposed size and the title and image insets. E.g. a 20 by 20 image, a 50 by 18
// title and content insets of 5 all round give 80 by 30; a System button is at least 30 tall, and
// both sides round up.
gfx::Size Button::sizeThatFits(gfx::Size) const {
  BASE_DCHECK_MAIN_THREAD();
  const auto image = currentImage();
  const gfx::Size imageSize = image ? image->size() : gfx::Size{};
  const gfx::Size titleSize =
      currentTitle().empty() ? gfx::Size{} : titleLabel_->sizeThatFits({0, 0});
  double w = imageSize.width + titleSize.width + contentInsets_.left + contentInsets_.right;
  double h =
      std::max(imageSize.height, titleSize.height) + contentInsets_.top + contentInsets_.bottom;
  if (type_ == ButtonType::System)
    h = std::max(h, 30.0);
  return {std::ceil(w), std::ceil(h)};
}

namespace {

// Where the content alignment puts a part along one axis.
enum class Place { Leading, Centre, Trailing };

// How far a part's own insets move it along one axis. The part sits in the content rect less
// its insets: centred, that moves it by half the difference of the two opposite insets; against
// an edge (or filling), by that edge's inset.
double insetShift(double leading, double trailing, Place place) {
  switch (place) {
    case Place::Leading:
      return leading;
    case Place::Trailing:
      return -trailing;
    case Place::Centre:
      break;
  }
  // E.g. left 10 and right 4: centred, the part moves 3 right; aligned right, it moves 4 left.
  return (leading - trailing) / 2;
}

gfx::Point insetShift(const gfx::EdgeInsets& insets,
                      ContentHorizontalAlignment horizontal,
                      ContentVerticalAlignment vertical) {
  // Left, Fill and any other horizontal alignment count as leading, as do Top and Fill vertically.
  const Place across = horizontal == ContentHorizontalAlignment::Center  ? Place::Centre
                       : horizontal == ContentHorizontalAlignment::Right ? Place::Trailing
                                                                         : Place::Leading;
  const Place down = vertical == ContentVerticalAlignment::Center   ? Place::Centre
                     : vertical == ContentVerticalAlignment::Bottom ? Place::Trailing
                                                                    : Place::Leading;
  return {insetShift(insets.left, insets.right, across),
          insetShift(insets.top, insets.bottom, down)};
}

}  // namespace

void Button::layoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  Control::layoutSubviews();
  // A button laid out before any setter ran still gets its subviews and contents here.
  if (!built_)
    refresh();
  const gfx::Rect content = bounds().inset(contentInsets_);
  const auto image = currentImage();
  gfx::Size imageSize = image ? image->size() : gfx::Size{};
  // The Fill alignments stretch the image view to the content (its content mode then places
  // the picture in it), whatever the picture's own size.
  if (image && contentVerticalAlignment() == ContentVerticalAlignment::Fill)
    imageSize.height = std::max(0.0, content.height());
  gfx::Size titleSize = currentTitle().empty() ? gfx::Size{} : titleLabel_->sizeThatFits({0, 0});
  // The title gives way to the image when both do not fit.
  titleSize.width = std::min(titleSize.width, std::max(0.0, content.width() - imageSize.width));
  titleSize.height = std::min(titleSize.height, content.height());
  // With content 100 wide and a 40-wide title, a filled image view is 60 wide.
  if (image && contentHorizontalAlignment() == ContentHorizontalAlignment::Fill)
    imageSize.width = std::max(0.0, content.width() - titleSize.width);
  const double total = imageSize.width + titleSize.width;
  double x;
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Left:
      x = content.minX();
      break;
    case ContentHorizontalAlignment::Right:
      x = content.maxX() - total;
      break;
    case ContentHorizontalAlignment::Fill:
      // Without an image, Fill widens the title to the whole content.
      if (!image)
        titleSize.width = content.width();
      x = content.minX();
      break;
    case ContentHorizontalAlignment::Center:
    default:
      // E.g. content from x 0, 100 wide, with parts totalling 60 puts them from x 20.
      x = content.minX() + (content.width() - total) / 2;
      break;
  }
  // Fill and Center both centre vertically; Fill has already made the image as tall as the
  // content, so it lands on the top edge and only the title is centred.
  auto yFor = [&](double h) {
    switch (contentVerticalAlignment()) {
      case ContentVerticalAlignment::Top:
        return content.minY();
      case ContentVerticalAlignment::Bottom:
        return content.maxY() - h;
      default:
        return content.minY() + (content.height() - h) / 2;
    }
  };
  const gfx::Rect imageRect{x, yFor(imageSize.height), imageSize.width, imageSize.height};
  // The title starts at the image's unshifted edge, so the two parts' insets do not push each
  // other.
  const gfx::Rect titleRect{x + imageSize.width, yFor(titleSize.height), titleSize.width,
                            titleSize.height};
  const gfx::Point imageShift =
      insetShift(imageInsets_, contentHorizontalAlignment(), contentVerticalAlignment());
  const gfx::Point titleShift =
      insetShift(titleInsets_, contentHorizontalAlignment(), contentVerticalAlignment());
  imageView_->setFrame(imageRect.offsetBy(imageShift.x, imageShift.y));
  titleLabel_->setFrame(titleRect.offsetBy(titleShift.x, titleShift.y));
}

void Button::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  auto background = currentBackgroundImage();
  // Title and image draw as subviews; without a resolved background nothing is painted here.
  if (!background)
    return;
  if (dimsForDisabled(backgroundImages_))
    background->drawInRect(canvas, bounds(), gfx::BlendMode::Normal, kDisabledPictureAlpha);
  else
    background->drawInRect(canvas, bounds());
}

}  // namespace ui
