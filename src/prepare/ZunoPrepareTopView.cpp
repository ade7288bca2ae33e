/*
 * The prepare screen's top bar holds a camera-flip button, a tappable avatar, a probation badge
 * and a room-number row. Its room title is shown in a scrolling label under a text field whose
 * text is transparent. When editing starts, the label hides and the field's text shows; when it
 * ends, the field's text is copied into the label. On return the title must be non-empty, free of
 * emoji and within the length bound, and the delegate is told only when it differs from the stored
 * room title. Every delegate call goes through a weak pointer, and build must run after
 * make_shared.
 */
#include "prepare/ZunoPrepareTopView.h"

#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "uikit/ProgressHUD.h"

namespace {

constexpr const char* kDefaultHead = "userCenter_default_head";
constexpr const char* kFrozen = "冻结中";

gfx::Size imageSize(const gfx::ImagePtr& image) {
  // A missing image gives zero size, so its frame collapses instead of failing.
  return image ? image->size() : gfx::Size{};
}

std::string storedTitle() {
  // If there is no room info, the title is empty.
  auto info = ZunoLiveConfig::sharedConfig().roomInfo();
  return info ? info->title : std::string();
}

// Code points that join the one before into one composed sequence.
bool extendsSequence(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0xE0020 && c <= 0xE007F) || c == 0x200D;
}

bool singleUnitEmoji(char16_t u) {
  return (u >= 0x2100 && u <= 0x27FF) || (u >= 0x2B05 && u <= 0x2B07) ||
         (u >= 0x2934 && u <= 0x2935) || (u >= 0x3297 && u <= 0x3299) || u == 0x00A9 ||
         u == 0x00AE || u == 0x303D || u == 0x3030 || u == 0x2B55 || u == 0x2B1C || u == 0x2B1B ||
         u == 0x2B50;
}

// Tests one grouped sequence in UTF-16 units, with an empty sequence counting as no emoji.
bool sequenceIsEmoji(const std::u16string& seq) {
  if (seq.empty())
    return false;
  const char16_t u0 = seq[0];
  if (u0 >= 0xD800 && u0 <= 0xDBFF) {
    if (seq.size() < 2)
      return false;
    // The two surrogates are combined into one code point. For example, 0xD800 and 0xDC00 give
    // 0x10000, which is below the range and so is not an emoji.
    const uint32_t cp = uint32_t(u0 - 0xD800) * 0x400u + uint32_t(seq[1] - 0xDC00) + 0x10000u;
    return cp >= 0x1D000 && cp <= 0x1F77F;
  }
  // A sequence of several units that starts outside the surrogates counts only when its second
  // unit is 0x20E3. Any other such sequence is not an emoji, even if its first unit alone would
  // be.
  if (seq.size() >= 2)
    return seq[1] == 0x20E3;
  return singleUnitEmoji(u0);
}

}  // namespace

std::shared_ptr<ZunoPrepareTopView> ZunoPrepareTopView::make() {
  auto view = std::make_shared<ZunoPrepareTopView>();
  view->build();
  return view;
}

ZunoPrepareTopView::ZunoPrepareTopView() = default;

