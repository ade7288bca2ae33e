/*
 * Builds a text card without buttons over a dimmed backdrop. A factory stores the plain or
 * attributed text, then commonUI attaches to the main window and builds the backdrop, the card and
 * the label in that order, because the card's height comes from the text and the label is centred
 * in the card. The card starts at kTinyScale until showInView springs it in; a tap on the
 * backdrop, the cancel action or Return each dismiss it.
 */
#include "uikit/ZunoToastView.h"

#include <algorithm>

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "uikit/ZunoStringExtension.h"

std::shared_ptr<ZunoToastView> ZunoToastView::makeWithText(std::string text) {
  auto toast = std::make_shared<ZunoToastView>();
  toast->toastText_ = std::move(text);
  toast->isAttributed_ = false;
  toast->commonUI();
  return toast;
}

std::shared_ptr<ZunoToastView> ZunoToastView::makeWithAttributedText(gfx::AttributedString text) {
  auto toast = std::make_shared<ZunoToastView>();
  toast->attributedText_ = std::move(text);
  toast->isAttributed_ = true;
  toast->commonUI();
  return toast;
}

std::string ZunoToastView::plainText() const {
  if (isAttributed_)
    return attributedText_ ? attributedText_->string() : std::string();
  return toastText_;
}

gfx::Size ZunoToastView::textViewSize() const {
  // The wrap width is the main screen's width less 70, and never below 1: a 375-wide screen wraps
  // at 305.
  const double maxW = std::max(1.0, ui::Screen::main().bounds().width() - 30 - 40);
  const gfx::Size s =
      ZunoStringExtension::sizeWithFont(plainText(), gfx::Font::systemFont(16), maxW);
  return {std::max(0.0, s.width), std::max(0.0, s.height)};
}

double ZunoToastView::contentViewHeight() const {
  // The 60 points beyond the text leave 30 above and 30 below the centred label.
  return textViewSize().height + 60;
}

void ZunoToastView::commonUI() {
  setCancel([this] { dismiss(); });
  createAlertWindow();
  createBackView();
  createContentView();
  createTextView();
}

void ZunoToastView::createAlertWindow() {
  window_ = attachToMainWindow();
}

void ZunoToastView::createBackView() {
  auto back = addDimmingView();
  // Held weakly, so the backdrop's recognizer does not keep the toast alive.
  std::weak_ptr<ZunoToastView> weak = std::static_pointer_cast<ZunoToastView>(shared_from_this());
  back->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      base::bindWeak(weak, [](ZunoToastView& self, auto&) { self.tapView(); })));
  backView_ = back;
}

void ZunoToastView::createContentView() {
  const gfx::Rect b = bounds();
  const double h = contentViewHeight();
  const double w = std::max(0.0, b.width() - 30);
  auto card = std::make_shared<ui::View>();
  card->setBackgroundColor(gfx::Color::whiteColor());
  card->setClipsToBounds(true);
  card->setCornerRadius(6);
  card->setBounds({0, 0, w, h});
  // The card sits between 15-point side margins, 20 points above the middle; for example, 375 by
  // 667 bounds give a 345-wide card centred at (187.5, 313.5).
  card->setCenter({15 + w / 2, b.height() / 2 - 20});
  card->setTransform(gfx::AffineTransform::scale(kTinyScale, kTinyScale));
  addSubview(card);
  contentView_ = card;
}

void ZunoToastView::createTextView() {
  auto card = contentView();
  const gfx::Size size = textViewSize();
  auto label = std::make_shared<ui::Label>();
  label->setTextColor(gfx::Color::rgb(143, 143, 143));
  label->setNumberOfLines(0);
  if (isAttributed_)
    label->setAttributedText(attributedText_);
  else
    label->setText(toastText_);
  label->setLineBreakMode(gfx::LineBreakMode::CharWrap);
  label->setTextAlignment(gfx::TextAlignment::Center);
  label->setFont(gfx::Font::systemFont(15));
  label->setBounds({0, 0, size.width, size.height});
  label->setCenter(card->bounds().center());
  card->addSubview(label);
  textLabel_ = label;
}

void ZunoToastView::showInView() {
  layoutIfNeeded();
  std::weak_ptr<ZunoToastView> weak = std::static_pointer_cast<ZunoToastView>(shared_from_this());
  // The delay starts after layout, and a toast freed in the meantime is not animated.
  base::DispatchQueue::main()->after(0.2, [weak] {
    auto self = weak.lock();
    if (!self)
      return;
    auto card = self->contentView();
    auto back = self->backView();
    springIn(card, back, 0.4);
  });
}

void ZunoToastView::dismiss() {
  if (dismissing_)
    return;
  // Set before the shrink, so a second tap, cancel or Return does nothing.
  dismissing_ = true;
  shrinkAway(contentView(), backView());
}

// Answering true tells the caller that Return was handled.
bool ZunoToastView::insertNewline() {
  dismiss();
  return true;
}

void ZunoToastView::tapView() {
  dismiss();
}
