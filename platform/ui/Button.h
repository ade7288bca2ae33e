#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

enum class ButtonType { Custom, System };

// A control with a title, an image and a background image per state (highlighted, selected,
// disabled, falling back to normal). Image left of title, both placed in the content rect
// (bounds less contentEdgeInsets) by the content alignment, then moved by their own insets.
// The image view is the image's size; the Fill alignments stretch it to the content rect
// instead (its content mode then fits the picture).
//
// As on the phone platform, a disabled button that has no picture of its own for that state
// draws the pictures it has (image, background image) dimmed, so that it does not look like an
// enabled one; its title and colours stay as they are.
class Button : public Control {
 public:
  // How much of a picture shows when drawn dimmed for the disabled state.
  static constexpr double kDisabledPictureAlpha = 0.4;

  explicit Button(ButtonType type = ButtonType::Custom);
  explicit Button(const gfx::Rect& frame, ButtonType type = ButtonType::Custom);
  static std::shared_ptr<Button> make(ButtonType type = ButtonType::Custom);
  std::string className() const override { return "Button"; }

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, uint32_t state = ControlStateNormal);
  std::optional<std::string> title(uint32_t state = ControlStateNormal) const;
  void setAttributedTitle(std::optional<gfx::AttributedString> title,
                          uint32_t state = ControlStateNormal);
  void setTitleColor(std::optional<gfx::Color> color, uint32_t state = ControlStateNormal);
  std::optional<gfx::Color> titleColor(uint32_t state = ControlStateNormal) const;
  void setImage(gfx::ImagePtr image, uint32_t state = ControlStateNormal);
  gfx::ImagePtr image(uint32_t state = ControlStateNormal) const;
  void setBackgroundImage(gfx::ImagePtr image, uint32_t state = ControlStateNormal);
  gfx::ImagePtr backgroundImage(uint32_t state = ControlStateNormal) const;

  // What shows in the current state.
  std::string currentTitle() const;
  gfx::Color currentTitleColor() const;
  gfx::ImagePtr currentImage() const;
  gfx::ImagePtr currentBackgroundImage() const;

  // The label and image view the button lays out (font and the like are set on them).
  std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<ImageView> imageView() const { return imageView_; }

  gfx::EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const gfx::EdgeInsets& insets);
  gfx::EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const gfx::EdgeInsets& insets);
  gfx::EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const gfx::EdgeInsets& insets);
  bool adjustsImageWhenHighlighted() const { return adjustsImage_; }
  void setAdjustsImageWhenHighlighted(bool on) { adjustsImage_ = on; }
  bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
  void setAdjustsImageWhenDisabled(bool on);

  gfx::Size sizeThatFits(gfx::Size size) const override;
  gfx::Size intrinsicContentSize() const override { return sizeThatFits({}); }
  void layoutSubviews() override;
  void draw(gfx::Canvas& canvas) override;

 protected:
  void stateDidChange() override;

 private:
  template <typename T>
  static std::optional<T> lookup(const std::map<uint32_t, T>& table, uint32_t state);
  void refresh();
  // Disabled, dimming on, and no picture of `table` for the disabled state.
  bool dimsForDisabled(const std::map<uint32_t, gfx::ImagePtr>& table) const;

  ButtonType type_;
  std::map<uint32_t, std::string> titles_;
  std::map<uint32_t, gfx::AttributedString> attributedTitles_;
  std::map<uint32_t, gfx::Color> titleColors_;
  std::map<uint32_t, gfx::ImagePtr> images_;
  std::map<uint32_t, gfx::ImagePtr> backgroundImages_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  gfx::EdgeInsets contentInsets_;
  gfx::EdgeInsets titleInsets_;
  gfx::EdgeInsets imageInsets_;
  bool adjustsImage_ = true;
  bool adjustsImageWhenDisabled_ = true;
  bool built_ = false;
};

}  // namespace ui
