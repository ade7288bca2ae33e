#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Control.h"

namespace ui {

class TextField;

inline constexpr const char* kTextFieldTextDidBeginEditingNotification =
    "TextFieldTextDidBeginEditingNotification";
inline constexpr const char* kTextFieldTextDidChangeNotification =
    "TextFieldTextDidChangeNotification";
inline constexpr const char* kTextFieldTextDidEndEditingNotification =
    "TextFieldTextDidEndEditingNotification";

// Optional answers of a text field's owner. Ranges are in UTF-16 units of the current text.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField& /*field*/) { return true; }
  virtual void textFieldDidBeginEditing(TextField& /*field*/) {}
  virtual bool textFieldShouldEndEditing(TextField& /*field*/) { return true; }
  virtual void textFieldDidEndEditing(TextField& /*field*/) {}
  virtual bool shouldChangeCharactersInRange(TextField& /*field*/,
                                             gfx::TextRange /*range*/,
                                             const std::string& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField& /*field*/) { return true; }
  // A paste was refused whole for taking the text beyond the field's maxLength().
  virtual void textFieldDidRefusePaste(TextField& /*field*/) {}
  virtual bool textFieldShouldReturn(TextField& /*field*/) { return true; }
};

enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done };
enum class KeyboardType {
  Default,
  ASCIICapable,
  NumbersAndPunctuation,
  URL,
  NumberPad,
  PhonePad,
  NamePhonePad,
  EmailAddress,
  DecimalPad
};

// One line of editable text. Becoming first responder (a tap, or a call) shows the simulated
// keyboard; typing arrives through insertText/deleteBackward/insertNewline (the host's keys or
// tests), each change asked of the delegate first with its UTF-16 range.
//
// What is typed or pasted goes in as TextEditing::oneLine makes it: a line break or tab as a
// blank, and no other control character, which no phone keyboard types and no font draws (a
// typed Return alone is the return key). The delegate is asked about that text; a change of
// nothing but control characters is none. setText takes its text as it is.
//
// A selection runs from an anchor to the caret (the keys with Shift move the caret and leave
// the anchor). While there is one, typing, a paste, Backspace and Delete replace it as one
// change the delegate is asked about, the caret keys without Shift end it at its near edge,
// and it is drawn behind the text in place of the caret. A secure field's text is never copied
// out of it. Leaving the field ends the selection.
class TextField : public Control {
 public:
  static constexpr double kClearButtonSize = 19;

  explicit TextField(const gfx::Rect& frame = {});
  ~TextField() override;
  std::string className() const override { return "TextField"; }

