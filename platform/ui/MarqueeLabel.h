#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

class DisplayLink;

// A one-line label whose text, when it is wider than the label, scrolls sideways for ever (a
// marquee). The text moves left at an even speed: one pass of scrollDuration() seconds carries
// it over its own width plus trailingBuffer() points, and a second copy follows after that gap,
// so the loop has no seam; both ends then fade out over fadeLength() points. A text that fits
// stands still, placed by the alignment, and does not fade.
//
// The scroll position is read from the clock when the label draws, so a manual clock moves it
// in tests; while the label scrolls where it can be seen (in a window, under no hidden view) it
// asks for a redraw at every display tick.
// A change of text, font or width starts the pass again at the text's start. Main thread only.
//
// A pass takes the same time whatever the text's length, so a text far longer than any title
// would race past unreadably: what scrolls is the text cut to kMaxCharacters, ending in "…".
class MarqueeLabel : public View {
 public:
  static constexpr double kDefaultScrollDuration = 7.0;
  static constexpr size_t kMaxCharacters = 100;

  explicit MarqueeLabel(const gfx::Rect& frame = {});
  ~MarqueeLabel() override;
  std::string className() const override { return "MarqueeLabel"; }

  // The text as set, whole.
  const std::string& text() const { return text_; }
  void setText(std::string text);
  // What is drawn: text() cut to kMaxCharacters code points with "…" at the end.
  const std::string& shownText() const { return shown_; }
  gfx::FontPtr font() const { return font_; }
  // Null puts the system font of 17 points back.
  void setFont(gfx::FontPtr font);
  gfx::Color textColor() const { return textColor_; }
  void setTextColor(gfx::Color color);
  gfx::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(gfx::TextAlignment alignment);
  // Seconds of one pass (the text and the gap); values not above 0 keep the text still.
  double scrollDuration() const { return scrollDuration_; }
  void setScrollDuration(double seconds);
  double fadeLength() const { return fadeLength_; }
  void setFadeLength(double points);
  // The gap between the end of the text and its next copy.
  double trailingBuffer() const { return trailingBuffer_; }
  void setTrailingBuffer(double points);

  // The text's width on one line.
  double textWidth() const;
  // The text is wider than the label and moves.
  bool isScrolling() const;
  // How far the text has moved left by now, from 0 up to (not including) its width plus the
  // gap; 0 while it stands still.
  double scrollOffset() const;

  gfx::Size sizeThatFits(gfx::Size size) const override;
  gfx::Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  void didMoveToWindow() override;
  void draw(gfx::Canvas& canvas) override;

 private:
  gfx::AttributedString displayText() const;
  void restart();
  // In a window, and neither it nor a view above it hidden.
  bool canBeSeen() const;
  void updateTicking();

  std::string text_;
  std::string shown_;
  gfx::FontPtr font_;
  gfx::Color textColor_ = gfx::Color::blackColor();
  gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
  double scrollDuration_ = kDefaultScrollDuration;
  double fadeLength_ = 0;
  double trailingBuffer_ = 0;
  double start_ = 0;
  double laidOutWidth_ = -1;
  std::shared_ptr<DisplayLink> link_;
};

}  // namespace ui
