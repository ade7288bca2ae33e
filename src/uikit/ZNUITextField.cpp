/*
 * A text field that draws its own placeholder and owns a clear button. The button's visibility
 * follows the text: setText and the clear action hide it for empty text, and typed input shows it.
 * The clear action also notifies a ZNUITextFieldClearDelegate, chosen from the field's delegate or
 * from the separately set clear delegate.
 */
#include "uikit/ZNUITextField.h"

#include <algorithm>

#include "platform/base/WeakBind.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/TextLayout.h"

std::shared_ptr<ZNUITextField> ZNUITextField::make(const gfx::Rect& frame) {
  auto field = std::make_shared<ZNUITextField>(frame);
  // setupViews runs only after make_shared, because shared_from_this needs an owning shared_ptr
  // and would fail inside the constructor.
  field->setupViews();
  return field;
}

ZNUITextField::ZNUITextField(const gfx::Rect& frame) : ui::TextField(frame) {}

void ZNUITextField::setupViews() {
  auto self = std::static_pointer_cast<ZNUITextField>(ui::View::shared_from_this());
  // The field is held weakly as its own delegate, so it does not keep itself alive.
  setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
}

void ZNUITextField::setPlaceHolderColor(std::optional<gfx::Color> color) {
  placeHolderColor_ = color;
  // With a colour the placeholder is drawn here (the toolkit's own is made invisible); without
  // one the toolkit draws it as usual.
  setPlaceholderColor(color ? std::optional<gfx::Color>(gfx::Color::clearColor()) : std::nullopt);
  setNeedsDisplay();
}

void ZNUITextField::setPlaceHolderFont(gfx::FontPtr font) {
  placeHolderFont_ = std::move(font);
  setNeedsDisplay();
}

void ZNUITextField::setClearButtonImage(gfx::ImagePtr image) {
  // The previous button is taken out of the view, so repeated calls replace it rather than
  // stacking buttons.
  if (editCleanButton_)
    editCleanButton_->removeFromSuperview();
  // The button is a square the field's height at the time of this call; later frame changes do not
  // resize it.
  const double h = frame().height();
  editCleanButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  editCleanButton_->setContentMode(ui::ContentMode::Center);
  editCleanButton_->setFrame({0, 0, h, h});
  editCleanButton_->setImage(std::move(image), ui::ControlStateNormal);
  // The action holds the field weakly, since the field owns the button and a strong capture would
  // have each keep the other alive.
  std::weak_ptr<ZNUITextField> weak =
      std::static_pointer_cast<ZNUITextField>(ui::View::shared_from_this());
  editCleanButton_->addAction(base::bindWeak(weak, [](ZNUITextField& self, ui::Control&,
                                                      uint32_t) { self.onClickEditClear(); }),
                              ui::ControlEventTouchUpInside);
  addSubview(editCleanButton_);
  setRightView(editCleanButton_, ui::TextFieldViewMode::Always);
  // The kit's button is the clear button: the toolkit's own would be drawn beside it.
  setClearButtonMode(ui::TextFieldViewMode::Never);
}

void ZNUITextField::setClearButtonHide(bool hide) {
  if (editCleanButton_)
    editCleanButton_->setHidden(hide);
}

void ZNUITextField::onClickEditClear() {
  // The base setter is called directly, so the visibility is set explicitly on the next line.
  ui::TextField::setText(std::string());
  setClearButtonHide(true);
  // A delegate that implements the clear interface takes priority; otherwise clearDelegate_ is
  // used. The field itself does not implement it, so by default clearDelegate_ hears the message.
  if (auto d = std::dynamic_pointer_cast<ZNUITextFieldClearDelegate>(delegate()))
    d->TextFieClear();
  else if (auto c = clearDelegate_.lock())
    c->TextFieClear();
}

void ZNUITextField::setText(std::string text) {
  const bool empty = text.empty();
  ui::TextField::setText(std::move(text));
  setClearButtonHide(empty);
}

bool ZNUITextField::shouldChangeCharactersInRange(ui::TextField&,
                                                  gfx::TextRange,
                                                  const std::string& replacement) {
  // An empty replacement, as from a deletion, leaves visibility unchanged, so deleting the last
  // character by keyboard does not hide the button; every edit is allowed.
  if (!replacement.empty())
    setClearButtonHide(false);
  return true;
}

void ZNUITextField::draw(gfx::Canvas& canvas) {
  ui::TextField::draw(canvas);
  // Drawing happens only when a colour of the field's own is set, the placeholder is not empty and
  // the field has no text.
  if (!placeHolderColor_ || placeholder().empty() || !text().empty())
    return;
  // Without a placeholder font of its own, the field's text font is used.
  const gfx::FontPtr font = placeHolderFont_ ? placeHolderFont_ : this->font();
  const gfx::Rect r = textRect();
  gfx::TextLayout layout(placeholder(), font, *placeHolderColor_);
  layout.setMaxSize({r.width(), r.height()});
  layout.setLineBreakMode(gfx::LineBreakMode::WordWrap);
  layout.setAlignment(textAlignment());
  // The layout is centred vertically in the text rect and clamped to its height. For example, a
  // rect 30 high and a layout 18 high give a top at midY - 9.
  const double h = std::min(layout.size().height, r.height());
  layout.drawInRect(canvas, {r.x(), r.midY() - h / 2, r.width(), h});
}
