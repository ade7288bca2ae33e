/*
 * Builds a one-line gift banner from three views placed left to right: the sender label sized to
 * its measured text, a 21-point picture square, and a 50-point count label. The row is centred on
 * the main screen's width, not on this view's frame.
 */
#include "gift/ZunoGiftLatiaoView.h"

#include "model/ZunoLiveConfig.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Screen.h"
#include "uikit/ZunoUnity.h"

ZunoGiftLatiaoView::ZunoGiftLatiaoView(const gfx::Rect& frame,
                                       const std::string& username,
                                       int64_t latiaoCount)
    : ui::View(frame) {
  // It rises through its strip and fades over the camera picture: a window moves its picture
  // instead of redrawing it, and the strip's scrolling redraws nothing.
  setFloatsOverVideo(true);
  const gfx::FontPtr font = gfx::Font::boldSystemFont(14);
  const std::string name = username + " 赠送";
  const double w = gfx::TextLayout::measure(name, font, {0, 30}).width;
  const double screenWidth = ui::Screen::main().bounds().width();
  // Row width = text + 2 + 5 + 21 + 50. For example, a 375-point screen and a 100-point name give
  // x0 = (375 - 178) / 2 = 98.5.
  const double x0 = (screenWidth - (w + 2 + 5 + 21 + 50)) * 0.5;

  nameLabel_ = std::make_shared<ui::Label>(gfx::Rect{x0, 0, w + 5, 30});
  nameLabel_->setFont(font);
  nameLabel_->setTextColor(kTextGrey);
  nameLabel_->setShadow(gfx::Shadow{{0.8, 0.8}, 0, gfx::Color::blackColor()});
  nameLabel_->setText(name);
  addSubview(nameLabel_);

  giftImageView_ =
      std::make_shared<ui::ImageView>(gfx::Rect{nameLabel_->frame().maxX() + 5, 4, 21, 21});
  giftImageView_->setBackgroundColor(gfx::Color::whiteColor());
  const base::Value table = ZunoLiveConfig::sharedConfig().giftImageDic();
  // The picture loads only when the config table is a dictionary holding a non-empty string under
  // kGiftKey; otherwise the square stays white.
  if (const base::Value* url = table.isDictionary() ? table.find(kGiftKey) : nullptr) {
    if (url->isString() && !url->string().empty())
      ZunoUnity::zn_setImageWithURL(giftImageView_, url->string());
  }
  addSubview(giftImageView_);

  // The count label follows the picture with no gap; its text starts with a blank instead.
  countLabel_ = std::make_shared<ui::Label>(gfx::Rect{giftImageView_->frame().maxX(), 0, 50, 30});
  countLabel_->setFont(font);
  countLabel_->setTextColor(kTextGrey);
  countLabel_->setText(" x " + std::to_string(latiaoCount));
  addSubview(countLabel_);
}
