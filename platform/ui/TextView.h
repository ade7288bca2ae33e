/*
 * Declares TextView, a ScrollView that holds UTF-8 text with a font, colour, alignment and
 * container inset. Also declares TextViewDelegate, whose default methods allow every edit and
 * ignore every notice. The view holds its delegate weakly and locks it for each call. editing_
 * follows focus, gating typing and the caret. userEdited_ records whether the current text came
 * through replaceRange since the last setText.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class TextView;

// Posted on the default NotificationCenter with the view as its object, only for changes made
// through replaceRange, never for setText or style setters.
inline constexpr const char* kTextViewTextDidChangeNotification =
    "TextViewTextDidChangeNotification";

// Every method has a permissive or empty default, so a delegate overrides only the callbacks it
// needs.
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(TextView& /*view*/) { return true; }
  virtual void textViewDidBeginEditing(TextView& /*view*/) {}
  virtual void textViewDidEndEditing(TextView& /*view*/) {}
  // `range` in UTF-16 units of the current text.
  virtual bool shouldChangeTextInRange(TextView& /*view*/,
                                       gfx::TextRange /*range*/,
                                       const std::string& /*replacement*/) {
    return true;
  }
  virtual void textViewDidChange(TextView& /*view*/) {}
};

// Scrolling, wrapping text, editable or not. Typing and the keyboard work as in TextField;
// return inserts a line break.
class TextView : public ScrollView {
 public:
  explicit TextView(const gfx::Rect& frame = {});
  ~TextView() override;
  std::string className() const override { return "TextView"; }

  const std::string& text() const { return text_; }
  void setText(std::string text);
  gfx::FontPtr font() const { return font_; }
  void setFont(gfx::FontPtr font);
  gfx::Color textColor() const { return textColor_; }
  void setTextColor(gfx::Color color);
  gfx::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(gfx::TextAlignment alignment);
  bool isEditable() const { return editable_; }
  // Turning editing off does not resign focus. It only stops taps and becomeFirstResponder from
  // starting a new edit, since becomeFirstResponder returns true at once for a view that already
  // has focus.
  void setEditable(bool editable) { editable_ = editable; }
  gfx::EdgeInsets textContainerInset() const { return inset_; }
  void setTextContainerInset(const gfx::EdgeInsets& inset);
  // Returns null once the delegate's owner has released it, so each use must check.
  std::shared_ptr<TextViewDelegate> textDelegate() const { return textDelegate_.lock(); }
  void setTextDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    textDelegate_ = std::move(delegate);
  }
  bool isEditing() const { return editing_; }

  bool canBecomeFirstResponder() const override { return editable_; }
  // Text that the user typed or pasted here since setText last set it.
  bool holdsUserInput() const override { return userEdited_ && !text_.empty(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  bool insertNewline() override;
  bool replaceRange(gfx::TextRange range, const std::string& replacement);

  gfx::Size sizeThatFits(gfx::Size size) const override;
  void layoutSubviews() override;
  void draw(gfx::Canvas& canvas) override;
  bool drawsOwnContent() const override { return true; }
  void touchesEnded(const Touches& touches, const Event& event) override;

 private:
  void textChanged(bool byUser);

  std::string text_;
  gfx::FontPtr font_;
  gfx::Color textColor_ = gfx::Color::blackColor();
  gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
  bool editable_ = true;
  // Padding between the bounds and the text, subtracted from the measured width in sizeThatFits
  // and from the drawn area in draw; changing it relayouts.
  gfx::EdgeInsets inset_{8, 5, 8, 5};
  std::weak_ptr<TextViewDelegate> textDelegate_;
  // True from a successful becomeFirstResponder until resignFirstResponder; insertText,
  // deleteBackward and insertNewline do nothing while it is false.
  bool editing_ = false;
  bool userEdited_ = false;
};

}  // namespace ui
