/*
 * Implements a one-line editable text control that keeps its text as UTF-8, with the caret and the
 * selection anchor counted in UTF-16 units. Every edit (typing, Backspace, Delete, paste, cut)
 * goes through replaceSelection into replaceRange. That step cleans the text with
 * TextEditing::oneLine, asks the delegate, rewrites text_, collapses the selection after the
 * insert, scrolls, and reports through textDidChange. Geometry starts from textRect, which depends
 * on bounds, border, side views and the clear button. scrollCaretIntoView first picks a code-point
 * window of long text (placeWindow) and then a point offset (scroll_). caretRect, selectionRect
 * and draw all measure through textOriginX and displayedWidthTo, so the caret, the highlight and
 * the drawn text line up.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextEditing.h"

namespace ui {

namespace {
// Inset applied on each side of the text only when a border is drawn; the clear button is always
// inset by it from the right edge.
constexpr double kHorizontalPadding = 7;
// Width of the drawn caret; scrollCaretIntoView also subtracts it from the room so the whole caret
// stays visible.
constexpr double kCaretWidth = 2;

// A leading (high) surrogate; with isLowSurrogate it lets the caret code detect a pair and never
// stop between its halves.
bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The caret moved one character back or on, never splitting a surrogate pair.
size_t stepCaret(const std::string& text, size_t caret, bool forward) {
  // The text is converted in full on every step, so each step costs time linear in the text's
  // length. Example for "a😀", whose units are [0x61, D83D, DE00]: forward from 1 gives 3, backward
  // from 3 gives 1, backward from 1 gives 0.
  const std::u16string units = base::Text::toUtf16(text);
  // Clamped first so the indexing below stays inside the units even for a caret past the end.
  caret = std::min(caret, units.size());
  if (forward) {
    if (caret >= units.size())
      return caret;
    // Two units are skipped only when both halves of a pair are present; any other unit counts as
    // one.
    return caret + (isHighSurrogate(units[caret]) && caret + 1 < units.size() &&
                            isLowSurrogate(units[caret + 1])
                        ? 2
                        : 1);
  }
  if (caret == 0)
    return 0;
  // Backward, a unit is paired only when the low half sits just before the caret and the high half
  // just before that.
  return caret -
         (caret >= 2 && isLowSurrogate(units[caret - 1]) && isHighSurrogate(units[caret - 2]) ? 2
                                                                                              : 1);
}

}  // namespace

// The same 17-point system font that setFont falls back to, so font_ starts non-null.
TextField::TextField(const gfx::Rect& frame) : Control(frame), font_(gfx::Font::systemFont(17)) {
  setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

// Only the responder record is released and the keyboard hidden here; resignFirstResponder is not
// called, so no delegate callbacks, actions or notifications come from destruction.
TextField::~TextField() {
  if (isFirstResponder()) {
    forgetFirstResponder(this);
    Keyboard::shared().hide();
  }
}

// The text is repaired to valid UTF-8 but not passed through oneLine, the delegate is not asked,
// and no events are sent. userEdited_ is cleared, so holdsUserInput is false until the user edits
// again.
void TextField::setText(std::string text) {
  BASE_DCHECK_MAIN_THREAD();
  text_ = base::Text::repairUtf8(text);
  userEdited_ = false;
  // The caret goes to the end in UTF-16 units, with no selection: for "ab😀" both become 4.
  caret_ = anchor_ = base::Text::utf16Length(text_);
  scrollCaretIntoView();
  setNeedsDisplay();
}
void TextField::setCaretPosition(size_t position) {
  BASE_DCHECK_MAIN_THREAD();
  moveCaret(position, false);
}

// Clamps to the text's length, then backs off one unit if the position falls inside a pair.
// Example: in "😀", position 1 becomes 0.
void TextField::moveCaret(size_t position, bool extend) {
  const std::u16string units = base::Text::toUtf16(text_);
  caret_ = std::min(position, units.size());
  // Never between the two halves of a surrogate pair.
  if (caret_ > 0 && caret_ < units.size() && isHighSurrogate(units[caret_ - 1]) &&
      isLowSurrogate(units[caret_]))
    --caret_;
  // Without extend the selection collapses onto the caret; with it the anchor stays and the
  // selection grows or shrinks.
  if (!extend)
    anchor_ = caret_;
  scrollCaretIntoView();
  setNeedsDisplay();
}

gfx::TextRange TextField::selectedRange() const {
  BASE_DCHECK_MAIN_THREAD();
  // The anchor may lie on either side of the caret: anchor 5 and caret 2 give {2, 3}.
  const size_t from = std::min(anchor_, caret_);
  return {from, std::max(anchor_, caret_) - from};
}

void TextField::setSelectedRange(gfx::TextRange range) {
  BASE_DCHECK_MAIN_THREAD();
  // The first move clamps and snaps the location and collapses onto it. The second move extends to
  // the end, whose length is first clamped to the text's length. Example on "hello": {3, 10} gives
  // end 3+5=8, which is clamped to 5, so the range is {3, 2}.
  moveCaret(range.location, false);
  const size_t start = caret_;
  moveCaret(range.location + std::min(range.length, base::Text::utf16Length(text_)), true);
  anchor_ = start;
}
void TextField::setPlaceholderFont(gfx::FontPtr font) {
  // May be null; draw then uses font_ for the placeholder.
  placeholderFont_ = std::move(font);
  setNeedsDisplay();
}
void TextField::setPlaceholder(std::string placeholder) {
  BASE_DCHECK_MAIN_THREAD();
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}
void TextField::setPlaceholderColor(std::optional<gfx::Color> color) {
  BASE_DCHECK_MAIN_THREAD();
  placeholderColor_ = color;
  setNeedsDisplay();
}
void TextField::setFont(gfx::FontPtr font) {
  BASE_DCHECK_MAIN_THREAD();
  // A null font falls back to the system font, so font_ stays non-null for caretRect,
  // selectionRect, sizeThatFits and draw, which dereference it.
  font_ = font ? std::move(font) : gfx::Font::systemFont(17);
  setNeedsDisplay();
}
void TextField::setTextColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  textColor_ = color;
  setNeedsDisplay();
}
void TextField::setTextAlignment(gfx::TextAlignment alignment) {
  BASE_DCHECK_MAIN_THREAD();
  alignment_ = alignment;
  setNeedsDisplay();
}
void TextField::setSecureTextEntry(bool secure) {
  BASE_DCHECK_MAIN_THREAD();
  secure_ = secure;
  setNeedsDisplay();
}
void TextField::setClearButtonMode(TextFieldViewMode mode) {
  BASE_DCHECK_MAIN_THREAD();
  clearMode_ = mode;
  setNeedsDisplay();
}
void TextField::setBorderStyle(TextBorderStyle style) {
  BASE_DCHECK_MAIN_THREAD();
  borderStyle_ = style;
  setNeedsDisplay();
}
void TextField::setLeftView(std::shared_ptr<View> view, TextFieldViewMode mode) {
  BASE_DCHECK_MAIN_THREAD();
  // The old view is detached before being replaced. A layout is requested because textRect and the
  // side views' frames depend on it.
  if (leftView_)
    leftView_->removeFromSuperview();
  leftView_ = std::move(view);
  leftMode_ = mode;
  if (leftView_)
    addSubview(leftView_);
  setNeedsLayout();
}
void TextField::setRightView(std::shared_ptr<View> view, TextFieldViewMode mode) {
  BASE_DCHECK_MAIN_THREAD();
  if (rightView_)
    rightView_->removeFromSuperview();
  rightView_ = std::move(view);
  rightMode_ = mode;
  if (rightView_)
    addSubview(rightView_);
  setNeedsLayout();
}

// Maps a view mode to visibility given editing_; the final return covers values outside the
// enumerators.
bool TextField::shows(TextFieldViewMode mode) const {
  switch (mode) {
    case TextFieldViewMode::Never:
      return false;
    case TextFieldViewMode::WhileEditing:
      return editing_;
    case TextFieldViewMode::UnlessEditing:
      return !editing_;
    case TextFieldViewMode::Always:
      return true;
  }
  return false;
}

bool TextField::becomeFirstResponder() {
  BASE_DCHECK_MAIN_THREAD();
  if (isFirstResponder())
    return true;
  if (!canBecomeFirstResponder())
    return false;
  // Holds a strong reference for the rest of the call, so a delegate callback or action that drops
  // the field's last owner cannot destroy it midway. shared_from_this requires the field to be
  // owned by a shared_ptr.
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this))
    return false;
  // The flag is set around the base call so that a previous text field resigning during it skips
  // hiding the keyboard (see resignFirstResponder). Moving from field to field then does not hide
  // the keyboard and show it again.
  Keyboard::shared().setHandingOver(true);
  const bool became = Control::becomeFirstResponder();
  Keyboard::shared().setHandingOver(false);
  // If the base class refuses, editing_ stays false and nothing is announced.
  if (!became)
    return false;
  // editing_ is set before the keyboard, the delegate and the actions hear of it, so
  // shows(WhileEditing) already answers true for them.
  editing_ = true;
  Keyboard::shared().show();
  if (auto d = delegate())
    d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidBegin);
  base::NotificationCenter::defaultCenter().post(kTextFieldTextDidBeginEditingNotification, this);
  setNeedsLayout();
  setNeedsDisplay();
  return true;
}

bool TextField::resignFirstResponder() {
  BASE_DCHECK_MAIN_THREAD();
  if (!isFirstResponder())
    return true;
  // weak_from_this().lock() gives null instead of throwing when the field is not shared-owned, so
  // resigning still proceeds.
  auto keep = weak_from_this().lock();
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this))
    return false;
  if (!Control::resignFirstResponder())
    return false;
  editing_ = false;
  // Leaving the field collapses any selection onto the caret.
  anchor_ = caret_;
  if (!Keyboard::shared().isHandingOver())
    Keyboard::shared().hide();
  if (auto d = delegate())
    d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  base::NotificationCenter::defaultCenter().post(kTextFieldTextDidEndEditingNotification, this);
  setNeedsLayout();
  setNeedsDisplay();
  return true;
}

void TextField::textDidChange() {
  // Only the user's edits come here; setText does not.
  userEdited_ = true;
  // Called only from replaceRange and clearText, so every user edit sends EditingChanged and posts
  // the change notification.
  sendActionsForControlEvents(ControlEventEditingChanged);
  base::NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, this);
  setNeedsDisplay();
}

bool TextField::replaceRange(gfx::TextRange range, const std::string& replacement) {
  BASE_DCHECK_MAIN_THREAD();
  // A range outside the text is refused before any cleaning or delegate call.
  if (!TextEditing::isValid(text_, range))
    return false;
  // Typed or pasted alike: one line, without control characters.
  const std::string clean = TextEditing::oneLine(replacement);
  // An insertion that cleans to nothing, such as one of only control characters, is not a change:
  // the delegate is not asked and no event is sent. A deletion still passes because its length is
  // non-zero.
  if (clean.empty() && range.length == 0)
    return false;
  // The delegate sees the cleaned text, not what was typed or pasted.
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, clean)) {
    return false;
  }
  text_ = TextEditing::replace(text_, range, clean);
  // The caret lands after the inserted text with nothing selected: replacing {2, 3} with "xy" puts
  // it at 4.
  caret_ = anchor_ = range.location + base::Text::utf16Length(clean);
  scrollCaretIntoView();
  textDidChange();
  return true;
}

void TextField::insertText(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  // Ignored unless the field is editing, and for empty input.
  if (!editing_ || text.empty())
    return;
  // Line breaks do not go into a one-line field.
  if (text == "\n" || text == "\r") {
    insertNewline();
    return;
  }
  replaceSelection(text);
}

bool TextField::replaceSelection(const std::string& replacement) {
  const size_t length = base::Text::utf16Length(text_);
  gfx::TextRange range = selectedRange();
  // The selection is clamped to the current length before replaceRange validates it: on a 3-unit
  // text, {2, 5} becomes {2, 1}.
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  return replaceRange(range, replacement);
}

void TextField::copySelection(bool cut) {
  const gfx::TextRange range = selectedRange();
  // A password stays in its field.
  if (secure_ || range.length == 0 || !TextEditing::isValid(text_, range))
    return;
  // The UTF-16 range is turned into byte offsets to cut the UTF-8 text. In "é😀", {1, 2} gives
  // bytes 2 to 6, because "é" is 2 bytes and 1 unit and "😀" is 4 bytes and 2 units.
  const size_t from = base::Text::byteOffsetOfUtf16Index(text_, range.location);
  const size_t to = base::Text::byteOffsetOfUtf16Index(text_, range.end());
  std::string selected = text_.substr(from, to - from);
  // A cut the delegate refuses leaves the pasteboard as it was, so nothing is lost either way.
  if (cut && !replaceRange(range, ""))
    return;
  Pasteboard::general().setString(std::move(selected));
}

void TextField::deleteBackward() {
  BASE_DCHECK_MAIN_THREAD();
  if (!editing_)
    return;
  // A selection is removed whole, as one change.
  if (selectedRange().length > 0) {
    replaceSelection("");
    return;
  }
  if (text_.empty() || caret_ == 0)
    return;
  // The character before the caret, which is two UTF-16 units outside the Basic Multilingual
  // Plane.
  const size_t from = stepCaret(text_, caret_, false);
  replaceRange({from, caret_ - from}, "");
}

bool TextField::handleKeyCommand(KeyCommand command) {
  // Returns false while not editing so the caller can route the key elsewhere. Handled commands
  // return true even when nothing changes.
  if (!editing_)
    return false;
  // Taken before any move, so the Left and Right cases collapse to the selection's edges as they
  // were.
  const gfx::TextRange selected = selectedRange();
  switch (command) {
    case KeyCommand::Left:
      // A selection ends at its near edge, as on the desktop, instead of the caret stepping.
      moveCaret(selected.length > 0 ? selected.location : stepCaret(text_, caret_, false), false);
      return true;
    case KeyCommand::Right:
      moveCaret(selected.length > 0 ? selected.end() : stepCaret(text_, caret_, true), false);
      return true;
    case KeyCommand::Home:
      moveCaret(0, false);
      return true;
    case KeyCommand::End:
      moveCaret(base::Text::utf16Length(text_), false);
      return true;
    case KeyCommand::SelectLeft:
      moveCaret(stepCaret(text_, caret_, false), true);
      return true;
    case KeyCommand::SelectRight:
      moveCaret(stepCaret(text_, caret_, true), true);
      return true;
    case KeyCommand::SelectHome:
      moveCaret(0, true);
      return true;
    case KeyCommand::SelectEnd:
      moveCaret(base::Text::utf16Length(text_), true);
      return true;
    case KeyCommand::SelectAll:
      // Anchor at 0 and caret at the end.
      setSelectedRange({0, base::Text::utf16Length(text_)});
      return true;
    case KeyCommand::DeleteForward:
      if (selected.length > 0)
        replaceSelection("");
      else if (const size_t next = stepCaret(text_, caret_, true); next > caret_)
        replaceRange({caret_, next - caret_}, "");
      return true;
    case KeyCommand::Copy:
    case KeyCommand::Cut:
      copySelection(command == KeyCommand::Cut);
      return true;
    case KeyCommand::Paste: {
      Pasteboard& board = Pasteboard::general();
      board.takeDesktopChange();
      auto text = board.string();
      // An absent or empty pasteboard string changes nothing but still counts as handled.
      if (!text || text->empty())
        return true;
      // With a bound set, an oversized paste is refused whole and only the delegate hears of it;
      // nothing is inserted.
      if (maxLength_ > 0 && !pasteFits(*text)) {
        if (auto d = delegate())
          d->textFieldDidRefusePaste(*this);
        return true;
      }
      replaceSelection(*text);
      return true;
    }
    default:
      return false;
  }
}

bool TextField::pasteFits(const std::string& pasted) const {
  // What is selected makes room: the paste takes its place.
  const size_t now = base::Text::utf16Length(text_) - selectedRange().length;
  const size_t room = maxLength_ > now ? maxLength_ - now : 0;
  // Each UTF-16 unit comes from at most three bytes (of UTF-8, four for two units, or of a
  // broken sequence repaired to one replacement character): a text of more than three bytes a
  // unit of room is too long without being read (unless it is mostly control characters, left
  // out of the field, which nobody pastes for their own sake).
  if (pasted.size() > room * 3)
    return false;
  // The exact test measures the cleaned text: with room 5, "héllo" is 6 bytes, passes the byte
  // test, and cleans to 5 units, which fits.
  return base::Text::utf16Length(TextEditing::oneLine(pasted)) <= room;
}

bool TextField::insertNewline() {
  BASE_DCHECK_MAIN_THREAD();
  // Sending actions and resigning can release the field's owner, so a strong reference is held.
  // The call reports Return as handled even when the delegate declines it.
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this))
    return true;
  // Return ends editing only when EditingDidEndOnExit is among allControlEvents(); otherwise it
  // does nothing further.
  if (allControlEvents() & ControlEventEditingDidEndOnExit) {
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    resignFirstResponder();
  }
  return true;
}

void TextField::clearText() {
  BASE_DCHECK_MAIN_THREAD();
  // The delegate is asked before the empty check, so it hears of a clear even on an empty field.
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this))
    return;
  if (text_.empty())
    return;
  text_.clear();
  // The field resets caret, anchor, scroll and window directly instead of calling
  // scrollCaretIntoView. Unlike setText(""), it sends the change events.
  caret_ = anchor_ = 0;
  scroll_ = 0;
  windowStart_ = 0;
  textDidChange();
}

bool TextField::isClearButtonVisible() const {
  BASE_DCHECK_MAIN_THREAD();
  return !text_.empty() && shows(clearMode_);
}

gfx::Rect TextField::clearButtonRect() const {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  // Example with bounds x 0 and width 200: right is 193 and the button spans x 174 to 193. A
  // visible 30-point right view moves it to x 144 to 163.
  double right = b.maxX() - kHorizontalPadding;
  if (rightView_ && shows(rightMode_))
    right -= rightView_->frame().width();
  return {right - kClearButtonSize, b.midY() - kClearButtonSize / 2, kClearButtonSize,
          kClearButtonSize};
}

gfx::Rect TextField::textRect() const {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  // Padding only with a border. A visible left view replaces the left edge with its own right
  // edge, and the right edge stops at a visible right view and 4 points short of a visible clear
  // button. The width never goes negative.
  double left = b.minX() + (borderStyle_ == TextBorderStyle::None ? 0 : kHorizontalPadding);
  double right = b.maxX() - (borderStyle_ == TextBorderStyle::None ? 0 : kHorizontalPadding);
  if (leftView_ && shows(leftMode_))
    left = leftView_->frame().maxX();
  if (rightView_ && shows(rightMode_))
    right = std::min(right, rightView_->frame().minX());
  if (isClearButtonVisible())
    right = std::min(right, clearButtonRect().minX() - 4);
  return {left, b.minY(), std::max(0.0, right - left), b.height()};
}

std::string TextField::displayedText() const {
  BASE_DCHECK_MAIN_THREAD();
  if (!secure_)
    return text_;
  std::string bullets;
  // One bullet per code point, so "😀" shows a single bullet although it is two UTF-16 units;
  // displayedWidthTo counts in code points to match.
  for (size_t i = 0, n = base::Text::codePointCount(text_); i < n; ++i)
    bullets += "\u2022";
  return bullets;
}

std::string TextField::windowText(size_t end) const {
  const std::string shown = displayedText();
  // Byte length of the first windowStart_ code points of the shown text.
  const size_t from = base::Text::prefixCodePoints(shown, windowStart_).size();
  std::string out = windowStart_ > 0 ? "\u2026" : "";
  // With "abcdefg", windowStart_ 3 and end 5, the result is "…de". An end at or before the window
  // start leaves only the "…" or nothing, and npos takes the rest.
  out += base::Text::prefixCodePoints(std::string_view(shown).substr(from),
                                      end > windowStart_ ? end - windowStart_ : 0);
  return out;
}

double TextField::displayedWidthTo(size_t utf16Index) const {
  // UTF-16 index to code points of the prefix, then to laid-out text, then to width. The width
  // therefore includes the leading "…" when the window does not start at 0.
  const std::string prefix =
      windowText(base::Text::codePointCount(base::Text::prefixUtf16(text_, utf16Index)));
  return prefix.empty() ? 0 : gfx::TextLayout::measure(prefix, font_).width;
}

void TextField::placeWindow() {
  constexpr size_t kMax = gfx::TextLayout::kMaxCharacters;
  // Room kept clear at the window's end: the layout's "…" and a cut that backs off to the
  // start of a grapheme.
  constexpr size_t kSlack = 64;
  // A text within the layout limit is laid out whole.
  if (base::Text::codePointCount(text_) <= kMax) {
    windowStart_ = 0;
    return;
  }
  const size_t caret = base::Text::codePointCount(base::Text::prefixUtf16(text_, caret_));
  // The window stays put while the caret lies between its start and kSlack code points before its
  // end, so typing does not shift it on every key.
  if (caret >= windowStart_ && caret + kSlack <= windowStart_ + kMax)
    return;
  // Otherwise the caret is re-centred: with the caret kMax/2 + 100 code points in, the window
  // starts at 100.
  windowStart_ = caret > kMax / 2 ? caret - kMax / 2 : 0;
}

void TextField::scrollCaretIntoView() {
  placeWindow();
  const double room = textRect().width() - kCaretWidth;
  // Width of the whole laid-out window, which is what draw lays out.
  const double full = text_.empty() ? 0 : displayedWidthTo(base::Text::utf16Length(text_));
  // A text the field shows whole stays where it is: scrolling it by the caret's width would
  // cut its first character; the caret then stands over the last one's edge.
  if (full <= textRect().width() || room <= 0) {
    scroll_ = 0;
    return;
  }
  // The minimum scroll that brings the caret in: caretX 250 with room 198 and scroll 0 gives 52.
  const double caretX = displayedWidthTo(caret_);
  if (caretX - scroll_ > room)
    scroll_ = caretX - room;
  if (caretX - scroll_ < 0)
    scroll_ = caretX;
  // The early return above guarantees full > room, so the clamp's bounds are ordered.
  scroll_ = std::clamp(scroll_, 0.0, full - room);
}

double TextField::textOriginX(double full) const {
  const gfx::Rect r = textRect();
  // Overflowing text starts at the rectangle's left edge shifted by the scroll offset.
  if (full > r.width())
    return r.x() - scroll_;
  // Fits: placed as the alignment says.
  if (alignment_ == gfx::TextAlignment::Center)
    return r.midX() - full / 2;
  if (alignment_ == gfx::TextAlignment::Right)
    return r.maxX() - full;
  return r.x();
}

gfx::Rect TextField::caretRect() const {
  const gfx::Rect r = textRect();
  const double h = font_->lineHeight();
  const double full = text_.empty() ? 0 : displayedWidthTo(base::Text::utf16Length(text_));
  double start = textOriginX(full);
  // A caret at the end of a right-aligned text stands inside the field.
  if (full <= r.width() && alignment_ == gfx::TextAlignment::Right)
    start = std::max(r.x(), start - kCaretWidth);
  // Kept wholly inside the text rectangle even when the measured position overflows it.
  const double x = std::clamp(start + displayedWidthTo(caret_), r.x(), r.maxX() - kCaretWidth);
  return {x, r.midY() - h / 2, kCaretWidth, h};
}

gfx::Rect TextField::selectionRect() const {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::TextRange range = selectedRange();
  if (range.length == 0 || text_.empty())
    return {};
  const gfx::Rect r = textRect();
  const double h = font_->lineHeight();
  const double start = textOriginX(displayedWidthTo(base::Text::utf16Length(text_)));
  // Both edges use the same origin and widths as the drawing. They are clamped to the text
  // rectangle so scrolled-out text is not highlighted.
  const double from = std::clamp(start + displayedWidthTo(range.location), r.x(), r.maxX());
  const double to = std::clamp(start + displayedWidthTo(range.end()), r.x(), r.maxX());
  return {from, r.midY() - h / 2, std::max(0.0, to - from), h};
}

gfx::Size TextField::sizeThatFits(gfx::Size) const {
  BASE_DCHECK_MAIN_THREAD();
  // Ignores the proposed size. With no text it measures the placeholder, and a single blank when
  // that is empty too, so the height is never zero.
  const std::string shown = text_.empty() ? placeholder_ : displayedText();
  const gfx::Size s = gfx::TextLayout::measure(shown.empty() ? " " : shown, font_);
  const double pad = borderStyle_ == TextBorderStyle::None ? 0 : 2 * kHorizontalPadding;
  // Border padding is added to the width, and the height is at least the line height plus 4, both
  // rounded up.
  return {std::ceil(s.width + pad), std::ceil(std::max(s.height, font_->lineHeight()) + 4)};
}

void TextField::layoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  Control::layoutSubviews();
  // Side views keep their own size; each is centred vertically, pinned to its edge and hidden when
  // its mode says so.
  scrollCaretIntoView();
  const gfx::Rect b = bounds();
  if (leftView_) {
    leftView_->setHidden(!shows(leftMode_));
    const gfx::Size s = leftView_->frame().size;
    leftView_->setFrame({b.minX(), b.midY() - s.height / 2, s.width, s.height});
  }
  if (rightView_) {
    rightView_->setHidden(!shows(rightMode_));
    const gfx::Size s = rightView_->frame().size;
    rightView_->setFrame({b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height});
  }
}

void TextField::endTracking(const Touch& touch, const Event& event) {
  Control::endTracking(touch, event);
  const gfx::Point p = touch.locationInView(this);
  if (!bounds().contains(p))
    return;
  // Only a touch that ends inside the bounds counts. The clear button's hit area reaches 6 points
  // beyond it on each side, and a tap there clears without starting editing.
  if (isClearButtonVisible() && clearButtonRect().insetBy(-6, -6).contains(p)) {
    clearText();
    return;
  }
  becomeFirstResponder();
}

void TextField::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  switch (borderStyle_) {
    case TextBorderStyle::None:
      break;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel:
      canvas.setStrokeColor(gfx::Color::fromWhite(0.2));
      canvas.setLineWidth(1);
      canvas.strokeRect(b.insetBy(0.5, 0.5));
      break;
    case TextBorderStyle::RoundedRect:
      canvas.setFillColor(gfx::Color::whiteColor());
      canvas.fill(gfx::Path::roundedRect(b, 5));
      canvas.setStrokeColor(gfx::Color::fromWhite(0.8));
      canvas.setLineWidth(1);
      canvas.stroke(gfx::Path::roundedRect(b.insetBy(0.5, 0.5), 5));
      break;
  }
  const gfx::Rect r = textRect();
  // Drawn in this order: border, highlight, text, caret, clear button. The highlight goes before
  // the text so it sits behind it, and it appears only while editing.
  const gfx::Rect selection = editing_ ? selectionRect() : gfx::Rect{};
  if (selection.width() > 0) {
    canvas.setFillColor(tintColor().withAlpha(0.3));
    canvas.fillRect(selection);
  }
  const bool placeholder = text_.empty();
  if (placeholder) {
    gfx::FontPtr font = placeholderFont_ ? placeholderFont_ : font_;
    gfx::TextLayout layout(placeholder_, font,
                           placeholderColor_.value_or(gfx::Color::fromWhite(0.7)));
    layout.setMaxSize({r.width(), 0});
    layout.setMaxLines(1);
    layout.setLineBreakMode(gfx::LineBreakMode::Clip);
    const double h = std::max(layout.size().height, font->lineHeight());
    // A clipped line is laid out unwrapped, so the field places it by its alignment itself; a
    // placeholder wider than the field keeps its start in view.
    const double w = std::min(layout.size().width, r.width());
    double x = r.x();
    // The placeholder is aligned by hand because a clipped layout is not aligned for the field;
    // nothing is drawn when it is empty.
    if (alignment_ == gfx::TextAlignment::Right)
      x = r.maxX() - w;
    else if (alignment_ == gfx::TextAlignment::Center)
      x = r.x() + (r.width() - w) / 2;
    if (!placeholder_.empty())
      layout.drawInRect(canvas, {x, r.midY() - h / 2, r.maxX() - x, h});
  } else {
    // npos lays out the whole window from windowStart_.
    gfx::TextLayout layout(windowText(std::string::npos), font_, textColor_);
    layout.setMaxLines(1);
    const double w = layout.size().width;
    const double h = std::max(layout.size().height, font_->lineHeight());
    const double y = r.midY() - h / 2;
    canvas.save();
    // Clipped so scrolled text never draws over padding, side views or the clear button.
    canvas.clipToRect(r);
    if (w <= r.width()) {
      layout.setMaxSize({r.width(), 0});
      layout.setAlignment(alignment_);
      layout.drawInRect(canvas, {r.x(), y, r.width(), h});
    } else {
      // Wider than the field: scrolled so that the caret stays in view.
      layout.drawInRect(canvas, {r.x() - scroll_, y, w + 1, h});
    }
    canvas.restore();
  }
  // The caret is drawn only when no highlight is, so a selection replaces it.
  if (editing_ && selection.width() <= 0) {
    canvas.setFillColor(tintColor());
    canvas.fillRect(caretRect());
  }
  if (isClearButtonVisible()) {
    const gfx::Rect c = clearButtonRect();
    canvas.setFillColor(gfx::Color::fromWhite(0.75));
    canvas.fillEllipse(c);
    canvas.setStrokeColor(gfx::Color::whiteColor());
    canvas.setLineWidth(1.5);
    const gfx::Rect x = c.insetBy(6, 6);
    canvas.strokeLine({x.minX(), x.minY()}, {x.maxX(), x.maxY()});
    canvas.strokeLine({x.maxX(), x.minY()}, {x.minX(), x.maxY()});
  }
}

}  // namespace ui
