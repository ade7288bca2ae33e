/*
 * Builds and runs a modal text alert on top of the shared card overlay. make creates the alert and
 * then runs build, which attaches it to the main window, adds the dimming layer, the white card
 * (kept at speck scale), the blue bar with its buttons and the message label, in that order.
 * showInView springs the card in. Each way out (option button, cancel button, Escape, Return on a
 * one-button alert) goes through dismissCallback. That sets closing_, shrinks the card away and
 * runs the matching block with the alert's type before the alert leaves the window.
 */
#include "uikit/ZunoAlertView.h"

#include <algorithm>

#include "platform/ui/BlurView.h"
#include "platform/ui/Screen.h"
#include "uikit/ZunoAlertBar.h"
#include "uikit/ZunoStringExtension.h"

namespace {

// Height of the button bar at the card's foot; contentHeight and createBottomView both use it, so
// the two stay in step.
constexpr double kBarHeight = 61;

}  // namespace

std::shared_ptr<ZunoAlertView> ZunoAlertView::make(std::vector<std::string> titles,
                                                   std::string message,
                                                   int64_t type) {
  // Every button path reads the first title; without one there is no alert to offer.
  if (titles.empty())
    return nullptr;
  // build runs only after make_shared because its steps call shared_from_this, which needs an
  // owning pointer already in place.
  auto alert = std::make_shared<ZunoAlertView>(std::move(titles), std::move(message), type);
  alert->build();
  return alert;
}

ZunoAlertView::ZunoAlertView(std::vector<std::string> titles, std::string message, int64_t type)
    : titleArray_(std::move(titles)), message_(std::move(message)), type_(type) {
  // The tag carries the same type number that the option and cancel blocks are later given.
  setTag(type);
  // Escape leaves a dialog the way its cancel button does: the single button, or the right one
  // of two.
  setCancel([this] {
    // closing_ is set once a dismissal starts, so a second Escape during the shrink does not start
    // another one.
    if (!closing_)
      closeLiveClick();
  });
}

double ZunoAlertView::contentWidth() const {
  const gfx::Rect b = ui::Screen::main().bounds();
  const bool landscape = b.width() > b.height();
  // The scale factor compares the screen to a reference width (750 in portrait, 1334 in landscape,
  // each halved). A 375-wide portrait screen gives f = 1 and width 270; a 414-wide one gives f ≈
  // 1.104 and width ≈ 298.
  const double f = landscape ? b.width() * 2 / 1334 : b.width() * 2 / 750;
  return f <= 1 ? 270 : 270 * f;
}

double ZunoAlertView::contentMessageHeight() const {
  // The 26 taken off is the label's 13-point inset on each side, so the text is measured at the
  // width it is drawn in; the floor of 1 keeps the measuring width positive.
  const double maxW = std::max(1.0, contentWidth() - 26);
  return std::max(
      0.0, ZunoStringExtension::sizeWithFont(message_, gfx::Font::systemFont(18), maxW).height);
}

double ZunoAlertView::contentHeight() const {
  // The 52 is 26 above the message and 26 between it and the bar. A message 40 high gives a card
  // 153 high, with the label at 26–66 and the bar from 92.
  return contentMessageHeight() + kBarHeight + 52;
}

// The order matters: the window step sizes the overlay to the screen, which the card uses to
// centre itself. The dimming view goes in before the card so it lies beneath it. The bar needs the
// card, the buttons need the bar, and the label is added last, above the blur.
void ZunoAlertView::build() {
  createAlertWindow();
  createBackView();
  createContentView();
  createBottomView();
  createBottomButtons();
  createContentMessage();
}

void ZunoAlertView::createAlertWindow() {
  window_ = attachToMainWindow();
}

void ZunoAlertView::createBackView() {
  backView_ = addDimmingView();
}

