#include "uikit/ZNUITextField.h"

std::shared_ptr<ZNUITextField> ZNUITextField::make(const gfx::Rect& frame) {
  auto field = std::make_shared<ZNUITextField>(frame);
  field->setupViews();
  return field;
}

ZNUITextField::ZNUITextField(const gfx::Rect& frame) : ui::TextField(frame) {}

void ZNUITextField::setupViews() {
  auto self = std::static_pointer_cast<ZNUITextField>(ui::View::shared_from_this());
  setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
}

void ZNUITextField::setPlaceHolderColor(std::optional<gfx::Color> color) {
  placeHolderColor_ = color;
  // The field draws its placeholder in this colour; nil gives the field's own look back.
  setPlaceholderColor(color);
  setNeedsDisplay();
}

void ZNUITextField::setPlaceHolderFont(gfx::FontPtr font) {
  placeHolderFont_ = std::move(font);
  setNeedsDisplay();
}

void ZNUITextField::setClearButtonImage(gfx::ImagePtr image) {
  if (editCleanButton_)
    editCleanButton_->removeFromSuperview();
  const double h = frame().height();
  editCleanButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  editCleanButton_->setContentMode(ui::ContentMode::Center);
  editCleanButton_->setFrame({0, 0, h, h});
  editCleanButton_->setImage(std::move(image), ui::ControlStateNormal);
  std::weak_ptr<ZNUITextField> weak =
      std::static_pointer_cast<ZNUITextField>(ui::View::shared_from_this());
  editCleanButton_->addAction(
      [weak](ui::Control&, uint32_t) {
        if (auto self = weak.lock())
          self->onClickEditClear();
      },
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
  ui::TextField::setText(std::string());
  setClearButtonHide(true);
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
  if (!replacement.empty())
    setClearButtonHide(false);
  return true;
}
