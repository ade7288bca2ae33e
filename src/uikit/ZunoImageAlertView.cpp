/*
 * Builds and runs the image alert card. make() constructs it, then build() adds the dimming view,
 * the white card, the button bar, the message label, the tip image above the label and, for the
 * log-out type, a checkbox over the label. Each layout figure is recomputed from the main screen's
 * bounds on every call, so the create steps agree only while those bounds stay the same.
 * optionClick() and closeLiveClick() mark the alert leaving, run the caller's block with the type,
 * then dismiss it.
 */
#include "uikit/ZunoImageAlertView.h"

#include <algorithm>

#include "model/ZunoLiveConfig.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "uikit/ZunoAlertBar.h"
#include "uikit/ZunoStringExtension.h"

namespace {

struct ScreenShape {
  double w, h, shortSide, longSide;
  bool landscape;
};

// Landscape means strictly wider than tall, so a square screen uses the portrait rules.
ScreenShape screenShape() {
  const gfx::Rect b = ui::Screen::main().bounds();
  const double w = b.width(), h = b.height();
  return {w, h, std::min(w, h), std::max(w, h), w > h};
}

}  // namespace

std::shared_ptr<ZunoImageAlertView> ZunoImageAlertView::make(std::vector<std::string> titles,
                                                             std::string message,
                                                             std::string tipImage,
                                                             int64_t type) {
  // Every button path reads the first title; without one there is no alert to offer.
  if (titles.empty())
    return nullptr;
  // build() runs only after the shared_ptr exists, because createLogoutSelectBtn() calls
  // shared_from_this(), which cannot work inside the constructor.
  auto alert = std::make_shared<ZunoImageAlertView>(std::move(titles), std::move(message),
                                                    std::move(tipImage), type);
  alert->build();
  return alert;
}

ZunoImageAlertView::ZunoImageAlertView(std::vector<std::string> titles,
                                       std::string message,
                                       std::string tipImage,
                                       int64_t type)
    : ZunoCardOverlay(ui::Screen::main().bounds()),
      titleArray_(std::move(titles)),
      message_(std::move(message)),
      showImage_(std::move(tipImage)),
      type_(type) {
  // The tag is the type, which is what lets isShownIn() find an alert of a given type in a view
  // tree.
  setTag(type);
  // Once a button or dismiss() has set leaving_, a later cancel does nothing, so the cancel block
  // runs at most once from this path.
  setCancel([this] {
    if (!leaving_)
      closeLiveClick();
  });
}

double ZunoImageAlertView::bottomViewHeight() const {
  return screenShape().landscape ? 45 : 61;
}

// The log-out type has a fixed height that holds the checkbox row. Otherwise the message is
// measured at 16 points with a wrap width of, for example, 375 - 90 = 285 on a 375-wide portrait
// screen.
double ZunoImageAlertView::tipMessageHeight() const {
  if (type_ == kLogoutType)
    return 35;
  const ScreenShape s = screenShape();
  const double maxW = std::max(1.0, s.landscape ? s.longSide * 3 / 5 - 30 : s.shortSide - 90);
  return std::max(
      0.0, ZunoStringExtension::sizeWithFont(message_, gfx::Font::systemFont(16), maxW).height);
}

double ZunoImageAlertView::alertImageHeight() const {
  const ScreenShape s = screenShape();
  // In portrait the image side is the width minus 140 (235 on a 375-wide screen). In landscape it
  // is whatever height is left after the margins, the bar and the message.
  const double side = s.landscape
                          ? s.shortSide - 40 - bottomViewHeight() - tipMessageHeight() - 24 - 25
                          : s.w - 140;
  return std::max(0.0, side);
}

gfx::Size ZunoImageAlertView::contentViewSize() const {
  const ScreenShape s = screenShape();
  if (s.landscape)
    return {std::max(0.0, s.longSide * 3 / 5), std::max(0.0, s.shortSide - 40)};
  // Portrait height stacks from the bottom up: bar, a 12 gap, the message, a 12 gap, the image,
  // then 25 above it.
  return {std::max(0.0, s.shortSide - 60),
          bottomViewHeight() + 12 + tipMessageHeight() + 12 + alertImageHeight() + 25};
}

// The order matters. The bar and label are placed inside the card, the image sits above the
// label's frame, and the log-out button takes the label's bounds.
void ZunoImageAlertView::build() {
  createBackView();
  createContentView();
  createBottomView();
  createBottomButtons();
  createTipLbl();
  createTipsImageView();
  if (type_ == kLogoutType)
    createLogoutSelectBtn();
}

void ZunoImageAlertView::createBackView() {
  backView_ = addDimmingView();
}

void ZunoImageAlertView::createContentView() {
  const gfx::Size size = contentViewSize();
  auto card = std::make_shared<ui::View>();
  card->setBackgroundColor(gfx::Color::whiteColor());
  card->setClipsToBounds(true);
  card->setCornerRadius(4);
  card->setBounds({0, 0, size.width, size.height});
  card->setCenter(bounds().center());
  // The card starts shrunk to kTinyScale so that springIn() can grow it to full size.
  card->setTransform(gfx::AffineTransform::scale(kTinyScale, kTinyScale));
  addSubview(card);
  contentView_ = card;
}