void ZunoAlertView::createContentView() {
  const double w = contentWidth(), h = contentHeight();
  auto card = std::make_shared<ui::View>(
      gfx::Rect((bounds().width() - w) / 2, (bounds().height() - h) / 2, w, h));
  card->setBackgroundColor(gfx::Color::whiteColor());
  card->setClipsToBounds(true);
  card->setCornerRadius(4);
  // The card starts at a near-zero scale, so nothing shows until showInView springs it to full
  // size.
  card->setTransform(gfx::AffineTransform::scale(kTinyScale, kTinyScale));
  // The blur is the card's first subview, so the bar and the message are drawn over it; the
  // autoresizing mask keeps it matching the card's size.
  auto blur = std::make_shared<ui::BlurView>(ui::BlurEffectStyle::Light, gfx::Rect(0, 0, w, h));
  blur->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  card->addSubview(blur);
  addSubview(card);
  contentView_ = card;
}

void ZunoAlertView::createBottomView() {
  auto card = contentView();
  const double w = contentWidth(), h = contentHeight();
  // The bar sits flush with the card's bottom edge, over the last kBarHeight points.
  auto bottom = std::make_shared<ui::View>(gfx::Rect(0, h - kBarHeight, w, kBarHeight));
  bottom->setBackgroundColor(
      gfx::Color::rgb(ZunoAlertBar::kBarRed, ZunoAlertBar::kBarGreen, ZunoAlertBar::kBarBlue));
  card->addSubview(bottom);
  bottomView_ = bottom;
}

void ZunoAlertView::createBottomButtons() {
  fillButtonBar(*bottomView(), titleArray_);
}

void ZunoAlertView::createContentMessage() {
  auto card = contentView();
  const double w = contentWidth();
  auto label =
      std::make_shared<ui::Label>(gfx::Rect(13, 26, std::max(0.0, w - 26), contentMessageHeight()));
  label->setText(message_);
  label->setBackgroundColor(gfx::Color::whiteColor().withAlpha(0.6));
  label->setTextColor(gfx::Color::rgb(108, 124, 128));
  label->setNumberOfLines(0);
  label->setLineBreakMode(gfx::LineBreakMode::CharWrap);
  label->setTextAlignment(gfx::TextAlignment::Center);
  card->addSubview(label);
  messageLabel_ = label;
}

void ZunoAlertView::showInView() {
  // Laying out first fixes the frames, so the spring only animates the transform and the dimming
  // alpha.
  layoutIfNeeded();
  auto card = contentView();
  auto back = backView();
  springIn(card, back, 0.3);
}

void ZunoAlertView::optionClick() {
  // The completion block holds only a weak reference; if the alert is gone by the time it runs, no
  // block is called.
  std::weak_ptr<ZunoAlertView> weak = std::static_pointer_cast<ZunoAlertView>(shared_from_this());
  dismissCallback([weak](bool) {
    auto self = weak.lock();
    if (self && self->alertOptionBlock_)
      self->alertOptionBlock_(self->type_);
  });
}

void ZunoAlertView::closeLiveClick() {
  std::weak_ptr<ZunoAlertView> weak = std::static_pointer_cast<ZunoAlertView>(shared_from_this());
  dismissCallback([weak](bool) {
    auto self = weak.lock();
    if (self && self->alertCancelBlock_)
      self->alertCancelBlock_(self->type_);
  });
}

void ZunoAlertView::dismissCallback(std::function<void(bool)> block) {
  // Set before the animation starts, so Escape and Return do nothing while the card shrinks.
  closing_ = true;
  shrinkAway(contentView(), backView(), std::move(block));
}

bool ZunoAlertView::pressOnlyButton() {
  // The single button takes the cancel path (the bar's rule).
  if (!closing_ && titleArray_.size() == 1)
    closeLiveClick();
  // Answers true in every case, so Return is consumed even with two buttons or while closing.
  return true;
}

bool ZunoAlertView::insertNewline() {
  return pressOnlyButton();
}
