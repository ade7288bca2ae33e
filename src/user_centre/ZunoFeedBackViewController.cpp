/*
 * Shows a tip picture centred a little above the middle and, under it, one line naming the
 * feedback group, with the number coloured and underlined like a link. The line's tap recognizer
 * calls shareCopyLink, which puts the number alone on the pasteboard and confirms with a
 * one-button alert.
 */
#include "user_centre/ZunoFeedBackViewController.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "uikit/ZunoAlertView.h"
#include "user_centre/ZunoUserInfoKit.h"

std::string ZunoFeedBackViewController::groupNumber() {
  return CASTNOVA_FEEDBACK_GROUP;
}

void ZunoFeedBackViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  view()->setBackgroundColor(gfx::Color::whiteColor());
  setTitle("反馈问题或建议");
  createContentView();
}

void ZunoFeedBackViewController::createContentView() {
  auto b = view()->bounds();
  auto tip = std::make_shared<ui::ImageView>(
      gfx::Image::named("live_freeze_tip", ui::Screen::main().scale()));
  // A missing image gives a zero size, so the picture takes no space and the group line sits at
  // the vertical middle.
  gfx::Size size = tip->image() ? tip->image()->size() : gfx::Size{};
  tip->setFrame({(b.width() - size.width) / 2, b.height() / 2 - 20 - size.height / 2, size.width,
                 size.height});
  tip->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                           ui::AutoresizingFlexibleRightMargin);
  view()->addSubview(tip);

  const gfx::Color link = gfx::Color::rgb(73, 197, 246);
  groupLabel_ =
      ZunoUserInfoKit::label(16, gfx::Color::rgb(108, 124, 128), gfx::TextAlignment::Center);
  groupLabel_->setNumberOfLines(1);
  groupLabel_->setUserInteractionEnabled(true);
  gfx::TextAttributes plain;
  plain.font = gfx::Font::systemFont(16);
  plain.foregroundColor = gfx::Color::rgb(108, 124, 128);
  gfx::AttributedString text(kLinePrefix + groupNumber(), plain);
  // The range is counted in UTF-16 units. The prefix is 10 units long (its UTF-8 form is 20
  // bytes), so a nine-digit number gets the range {10, 9}.
  gfx::TextRange number{base::Text::utf16Length(kLinePrefix),
                        base::Text::utf16Length(groupNumber())};
  text.setForegroundColor(number, link);
  text.setUnderline(number, gfx::UnderlineStyle::Single, link);
  groupLabel_->setAttributedText(text);
  groupLabel_->setFrame({0, tip->frame().maxY() + 20, b.width(), 20});
  groupLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  // Bound weakly to the controller, so the label's recognizer does not keep the controller alive.
  groupLabel_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(base::bindWeak(
      std::static_pointer_cast<ZunoFeedBackViewController>(shared_from_this()),
      [](ZunoFeedBackViewController& self, ui::GestureRecognizer&) { self.shareCopyLink(); })));
  view()->addSubview(groupLabel_);
}

void ZunoFeedBackViewController::shareCopyLink() {
  BASE_DCHECK_MAIN_THREAD();
  // The pasteboard gets the bare number, not the prefixed line.
  ui::Pasteboard::general().setString(groupNumber());
  ZunoAlertView::make({"确定"}, "群号" + groupNumber() + "已复制到剪贴板", 1)->showInView();
}
