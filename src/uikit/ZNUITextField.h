#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

// What a delegate of the kit's text field may answer when the field's own clear button empties
// it.
class ZNUITextFieldClearDelegate {
 public:
  virtual ~ZNUITextFieldClearDelegate() = default;
  virtual void TextFieClear() = 0;
};

// A text field with a coloured placeholder and a clear button of its own: the button shows once
// something is typed or set and hides when the text is emptied by the button or by setText.
// The field is its own delegate.
class ZNUITextField : public ui::TextField, public ui::TextFieldDelegate {
 public:
  static std::shared_ptr<ZNUITextField> make(const gfx::Rect& frame = {});
  explicit ZNUITextField(const gfx::Rect& frame = {});
  std::string className() const override { return "ZNUITextField"; }

  void setPlaceHolderColor(std::optional<gfx::Color> color);
  std::optional<gfx::Color> placeHolderColor() const { return placeHolderColor_; }
  void setPlaceHolderFont(gfx::FontPtr font);
  gfx::FontPtr placeHolderFont() const { return placeHolderFont_; }

  // A new clear button (replacing any earlier one) of the field's height with the image.
  void setClearButtonImage(gfx::ImagePtr image);
  void setClearButtonHide(bool hide);
  std::shared_ptr<ui::Button> editCleanButton() const { return editCleanButton_; }
  void onClickEditClear();
  // Sets the text; an empty text hides the clear button, any other shows it.
  void setText(std::string text);

  // Also answers the clear message when a different object is not set as the delegate.
  void setClearDelegate(std::weak_ptr<ZNUITextFieldClearDelegate> delegate) {
    clearDelegate_ = std::move(delegate);
  }

  // Draws the placeholder itself, in its colour and font, when a placeholder colour is set.
  void draw(gfx::Canvas& canvas) override;

  bool shouldChangeCharactersInRange(ui::TextField& field,
                                     gfx::TextRange range,
                                     const std::string& replacement) override;

 private:
  void setupViews();

  std::shared_ptr<ui::Button> editCleanButton_;
  std::optional<gfx::Color> placeHolderColor_;
  gfx::FontPtr placeHolderFont_;
  std::weak_ptr<ZNUITextFieldClearDelegate> clearDelegate_;
};