  const std::string& text() const { return text_; }
  // Programmatic changes skip the delegate and send no events, as on the phone.
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  std::optional<gfx::Color> placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(std::optional<gfx::Color> color);
  // The placeholder's own font (null: the text's font).
  gfx::FontPtr placeholderFont() const { return placeholderFont_; }
  void setPlaceholderFont(gfx::FontPtr font);
  gfx::FontPtr font() const { return font_; }
  void setFont(gfx::FontPtr font);
  gfx::Color textColor() const { return textColor_; }
  void setTextColor(gfx::Color color);
  gfx::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(gfx::TextAlignment alignment);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  TextFieldViewMode clearButtonMode() const { return clearMode_; }
  void setClearButtonMode(TextFieldViewMode mode);
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style);
  ReturnKeyType returnKeyType() const { return returnKey_; }
  void setReturnKeyType(ReturnKeyType type) { returnKey_ = type; }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  std::shared_ptr<View> leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> view, TextFieldViewMode mode = TextFieldViewMode::Always);
  std::shared_ptr<View> rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<View> view, TextFieldViewMode mode = TextFieldViewMode::Always);
  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  bool isEditing() const { return editing_; }
  // The most UTF-16 units the field's text is meant to hold (0: no bound). A paste that would
  // take the text beyond it is refused whole, before any of it is copied into the text or laid
  // out, and the delegate hears of it (textFieldDidRefusePaste); a paste of megabytes costs no
  // more than a short one. Typing and setText are left to the owner to check, as it likes.
  size_t maxLength() const { return maxLength_; }
  void setMaxLength(size_t units) { maxLength_ = units; }

  // --- responder
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  // Text that the user typed, pasted or cut here since setText last set it.
  bool holdsUserInput() const override { return userEdited_ && !text_.empty(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  bool insertNewline() override;
  // Replaces a UTF-16 range as typing would (the delegate is asked); answers whether it did.
  bool replaceRange(gfx::TextRange range, const std::string& replacement);
  // What the clear button does.
  void clearText();
  // Left/Right/Home/End move the caret; Paste inserts the pasteboard's text at the caret (over
  // the selection); the selection keys, Delete, Copy and Cut as KeyCommand says.
  bool handleKeyCommand(KeyCommand command) override;

  // Where typing goes, in UTF-16 units of the text (setText puts it at the end).
  size_t caretPosition() const { return caret_; }
  // Moves the caret there and ends any selection.
  void setCaretPosition(size_t position);
  // The selected UTF-16 units (length 0: none, the caret is at its location).
  gfx::TextRange selectedRange() const;
  // Selects `range` (clamped to the text), the caret at its end.
  void setSelectedRange(gfx::TextRange range);

  // --- geometry
  gfx::Rect textRect() const;
  gfx::Rect clearButtonRect() const;
  bool isClearButtonVisible() const;
  // The text as drawn (bullets for secure entry).
  std::string displayedText() const;
  // How far a text wider than the field is scrolled so that the caret stays in view (points).
  double textScrollOffset() const { return scroll_; }
  // The caret as drawn, in the field's coordinates.
  gfx::Rect caretRect() const;
  // The selection's highlight as drawn, within the text rectangle (empty: nothing selected).
  gfx::Rect selectionRect() const;

  gfx::Size sizeThatFits(gfx::Size size) const override;
  void layoutSubviews() override;
  void draw(gfx::Canvas& canvas) override;

 protected:
  void endTracking(const Touch& touch, const Event& event) override;

 private:
  bool shows(TextFieldViewMode mode) const;
  // The caret to `position` (never inside a surrogate pair); the anchor follows unless the
  // selection is `extend`ed.
  void moveCaret(size_t position, bool extend);
  // Replaces the selection (or inserts at the caret) as typing does.
  bool replaceSelection(const std::string& replacement);
  // Copy and Cut: the selection onto the pasteboard, and for a cut out of the text.
  void copySelection(bool cut);
  // Where the drawn text starts, for a text `full` points wide, in the field's coordinates.
  double textOriginX(double full) const;
  // Whether `pasted` goes in without taking the text beyond maxLength().
  bool pasteFits(const std::string& pasted) const;
  void textDidChange();
  // The width of the laid-out text up to a UTF-16 index of the text (the whole laid-out text's
  // width at its end).
  double displayedWidthTo(size_t utf16Index) const;
  // What is laid out: the displayed text from the window's start, after "…" when that is not
  // the beginning, up to the code point `end`.
  std::string windowText(size_t end) const;
  // Moves the window so that the caret is inside what is laid out.
  void placeWindow();
  // Moves the window and then the scroll offset so the caret is inside the text rectangle.
  void scrollCaretIntoView();

  std::string text_;
  std::string placeholder_;
  std::optional<gfx::Color> placeholderColor_;
  gfx::FontPtr placeholderFont_;
  size_t caret_ = 0;
  // The selection's fixed end; equal to caret_ when nothing is selected.
  size_t anchor_ = 0;
  size_t maxLength_ = 0;
  double scroll_ = 0;
  // A text layout keeps at most gfx::TextLayout::kMaxCharacters; the text, which stays whole,
  // may be longer (a paste). The field then lays out the part of it around the caret, from
  // this code point of the displayed text on, so that what is typed shows wherever it goes.
  size_t windowStart_ = 0;
  gfx::FontPtr font_;
  gfx::Color textColor_ = gfx::Color::blackColor();
  gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
  bool secure_ = false;
  TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  ReturnKeyType returnKey_ = ReturnKeyType::Default;
  KeyboardType keyboardType_ = KeyboardType::Default;
  std::shared_ptr<View> leftView_;
  std::shared_ptr<View> rightView_;
  TextFieldViewMode leftMode_ = TextFieldViewMode::Never;
  TextFieldViewMode rightMode_ = TextFieldViewMode::Never;
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
  bool userEdited_ = false;
};

}  // namespace ui