void ZunoPrepareTopView::build() {
  auto weak = std::weak_ptr<ZunoPrepareTopView>(
      std::static_pointer_cast<ZunoPrepareTopView>(shared_from_this()));

  flipBtn_ = ui::Button::make();
  auto flip = gfx::Image::named("prepare_filp_camera");
  flipBtn_->setBackgroundImage(flip);
  flipBtn_->setBackgroundImage(flip, ui::ControlStateHighlighted);
  // A flip tap forwards the button to the delegate, and does nothing if there is none.
  flipBtn_->addAction(base::bindWeak(weak,
                                     [](ZunoPrepareTopView& self, ui::Control& c, uint32_t) {
                                       if (auto d = self.delegate_.lock())
                                         d->cameraFlipClick(static_cast<ui::Button&>(c));
                                     }),
                      ui::ControlEventTouchUpInside);
  addSubview(flipBtn_);

  circleView_ = std::make_shared<ZunoAvatar>();
  circleView_->setImage(gfx::Image::named(kDefaultHead));
  circleView_->setHasCircleLine(true);
  circleView_->setStrokeColor(gfx::Color::whiteColor());
  circleView_->setStrokeWidth(2);
  circleView_->setUserInteractionEnabled(true);
  circleView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      base::bindWeak(weak, [](ZunoPrepareTopView& self, ui::GestureRecognizer&) {
        if (auto d = self.delegate_.lock())
          d->userCenterEntrence();
      })));
  addSubview(circleView_);

  probationView_ = std::make_shared<ui::Label>();
  probationView_->setBackgroundColor(gfx::Color::rgb(249, 42, 42));
  probationView_->setCornerRadius(7);
  probationView_->setClipsToBounds(true);
  probationView_->setTextAlignment(gfx::TextAlignment::Center);
  probationView_->setTextColor(gfx::Color::whiteColor());
  probationView_->setFont(gfx::Font::systemFont(13));
  probationView_->setHidden(true);
  addSubview(probationView_);

  // A title longer than the label scrolls through instead of being cut.
  titleLbl_ = std::make_shared<ui::MarqueeLabel>();
  titleLbl_->setFont(gfx::Font::systemFont(15));
  titleLbl_->setTextColor(gfx::Color::whiteColor());
  titleLbl_->setTextAlignment(gfx::TextAlignment::Left);
  titleLbl_->setScrollDuration(kTitleScrollDuration);
  titleLbl_->setFadeLength(kTitleFadeLength);
  titleLbl_->setTrailingBuffer(kTitleTrailingBuffer);
  titleLbl_->setText("我的直播间");
  addSubview(titleLbl_);

  liveTitleField_ = std::make_shared<ui::TextField>();
  liveTitleField_->setFont(gfx::Font::systemFont(15));
  // Its text is transparent so that only the label shows the title; the field is placed over the
  // label to catch taps.
  liveTitleField_->setTextColor(gfx::Color::clearColor());
  liveTitleField_->setText("我的直播间");
  liveTitleField_->setReturnKeyType(ui::ReturnKeyType::Done);
  // Typing past the bound is told at return; a paste past it (megabytes, say) never goes in.
  liveTitleField_->setMaxLength(kMaxTitleUnits);
  // The bar itself handles the field's events, bound weakly.
  liveTitleField_->setDelegate(weak);
  addSubview(liveTitleField_);

  penBtn_ = ui::Button::make();
  auto pen = gfx::Image::named("prepare_write_pen");
  penBtn_->setImage(pen);
  penBtn_->setImage(pen, ui::ControlStateHighlighted);
  // The pen button starts editing the title.
  penBtn_->addAction(
      base::bindWeak(weak, [](ZunoPrepareTopView& self, ui::Control&,
                              uint32_t) { self.liveTitleField_->becomeFirstResponder(); }),
      ui::ControlEventTouchUpInside);
  addSubview(penBtn_);

  numberRow_ = std::make_shared<ui::View>();
  numberIcon_ = std::make_shared<ui::ImageView>(gfx::Image::named("prepare_roomNumber"));
  numberRow_->addSubview(numberIcon_);
  numberLbl_ = std::make_shared<ui::Label>();
  numberLbl_->setFont(gfx::Font::systemFont(13));
  numberLbl_->setTextColor(gfx::Color::whiteColor());
  numberLbl_->setText("000000");
  numberRow_->addSubview(numberLbl_);
  addSubview(numberRow_);
}