void ZunoImageAlertView::createBottomView() {
  auto card = contentView();
  const gfx::Size size = contentViewSize();
  const double bar = bottomViewHeight();
  auto bottom = std::make_shared<ui::View>(gfx::Rect(0, size.height - bar, size.width, bar));
  bottom->setBackgroundColor(
      gfx::Color::rgb(ZunoAlertBar::kBarRed, ZunoAlertBar::kBarGreen, ZunoAlertBar::kBarBlue));
  card->addSubview(bottom);
  bottomView_ = bottom;
}

void ZunoImageAlertView::createBottomButtons() {
  fillButtonBar(*bottomView(), titleArray_);
}

void ZunoImageAlertView::createTipLbl() {
  auto card = contentView();
  const gfx::Size size = contentViewSize();
  const double height = tipMessageHeight();
  auto label = std::make_shared<ui::Label>(gfx::Rect(
      15, size.height - bottomViewHeight() - 12 - height, std::max(0.0, size.width - 30), height));
  label->setText(message_);
  label->setUserInteractionEnabled(true);
  label->setTextAlignment(gfx::TextAlignment::Center);
  label->setFont(gfx::Font::systemFont(16));
  label->setNumberOfLines(0);
  label->setTextColor(gfx::Color::rgb(91, 109, 114));
  card->addSubview(label);
  tipsLbl_ = label;
}

void ZunoImageAlertView::createTipsImageView() {
  auto card = contentView();
  const gfx::Size size = contentViewSize();
  const double side = alertImageHeight();
  auto label = tipsLbl();
  // The image is a square whose bottom edge is 12 above the label's top, centred across the card.
  const double bottomEdge = label->frame().y() - 12;
  auto image =
      std::make_shared<ui::ImageView>(gfx::Image::named(showImage_, ui::Screen::main().scale()));
  image->setFrame({(size.width - side) / 2, bottomEdge - side, side, side});
  card->addSubview(image);
  tipsImageView_ = image;
}

void ZunoImageAlertView::createLogoutSelectBtn() {
  auto label = tipsLbl();
  auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  const double scale = ui::Screen::main().scale();
  button->setImage(gfx::Image::named("live_logout_unselect", scale), ui::ControlStateNormal);
  button->setImage(gfx::Image::named("live_logout_select", scale), ui::ControlStateSelected);
  button->setTitle(std::string(kLogoutTitle), ui::ControlStateNormal);
  button->titleLabel()->setFont(gfx::Font::systemFont(16));
  button->setTitleColor(gfx::Color::rgb(108, 124, 128), ui::ControlStateNormal);
  button->setTitleColor(gfx::Color::rgb(108, 124, 128), ui::ControlStateHighlighted);
  // The checkbox covers the label as its subview, which is why the label has user interaction
  // enabled.
  button->setFrame(label->bounds());
  button->setSelected(ZunoLiveConfig::sharedConfig().isLogoutSelected());
  // A weak binding keeps the button's action from holding the alert alive. A tap after the alert
  // is gone does nothing.
  std::weak_ptr<ZunoImageAlertView> weak =
      std::static_pointer_cast<ZunoImageAlertView>(shared_from_this());
  button->addAction(base::bindWeak(weak, [](ZunoImageAlertView& self, ui::Control&,
                                            uint32_t) { self.logoutAccountSelect(); }),
                    ui::ControlEventTouchUpInside);
  label->addSubview(button);
  logoutBtn_ = button;
}

void ZunoImageAlertView::optionClick() {
  // leaving_ is set before the block runs, so a block that checks isShownIn() no longer counts
  // this alert.
  leaving_ = true;
  if (alertOptionBlock_)
    alertOptionBlock_(type_);
  dismiss();
}

void ZunoImageAlertView::closeLiveClick() {
  leaving_ = true;
  if (alertCancelBlock_)
    alertCancelBlock_(type_);
  dismiss();
}

bool ZunoImageAlertView::insertNewline() {
  // Only a one-button alert acts on Return. The answer is true in every case, so Return is
  // consumed while the alert shows.
  if (!leaving_ && titleArray_.size() == 1)
    closeLiveClick();
  return true;
}

void ZunoImageAlertView::logoutAccountSelect() {
  auto button = logoutBtn();
  if (!button)
    return;
  button->setSelected(!button->isSelected());
  ZunoLiveConfig::sharedConfig().setIsLogoutSelected(button->isSelected());
}

// Without a key window the alert is never added or animated.
void ZunoImageAlertView::showInView() {
  layoutIfNeeded();
  auto window = ui::Application::shared().keyWindow();
  if (!window)
    return;
  window->addSubview(shared_from_this());
  auto card = contentView();
  auto back = backView();
  springIn(card, back, 0.4);
}

void ZunoImageAlertView::dismiss() {
  leaving_ = true;
  // The dimming layer stays at full strength until the alert leaves.
  shrinkAway(contentView(), nullptr);
}

// A depth-first walk. A view with the tag that is not an image alert always counts, while an image
// alert counts only until it starts leaving.
bool ZunoImageAlertView::isShownIn(const ui::View& root, int64_t tag) {
  if (root.tag() == tag) {
    const auto* alert = dynamic_cast<const ZunoImageAlertView*>(&root);
    if (!alert || !alert->isLeaving())
      return true;
  }
  for (const auto& child : root.subviews()) {
    if (child && isShownIn(*child, tag))
      return true;
  }
  return false;
}
