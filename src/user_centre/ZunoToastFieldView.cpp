/*
 * Builds a full-window dialog from a dimmed backdrop and a white card that starts scaled almost to
 * nothing and springs to full size after a short delay. A tap on the backdrop or the window's
 * cancel calls dismiss, which shrinks the card, fades the backdrop and then removes the view. The
 * return key goes through textFieldShouldReturn, which hands a name that passes checkInputText to
 * the delegate and then dismisses.
 */
#include "user_centre/ZunoToastFieldView.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoKitSupport.h"
#include "uikit/ZunoStringExtension.h"
#include "user_centre/ZunoUserInfoKit.h"

namespace {
// The hidden card's scale on both axes. The card is always laid out at full size and only drawn
// this small.
constexpr double kTiny = 0.0001;
}

std::shared_ptr<ZunoToastFieldView> ZunoToastFieldView::make(std::string toastText,
                                                             std::string leftText,
                                                             std::string rightText,
                                                             std::string placeHolder) {
  auto view = std::make_shared<ZunoToastFieldView>();
  view->toastText_ = std::move(toastText);
  view->leftText_ = std::move(leftText);
  view->rightText_ = std::move(rightText);
  view->placeHolder_ = std::move(placeHolder);
  view->commonUI();
  return view;
}

void ZunoToastFieldView::commonUI() {
  setFrame(ui::Screen::main().bounds());
  setCancel([this] { dismiss(); });
  // The main window holds the dialog from here on. With no main window, only the caller's pointer
  // keeps it.
  if (auto window = ZunoKitSupport::mainWindow())
    window->addSubview(shared_from_this());

  auto back = ui::View::make(bounds());
  back->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  back->setBackgroundColor(gfx::Color::fromWhite(0.2, 0.7));
  back->setAlpha(0);
  back->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      base::bindWeak(std::static_pointer_cast<ZunoToastFieldView>(shared_from_this()),
                     [](ZunoToastFieldView& self, ui::GestureRecognizer&) { self.dismiss(); })));
  addSubview(back);
  backView_ = back;

  auto card = ui::View::make();
  card->setBackgroundColor(gfx::Color::whiteColor());
  card->setCornerRadius(6);
  card->setClipsToBounds(true);
  // The card starts tiny so that showInView can spring it back to identity.
  card->setTransform(gfx::AffineTransform::scale(kTiny, kTiny));
  addSubview(card);
  contentView_ = card;

  const gfx::Color grey = gfx::Color::rgb(64, 64, 64);
  auto title = ZunoUserInfoKit::label(19, grey, gfx::TextAlignment::Center, toastText_);
  title->setNumberOfLines(0);
  title->setLineBreakMode(gfx::LineBreakMode::CharWrap);
  card->addSubview(title);
  titleLabel_ = title;
  auto field = std::make_shared<ui::TextField>();
  field->setTextColor(grey);
  field->setPlaceholder(placeHolder_);
  field->setFont(gfx::Font::systemFont(16));
  field->setBorderStyle(ui::TextBorderStyle::None);
  field->setClearButtonMode(ui::TextFieldViewMode::Always);
  field->setReturnKeyType(ui::ReturnKeyType::Done);
  field->setDelegate(std::static_pointer_cast<ZunoToastFieldView>(shared_from_this()));
  card->addSubview(field);
  textField_ = field;
  auto line = ui::View::make();
  line->setBackgroundColor(gfx::Color::rgb(117, 117, 117));
  card->addSubview(line);
  underline_ = line;
  auto left =
      ZunoUserInfoKit::label(11, gfx::Color::rgb(144, 0, 0), gfx::TextAlignment::Left, leftText_);
  card->addSubview(left);
  leftView_ = left;
  auto right = ZunoUserInfoKit::label(11, gfx::Color::rgb(210, 210, 210), gfx::TextAlignment::Right,
                                      rightText_);
  card->addSubview(right);
  rightView_ = right;
}

gfx::Size ZunoToastFieldView::textViewSize() const {
  double w = ui::Screen::main().bounds().size.width - 30 - 40;
  return ZunoStringExtension::sizeWithFont(toastText_, gfx::Font::systemFont(20), w);
}

double ZunoToastFieldView::contentViewHeight() const {
  return textViewSize().height + 170;
}

