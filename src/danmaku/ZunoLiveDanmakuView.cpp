/*
 * Builds and sizes the rows of the interaction list. rowText() picks the attributed text for a
 * comment, gift or welcome model; sizeForRowWithDanmaku() measures it at the label's width; and
 * updateData() stores the model and frames the one multi-line label. A tap on a comment row is
 * tested against the width of its name prefix and passed to the delegate's addToBalckList.
 * Measuring leaves the measured text in the label, which updateData() and updateFlowingGiftData()
 * rely on.
 */
#include "danmaku/ZunoLiveDanmakuView.h"

#include <limits>
#include <string>

#include "danmaku/ZunoLiveDanmakuGift.h"
#include "danmaku/ZunoLiveDanmakuMsg.h"
#include "danmaku/ZunoLiveDanmakuTagManager.h"
#include "danmaku/ZunoLiveDanmakuWelcome.h"
#include "gift/ZunoLiveGiftManager.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

constexpr gfx::Color kTextColor = gfx::Color::rgb(33, 33, 33);
constexpr gfx::Color kNameGrey = gfx::Color::rgb(153, 153, 153);
constexpr gfx::Color kGiverPink = gfx::Color::rgb(251, 114, 153);
constexpr gfx::Color kAnnualColor = gfx::Color::rgb(255, 162, 66);
constexpr gfx::Color kMonthlyColor = gfx::Color::rgb(251, 114, 153);
// The first line of a row, and the bottom of its second, for the name's hit test.
constexpr double kFirstLine = 16;
constexpr double kSecondLine = 30.3;

size_t units(const std::string& text) {
  // The attributed-string ranges below are counted with this, in UTF-16 units rather than bytes.
  return base::Text::utf16Length(text);
}

gfx::TextAttributes plain(gfx::Color color) {
  gfx::TextAttributes attributes;
  attributes.font = gfx::Font::systemFont(ZunoLiveDanmakuView::kFontSize);
  attributes.foregroundColor = color;
  return attributes;
}

// An inline picture sitting 4 points below the baseline.
gfx::AttributedString attachment(gfx::ImagePtr image, gfx::Size size) {
  return gfx::AttributedString::withAttachment(
      gfx::TextAttachment{std::move(image), {0, -4, size.width, size.height}}, plain(kTextColor));
}

}  // namespace

ZunoLiveDanmakuView::ZunoLiveDanmakuView(const gfx::Rect& frame) : ui::View(frame) {
  danmakuLabel_ = std::make_shared<ui::Label>();
  danmakuLabel_->setTextAlignment(gfx::TextAlignment::Left);
  danmakuLabel_->setNumberOfLines(0);
  danmakuLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
  danmakuLabel_->setFont(gfx::Font::systemFont(kFontSize));
  addSubview(danmakuLabel_);
}

std::shared_ptr<ZunoLiveDanmakuView> ZunoLiveDanmakuView::make(const gfx::Rect& frame) {
  auto view = std::make_shared<ZunoLiveDanmakuView>(frame);
  std::weak_ptr<ZunoLiveDanmakuView> weak = view;
  view->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      base::bindWeak(weak, [](ZunoLiveDanmakuView& self, ui::GestureRecognizer& tap) {
        if (tap.state() == ui::GestureState::Ended)
          self.clickAction(tap.locationInView(&self));
      })));
  return view;
}

double ZunoLiveDanmakuView::labelWidth() const {
  return bounds().width() - 2 * kInset;
}

gfx::Size ZunoLiveDanmakuView::fittingSize(const gfx::AttributedString& text) const {
  // Sets the label's text as a side effect; the height is left unbounded, so wrapping decides it.
  danmakuLabel_->setAttributedText(text);
  return danmakuLabel_->sizeThatFits({labelWidth(), std::numeric_limits<double>::infinity()});
}

gfx::AttributedString ZunoLiveDanmakuView::commentText(const ZunoLiveDanmakuMsg& msg,
                                                       size_t* prefixLength) {
  gfx::ImagePtr strip = ZunoLiveDanmakuTagManager::sharedDanmakuTagManager().danmakuImage(msg);
  // The two spaces put room between the strip image and the name.
  const std::string lead = strip ? "  " : "";
  const size_t name = units(msg.username);
  gfx::AttributedString text(lead + msg.username + " : " + msg.danmaku, plain(kTextColor));
  // Greys the name and the space and colon after it, but not the lead spaces.
  text.setForegroundColor({units(lead), name + 2}, kNameGrey);
  if (strip) {
    gfx::AttributedString withStrip = attachment(strip, strip->size());
    withStrip.append(text);
    text = std::move(withStrip);
  }
  // Everything before ": " and the text: the strip and its spaces, the name, one space.
  if (prefixLength)
    *prefixLength = text.length() - 2 - units(msg.danmaku);
  return text;
}

