/*
 * Implements a scrolling, wrapping text view that always types at the end of its text and deletes
 * from the end. Every text change goes through textChanged, which marks layout and display. For
 * user edits only, it also calls the delegate and posts kTextViewTextDidChangeNotification.
 * layoutSubviews sizes the scroll content to the measured text height, and draw renders the text
 * in that height, with a caret after the last character while editing. becomeFirstResponder and
 * resignFirstResponder show or hide the shared keyboard and report to the delegate.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextEditing.h"

namespace ui {

// Defaults are the 12-point system font (the same one setFont falls back to on null), a white
// background, and vertical bounce even when the text is shorter than the view.
TextView::TextView(const gfx::Rect& frame) : ScrollView(frame), font_(gfx::Font::systemFont(12)) {
  setBackgroundColor(gfx::Color::whiteColor());
  setAlwaysBounceVertical(true);
}

// Drops the first-responder record directly rather than going through resignFirstResponder and its
// delegate call, then hides the shared keyboard itself.
TextView::~TextView() {
  if (isFirstResponder()) {
    forgetFirstResponder(this);
    Keyboard::shared().hide();
  }
}

void TextView::setText(std::string text) {
  BASE_DCHECK_MAIN_THREAD();
  // Invalid UTF-8 is repaired before it is stored, so UTF-16 lengths and layout always see valid
  // text. A programmatic set clears userEdited_ and notifies no delegate or observer.
  text_ = base::Text::repairUtf8(text);
  userEdited_ = false;
  textChanged(false);
}
void TextView::setFont(gfx::FontPtr font) {
  BASE_DCHECK_MAIN_THREAD();
  font_ = font ? std::move(font) : gfx::Font::systemFont(12);
  textChanged(false);
}
void TextView::setTextColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  textColor_ = color;
  setNeedsDisplay();
}
void TextView::setTextAlignment(gfx::TextAlignment alignment) {
  BASE_DCHECK_MAIN_THREAD();
  alignment_ = alignment;
  setNeedsDisplay();
}
void TextView::setTextContainerInset(const gfx::EdgeInsets& inset) {
  BASE_DCHECK_MAIN_THREAD();
  inset_ = inset;
  textChanged(false);
}

void TextView::textChanged(bool byUser) {
  setNeedsLayout();
  setNeedsDisplay();
  if (!byUser)
    return;
  // Keeps the view alive while the delegate and the notification observers run, since either may
  // release it.
  auto keep = shared_from_this();
  if (auto d = textDelegate())
    d->textViewDidChange(*this);
  base::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification, this);
}

bool TextView::becomeFirstResponder() {
  BASE_DCHECK_MAIN_THREAD();
  if (isFirstResponder())
    return true;
  if (!canBecomeFirstResponder())
    return false;
  if (auto d = textDelegate(); d && !d->textViewShouldBeginEditing(*this))
    return false;
  // While the handover flag is up, a text view that resigns during the base call leaves the
  // keyboard shown, so focus moving between fields does not hide and reshow it.
  Keyboard::shared().setHandingOver(true);
  const bool became = ScrollView::becomeFirstResponder();
  Keyboard::shared().setHandingOver(false);
  if (!became)
    return false;
  editing_ = true;
  Keyboard::shared().show();
  if (auto d = textDelegate())
    d->textViewDidBeginEditing(*this);
  setNeedsDisplay();
  return true;
}

bool TextView::resignFirstResponder() {
  BASE_DCHECK_MAIN_THREAD();
  if (!isFirstResponder())
    return true;
  if (!ScrollView::resignFirstResponder())
    return false;
  editing_ = false;
  if (!Keyboard::shared().isHandingOver())
    Keyboard::shared().hide();
  if (auto d = textDelegate())
    d->textViewDidEndEditing(*this);
  setNeedsDisplay();
  return true;
}

bool TextView::replaceRange(gfx::TextRange range, const std::string& replacement) {
  BASE_DCHECK_MAIN_THREAD();
  // The range is checked against the current text before the delegate sees it; an invalid range
  // changes nothing and returns false.
  if (!TextEditing::isValid(text_, range))
    return false;
  const std::string clean = base::Text::repairUtf8(replacement);
  if (auto d = textDelegate(); d && !d->shouldChangeTextInRange(*this, range, clean))
    return false;
  text_ = TextEditing::replace(text_, range, clean);
  userEdited_ = true;
  textChanged(true);
  return true;
}

void TextView::insertText(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  if (!editing_ || text.empty())
    return;
  // Typing always lands at the end of the text, since no caret position is kept; the delegate can
  // still veto it through replaceRange.
  replaceRange(TextEditing::end(text_), text);
}

void TextView::deleteBackward() {
  BASE_DCHECK_MAIN_THREAD();
  if (!editing_ || text_.empty())
    return;
  replaceRange(TextEditing::lastCharacter(text_), "");
}

bool TextView::insertNewline() {
  BASE_DCHECK_MAIN_THREAD();
  if (!editing_)
    return false;
  insertText("\n");
  return true;
}

gfx::Size TextView::sizeThatFits(gfx::Size size) const {
  BASE_DCHECK_MAIN_THREAD();
  // A non-positive width means the current bounds width. Empty text is measured as a single space,
  // so an empty view still gets one line of height; the height is rounded up to a whole point.
  const double width = size.width > 0 ? size.width : bounds().width();
  const gfx::Size s = gfx::TextLayout::measure(text_.empty() ? " " : text_, font_,
                                               {width - inset_.left - inset_.right, 0});
  return {width, std::ceil(s.height + inset_.top + inset_.bottom)};
}

void TextView::layoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  ScrollView::layoutSubviews();
  const gfx::Size fit = sizeThatFits({bounds().width(), 0});
  const gfx::Size before = contentSize();
  // Content width equals the bounds width, so the view only ever scrolls vertically.
  setContentSize({bounds().width(), fit.height});
  // The text is drawn in the content's height.
  if (contentSize() != before)
    setNeedsDisplay();
}

void TextView::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect area{inset_.left, inset_.top, bounds().width() - inset_.left - inset_.right,
                       std::max(0.0, contentSize().height - inset_.top - inset_.bottom)};
  gfx::TextLayout layout(text_, font_, textColor_);
  layout.setMaxSize({area.width(), 0});
  layout.setAlignment(alignment_);
  if (!text_.empty())
    layout.drawInRect(canvas, area);
  if (editing_) {
    // The caret goes after the last character, counted in UTF-16 units. It is 2 points wide and at
    // least one font line tall, so it still shows when the text is empty.
    const gfx::Rect caret = layout.caretRect(base::Text::utf16Length(text_));
    canvas.setFillColor(tintColor());
    canvas.fillRect({area.x() + caret.x(), area.y() + caret.y(), 2,
                     std::max(caret.height(), font_->lineHeight())});
  }
  ScrollView::draw(canvas);
}

void TextView::touchesEnded(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  (void)touches;
  (void)event;
  if (editable_)
    becomeFirstResponder();
}

}  // namespace ui