void ZunoToastFieldView::layoutSubviews() {
  ui::View::layoutSubviews();
  auto card = contentView_.lock();
  if (!card)
    return;
  // Worked example for a 375 × 667 screen and a 24-high title. The card is 345 wide and 194 high,
  // with its top at 333.5 − 60 − 97 = 176.5. Inside the card, the field sits at 91, the underline
  // at 121 and the hints from 129 to 142.
  double w = bounds().size.width - 30;
  double h = contentViewHeight();
  // Laid out at full size; the transform does the scaling.
  auto transform = card->transform();
  card->setTransform(gfx::AffineTransform());
  card->setFrame({15, bounds().size.height / 2 - 60 - h / 2, w, h});
  card->setTransform(transform);
  double titleH = textViewSize().height;
  if (auto title = titleLabel_.lock())
    title->setFrame({20, 30, w - 40, titleH});
  double fieldTop = 30 + titleH + 37;
  if (auto field = textField_.lock())
    field->setFrame({20, fieldTop, w - 40, 30});
  if (auto line = underline_.lock())
    line->setFrame({20, fieldTop + 30, w - 40, 1});
  double half = (w - 40) / 2;
  if (auto left = leftView_.lock())
    left->setFrame({20, fieldTop + 38, half, 13});
  if (auto right = rightView_.lock())
    right->setFrame({20 + half, fieldTop + 38, half, 13});
}

void ZunoToastFieldView::showInView() {
  layoutIfNeeded();
  std::weak_ptr<ui::View> weak = shared_from_this();
  // Captured weakly, so a dialog removed before the delay ends runs no animation.
  base::DispatchQueue::main()->after(kShowDelay, [weak] {
    auto self = std::static_pointer_cast<ZunoToastFieldView>(weak.lock());
    if (!self)
      return;
    auto card = self->contentView();
    auto back = self->backView();
    // The card springs back to identity while the backdrop fades in over 0.4 s.
    ui::View::animateWithSpring(0.3, 0, 0.6, 0.4, ui::AnimationOptions::LayoutSubviews, [card] {
      if (card)
        card->setTransform(gfx::AffineTransform());
    });
    ui::View::animate(0.4, [back] {
      if (back)
        back->setAlpha(1);
    });
  });
}

void ZunoToastFieldView::dismiss() {
  if (dismissing_)
    return;
  dismissing_ = true;
  if (auto field = textField())
    field->resignFirstResponder();
  layoutIfNeeded();
  auto card = contentView();
  auto back = backView();
  std::weak_ptr<ui::View> weak = shared_from_this();
  ui::View::animate(
      0.3,
      [card, back] {
        if (card)
          card->setTransform(gfx::AffineTransform::scale(kTiny, kTiny));
        if (back)
          back->setAlpha(0);
      },
      [weak](bool) {
        // Removal from the window drops the window's hold, so the dialog is freed unless something
        // else keeps it.
        if (auto self = weak.lock())
          self->removeFromSuperview();
      });
}

int64_t ZunoToastFieldView::stringConvertToInt(const std::string& text) {
  int64_t count = 0;
  // Each UTF-16 unit adds one for a non-zero low byte and one for a non-zero high byte. So "ab"
  // counts 2, the unit 0x4F60 counts 2 and 0x4E00 counts 1, and a surrogate pair counts both of
  // its units.
  for (char16_t unit : base::Text::toUtf16(text)) {
    if (unit & 0xFF)
      ++count;
    if (unit >> 8)
      ++count;
  }
  return count;
}

bool ZunoToastFieldView::checkInputText(const std::string& text) {
  if (text.empty()) {
    ProgressHUD::showError("请输入勋章名称");
    return false;
  }
  // Five or more is refused, so four is the most allowed. Two ASCII letters plus one two-byte
  // character pass (4); two such characters plus a letter do not (5).
  if (stringConvertToInt(text) >= 5) {
    ProgressHUD::showError("勋章名不能大于4个字节");
    return false;
  }
  return true;
}

bool ZunoToastFieldView::insertNewline() {
  // True is returned whether or not the name passed, so Return is always taken here.
  if (auto field = textField())
    textFieldShouldReturn(*field);
  return true;
}

bool ZunoToastFieldView::textFieldShouldReturn(ui::TextField& field) {
  // A return key pressed after the dismissal has started hands nothing on.
  if (dismissing_)
    return true;
  std::string text = field.text();
  if (checkInputText(text)) {
    // The delegate hears the name before the dismissal starts; if the delegate is gone, the dialog
    // still closes. A refused name leaves the dialog open with its HUD error.
    if (auto delegate = delegate_.lock())
      delegate->toastFieldEndEditing(text);
    dismiss();
  }
  return true;
}