gfx::AttributedString ZunoLiveDanmakuView::giftText(const ZunoLiveDanmakuGift& gift) {
  const std::string s1 = gift.uname + ": ";
  const std::string s2 = gift.action + gift.giftName;
  const std::string s3 = "x" + std::to_string(gift.num);
  gfx::AttributedString text(s1 + s2 + "  " + s3, plain(kTextColor));
  text.setForegroundColor({0, units(s1)}, kGiverPink);
  // The count starts after s1, s2 and the two spaces. Example: s1 of 4 units and s2 of 5 put the
  // count at 11 and the icon at 10.
  text.setFont({units(s1) + units(s2) + 2, units(s3)}, gfx::Font::boldSystemFont(kFontSize));
  if (auto icon = ZunoLiveGiftManager::sharedGiftManager().giftImageWithId(gift.giftId)) {
    // Between the two spaces before the count.
    const size_t at = units(s1) + units(s2) + 1;
    gfx::AttributedString out = text.substring({0, at});
    out.append(attachment(icon, {16, 16}));
    out.append(text.substring({at, text.length() - at}));
    return out;
  }
  return text;
}

gfx::Color ZunoLiveDanmakuView::welcomeNameColor(const ZunoLiveDanmakuWelcome& welcome) {
  // Annual wins over monthly when both are set.
  if (welcome.svip == 1)
    return kAnnualColor;
  if (welcome.vip == 1)
    return kMonthlyColor;
  return gfx::Color::blackColor();
}

gfx::AttributedString ZunoLiveDanmakuView::welcomeText(const ZunoLiveDanmakuWelcome& welcome) {
  const char* badge = nullptr;
  std::string namePart = welcome.uname;
  if (welcome.svip == 1) {
    badge = "live_dan_year";
    namePart = welcome.uname + " 年费老爷";
  } else if (welcome.vip == 1) {
    badge = "live_dan_month";
    namePart = welcome.uname + " 月费老爷";
  }
  const std::string lead = badge ? "  " : "";
  gfx::AttributedString text(lead + namePart + " 进入直播间", plain(kTextColor));
  // Colours the name, its membership title if there is one, and the space after it.
  text.setForegroundColor({units(lead), units(namePart) + 1}, welcomeNameColor(welcome));
  if (!badge)
    return text;
  gfx::AttributedString out = attachment(gfx::Image::named(badge), {16, 16});
  out.append(text);
  return out;
}

bool ZunoLiveDanmakuView::isRow(const ZunoBaseModel& danmaku) {
  return dynamic_cast<const ZunoLiveDanmakuMsg*>(&danmaku) ||
         dynamic_cast<const ZunoLiveDanmakuGift*>(&danmaku) ||
         dynamic_cast<const ZunoLiveDanmakuWelcome*>(&danmaku);
}

gfx::AttributedString ZunoLiveDanmakuView::rowText(const ZunoBaseModel& danmaku) {
  if (const auto* msg = dynamic_cast<const ZunoLiveDanmakuMsg*>(&danmaku))
    return commentText(*msg, nullptr);
  if (const auto* gift = dynamic_cast<const ZunoLiveDanmakuGift*>(&danmaku))
    return giftText(*gift);
  if (const auto* welcome = dynamic_cast<const ZunoLiveDanmakuWelcome*>(&danmaku))
    return welcomeText(*welcome);
  return gfx::AttributedString();
}

gfx::Size ZunoLiveDanmakuView::sizeForRowWithDanmaku(const ZunoBaseModel& danmaku) {
  BASE_DCHECK_MAIN_THREAD();
  if (!isRow(danmaku))
    return {};
  gfx::AttributedString text = rowText(danmaku);
  // Comments are measured by TextLayout at the label's width and other rows by the label itself;
  // both paths leave the text in the label.
  if (dynamic_cast<const ZunoLiveDanmakuMsg*>(&danmaku)) {
    danmakuLabel_->setAttributedText(text);
    return gfx::TextLayout::measure(text, {labelWidth(), 0});
  }
  return fittingSize(text);
}