void ZunoPrepareTopView::layoutSubviews() {
  ui::View::layoutSubviews();
  const gfx::Rect b = bounds();
  const gfx::Size flip = imageSize(flipBtn_->backgroundImage());
  // The flip button keeps its picture's size and sits 10 pt in from the right edge.
  flipBtn_->setFrame({b.size.width - 10 - flip.width, 4, flip.width, flip.height});
  circleView_->setFrame({15, 0, 52, 52});
  circleView_->maskAvatarView();
  // Centred on the avatar, its bottom 7 pt below the avatar's.
  probationView_->setFrame({15 + 26 - 32.5, 52 + 7 - 14, 65, 14});
  const double left = 15 + 52 + 8;
  const double half = b.size.height / 2;
  titleLbl_->setFrame({left, 0, 150, half});
  liveTitleField_->setFrame(titleLbl_->frame());
  const gfx::Size pen = imageSize(penBtn_->image());
  // The pen frame is twice the picture's size, with its centre at a quarter of the bar's height.
  // At a 52 pt bar with a 10 pt picture, y is 3 and the centre is 13, the middle of the title row.
  penBtn_->setFrame({left + 150 + 3, half / 2 - pen.height, pen.width * 2, pen.height * 2});
  numberRow_->setFrame({left, b.size.height - half, 150, half});
  const gfx::Size icon = imageSize(numberIcon_->image());
  numberIcon_->setFrame({0, (half - icon.height) / 2, icon.width, icon.height});
  // The number label starts 8 pt after the icon and fills the rest of the 150 pt row.
  numberLbl_->setFrame({icon.width + 8, 0, 150 - icon.width - 8, half});
}

void ZunoPrepareTopView::updateLiveTry(bool onProbation) {
  BASE_DCHECK_MAIN_THREAD();
  // Only visibility changes here; the badge keeps whatever text it had.
  probationView_->setHidden(!onProbation);
}

void ZunoPrepareTopView::updateProbationState(const std::string& state) {
  BASE_DCHECK_MAIN_THREAD();
  if (state == kFrozen) {
    // Any earlier attributed text is cleared so the plain text shows.
    probationView_->setAttributedText(std::nullopt);
    probationView_->setText(state);
  } else {
    gfx::TextAttributes base;
    base.font = gfx::Font::boldSystemFont(9);
    base.foregroundColor = gfx::Color::whiteColor();
    gfx::AttributedString text("试用剩" + state + "天", base);
    // The prefix "试用剩" is 3 UTF-16 units long, so the day count starts at 3. For "5", the text is
    // "试用剩5天" and range {3, 1} is set at 13 pt, with the rest at 9 pt.
    text.setFont({3, base::Text::utf16Length(state)}, gfx::Font::boldSystemFont(13));
    probationView_->setAttributedText(text);
  }
  // Either kind of state unhides the badge.
  probationView_->setHidden(false);
}

void ZunoPrepareTopView::updateUserHeadImage(const std::string& url) {
  BASE_DCHECK_MAIN_THREAD();
  circleView_->updateImageView(url, gfx::Image::named(kDefaultHead));
}

void ZunoPrepareTopView::updateRoomTitle(const std::string& title) {
  BASE_DCHECK_MAIN_THREAD();
  // Both the field and the label get the title, so whichever one is showing agrees.
  liveTitleField_->setText(title);
  titleLbl_->setText(title);
}

void ZunoPrepareTopView::updateRoomNumber(const std::string& number) {
  BASE_DCHECK_MAIN_THREAD();
  numberLbl_->setText(number);
}

std::string ZunoPrepareTopView::shownTitle(const ZunoLiveRoomInfo* info) {
  if (info && !info->title.empty())
    return info->title;
  // With an empty title and the name "abc" this gives "abc的直播间"; with no room info it gives
  // "我的直播间".
  const std::string name = info && !info->uname.empty() ? info->uname : "我";
  return name + "的直播间";
}

void ZunoPrepareTopView::endEditing() {
  BASE_DCHECK_MAIN_THREAD();
  // This does nothing unless the title is being edited.
  if (!liveTitleField_->isFirstResponder())
    return;
  // The typed text is dropped for the stored title before resigning, so an unconfirmed title is
  // never kept.
  liveTitleField_->setText(shownTitle(ZunoLiveConfig::sharedConfig().roomInfo().get()));
  liveTitleField_->resignFirstResponder();
}

bool ZunoPrepareTopView::handleKeyCommand(ui::KeyCommand command) {
  BASE_DCHECK_MAIN_THREAD();
  // Returning false lets other keys, or Escape while not editing, pass on to other handlers.
  if (command != ui::KeyCommand::Escape || !liveTitleField_->isFirstResponder())
    return false;
  endEditing();
  return true;
}