std::optional<gfx::AttributedString> ZunoLiveDanmakuView::namePrefix() const {
  const auto* msg = dynamic_cast<const ZunoLiveDanmakuMsg*>(danmaku_.get());
  if (!msg)
    return std::nullopt;
  size_t prefixLength = 0;
  const gfx::AttributedString text = commentText(*msg, &prefixLength);
  // commentText() runs again here, taking its strip from the tag manager's kept images.
  return text.substring({0, prefixLength});
}

double ZunoLiveDanmakuView::tapSizeX() const {
  const std::optional<gfx::AttributedString> prefix = namePrefix();
  // The prefix's width as measured with width 0 and height 30; clickAction() compares it with
  // blackListSize(), the prefix wrapped at the label's width.
  return prefix ? gfx::TextLayout::measure(*prefix, {0, 30}).width : 0;
}

gfx::Size ZunoLiveDanmakuView::blackListSize() const {
  const std::optional<gfx::AttributedString> prefix = namePrefix();
  return prefix ? gfx::TextLayout::measure(*prefix, {labelWidth(), 0}) : gfx::Size();
}

void ZunoLiveDanmakuView::updateData(const std::shared_ptr<ZunoBaseModel>& danmaku,
                                     std::optional<gfx::Size> measured) {
  BASE_DCHECK_MAIN_THREAD();
  // Stored before the row check, so vipColor() and clickAction() follow the last model given, even
  // one that is not a row.
  danmaku_ = danmaku;
  if (!danmaku || !isRow(*danmaku))
    return;
  // sizeForRowWithDanmaku() would set the text; when a size is given, the text is set here
  // instead.
  if (measured)
    danmakuLabel_->setAttributedText(rowText(*danmaku));
  const gfx::Size size = measured ? *measured : sizeForRowWithDanmaku(*danmaku);
  // The 8-point top offset matches the 8 points heightForRowWithDanmaku() adds.
  danmakuLabel_->setFrame({kInset, 8, labelWidth(), size.height});
}

double ZunoLiveDanmakuView::heightForRowWithDanmaku(const std::shared_ptr<ZunoBaseModel>& danmaku) {
  BASE_DCHECK_MAIN_THREAD();
  if (!danmaku || !isRow(*danmaku))
    return 0;
  // Example: a text 34 high gives a 42-point row.
  return sizeForRowWithDanmaku(*danmaku).height + 8;
}

void ZunoLiveDanmakuView::updateFlowingGiftData(const std::shared_ptr<ZunoLiveDanmakuGift>& gift) {
  BASE_DCHECK_MAIN_THREAD();
  if (!gift)
    return;
  const gfx::Size size = sizeForRowWithDanmaku(*gift);
  // The text is already in the label from sizeForRowWithDanmaku(). danmaku_ is left unchanged, so
  // taps on this view still follow the last updateData().
  danmakuLabel_->setFrame({kInset, 0, labelWidth(), size.height});
}

gfx::Color ZunoLiveDanmakuView::vipColor() const {
  if (const auto* welcome = dynamic_cast<const ZunoLiveDanmakuWelcome*>(danmaku_.get()))
    return welcomeNameColor(*welcome);
  return gfx::Color::blackColor();
}

void ZunoLiveDanmakuView::clickAction(gfx::Point point) {
  BASE_DCHECK_MAIN_THREAD();
  auto msg = std::dynamic_pointer_cast<ZunoLiveDanmakuMsg>(danmaku_);
  if (!msg)
    return;
  const double tapSizeX = this->tapSizeX();
  const gfx::Size blackListSize = this->blackListSize();
  bool hit = false;
  // Example: a prefix 300 wide on one line but 280 when wrapped. The hit area is the whole first
  // line, plus the second line up to 20 plus twice the inset.
  if (tapSizeX <= blackListSize.width) {
    // The prefix fits on the first line.
    hit = point.y < kFirstLine && point.x < blackListSize.width;
  } else {
    // The prefix wraps: the whole first line, and the part of the second line it takes.
    hit = point.y < kFirstLine || (point.y > kFirstLine && point.y < kSecondLine &&
                                   point.x < tapSizeX - blackListSize.width + 2 * kInset);
  }
  if (!hit)
    return;
  // Only comment rows reach here; the delegate is held weakly and may be gone.
  if (auto delegate = delegate_.lock())
    delegate->addToBalckList(msg);
}