bool ZunoPrepareTopView::stringContainsEmoji(const std::string& text) {
  // The text is walked one code point at a time. Each base code point is grouped with the code
  // points that extend it, and the first group judged an emoji ends the walk. Empty text gives
  // false.
  size_t offset = 0;
  while (offset < text.size()) {
    std::u16string seq;
    char32_t c = base::Text::nextCodePoint(text, offset);
    std::string one;
    base::Text::appendUtf8(one, c);
    seq += base::Text::toUtf16(one);
    // A joiner takes the next code point into the same sequence.
    bool joinNext = false;
    while (offset < text.size()) {
      size_t peek = offset;
      char32_t next = base::Text::nextCodePoint(text, peek);
      // After a 0x200D, the next code point joins the group even if it would not extend it on its
      // own.
      if (!joinNext && !extendsSequence(next))
        break;
      joinNext = next == 0x200D;
      std::string more;
      base::Text::appendUtf8(more, next);
      seq += base::Text::toUtf16(more);
      offset = peek;
    }
    if (sequenceIsEmoji(seq))
      return true;
  }
  return false;
}

bool ZunoPrepareTopView::shouldChangeCharactersInRange(ui::TextField& /*field*/,
                                                       gfx::TextRange /*range*/,
                                                       const std::string& /*replacement*/) {
  // Only the emoji keyboard (or a mode without a language) is held back while typing; an emoji
  // that arrives any other way, pasted for instance, is refused with words at return.
  const std::string& language = ui::Keyboard::shared().currentInputModePrimaryLanguage();
  // Returning false refuses the edit, so with no known language every keystroke is refused.
  return !language.empty() && language != "emoji";
}

void ZunoPrepareTopView::textFieldDidRefusePaste(ui::TextField& /*field*/) {
  // A paste longer than the field's bound gets the same message as an over-long title at return.
  ProgressHUD::showError(kTitleTooLongText);
}

bool ZunoPrepareTopView::checkInputRoomTitle(const std::string& title) {
  // The checks run in order: emoji first, then length in UTF-16 units. A failure leaves editing
  // open.
  if (stringContainsEmoji(title)) {
    ProgressHUD::showError("房间名不能有表情符号哦~>_<~ ");
    return false;
  }
  if (base::Text::utf16Length(title) > kMaxTitleUnits) {
    ProgressHUD::showError(kTitleTooLongText);
    return false;
  }
  // The flag records that editing was ended here even when the title is unchanged, so
  // textFieldShouldReturn can still answer yes.
  checkEndedEditing_ = true;
  ui::View::endEditing(true);
  // The result is true only for a new title, which is what decides whether the delegate hears of
  // it.
  return title != storedTitle();
}

void ZunoPrepareTopView::textFieldDidBeginEditing(ui::TextField& field) {
  titleLbl_->setHidden(true);
  field.setTextColor(gfx::Color::whiteColor());
  // Editing start and end both relayout inside an animation.
  relayoutAnimated();
}

void ZunoPrepareTopView::textFieldDidEndEditing(ui::TextField& field) {
  titleLbl_->setText(field.text());
  titleLbl_->setHidden(false);
  field.setTextColor(gfx::Color::clearColor());
  relayoutAnimated();
}

bool ZunoPrepareTopView::textFieldShouldReturn(ui::TextField& field) {
  const std::string text = field.text();
  if (text.empty()) {
    ProgressHUD::showError("请输入直播间名称");
    return false;
  }
  // The flag is cleared first, so an emoji or over-long title leaves it false and return is
  // refused.
  checkEndedEditing_ = false;
  if (checkInputRoomTitle(text)) {
    if (auto d = delegate_.lock())
      d->shouldUpdateLiveRoomTitle(text);
    return true;
  }
  // This is reached when the title was refused, giving false, or was valid but the same as the
  // stored one, giving true without telling the delegate.
  return checkEndedEditing_;
}

void ZunoPrepareTopView::relayoutAnimated() {
  // The captured self keeps the bar alive until the animation ends.
  auto self = shared_from_this();
  ui::View::animate(0.3, [self] {
    // Layout is forced inside the animation block so that frame changes animate over 0.3 s.
    self->setNeedsLayout();
    self->layoutIfNeeded();
  });
}
