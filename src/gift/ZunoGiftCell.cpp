/*
 * Lays out and fills one gift row. The constructor builds the picture, sender line, plain count
 * and combo views once. updateCellContent stores the text forms of the model's fields, then
 * setUsername and setGiftCount redraw from them. setGiftCount picks the combo or plain layout from
 * the stored combo count, so comboCount_ must be set before it runs. Timer calls go through the
 * weak delegate with the shown model and do nothing once the delegate is gone.
 */
#include "gift/ZunoGiftCell.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "uikit/ZunoWebImage.h"

namespace {

constexpr double kImageSize = 50;
constexpr double kImageTop = 8;
// 8 + 50 / 2 = 33, the picture's vertical middle.
constexpr double kImageCentreY = kImageTop + kImageSize / 2;

gfx::Shadow blackShadow(double dx, double dy) {
  // A hard shadow: offset only, zero blur.
  return gfx::Shadow{{dx, dy}, 0, gfx::Color::blackColor()};
}

// The count text: the leading "x" in its own font, the rest in the label's.
gfx::AttributedString countText(const std::string& lead,
                                const std::string& count,
                                double leadSize,
                                const gfx::FontPtr& rest,
                                gfx::Color color) {
  gfx::TextAttributes x;
  x.font = gfx::Font::boldSystemFont(leadSize);
  x.foregroundColor = color;
  gfx::TextAttributes digits;
  digits.font = rest;
  digits.foregroundColor = color;
  gfx::AttributedString text(lead, x);
  text.append(count, digits);
  return text;
}

}  // namespace

ZunoGiftCell::ZunoGiftCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
  setBackgroundColor(gfx::Color::clearColor());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // It slides and fades over the camera picture: a window moves its picture instead of
  // redrawing it and what lies under it.
  setFloatsOverVideo(true);
  buildSubviews();
}

void ZunoGiftCell::buildSubviews() {
  auto content = contentView();
  giftImageView_ = std::make_shared<ui::ImageView>(gfx::Rect{0, kImageTop, kImageSize, kImageSize});
  content->addSubview(giftImageView_);

  // Created at its image's size; its frame is set by setUsername to fit the sender line.
  nameBackgroundView_ = std::make_shared<ui::ImageView>(gfx::Image::named("live_username_bg"));
  content->addSubview(nameBackgroundView_);
  // Starts just under the picture (y 58) at the cell's width at construction, then follows the
  // width through autoresizing.
  usernameLabel_ =
      std::make_shared<ui::Label>(gfx::Rect{9, kImageTop + kImageSize, bounds().width(), 18});
  usernameLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  usernameLabel_->setFont(gfx::Font::systemFont(16));
  usernameLabel_->setTextColor(gfx::Color::whiteColor());
  usernameLabel_->setShadow(blackShadow(1, 1));
  content->addSubview(usernameLabel_);

  countLabel_ = std::make_shared<ZunoGiftLabel>();
  countLabel_->setFont(gfx::Font::boldSystemFont(24));
  countLabel_->setTextColor(kCountBlue);
  countLabel_->setBounds({0, 0, 200, 50});
  // Centre (150, 23): 100 points right of the picture's edge and 10 above its middle.
  countLabel_->setCenter({kImageSize + 100, kImageCentreY - 10});
  countLabel_->setTransform(gfx::AffineTransform::rotation(kTilt));
  content->addSubview(countLabel_);

  comboCountLabel_ =
      std::make_shared<ui::Label>(gfx::Rect{kImageSize, kImageCentreY + 10 - 25, 0, 50});
  comboCountLabel_->setFont(gfx::Font::boldSystemFont(20));
  comboCountLabel_->setTextColor(gfx::Color::whiteColor());
  comboCountLabel_->setShadow(blackShadow(1, 1));
  content->addSubview(comboCountLabel_);

  // This frame is placeholder only; placeCombo replaces it at once.
  combo_ = std::make_shared<ZunoComboCountView>(gfx::Rect{200, 100, 100, 50}, 0);
  content->addSubview(combo_);
  placeCombo();
}

void ZunoGiftCell::placeCombo() {
  // The frame is set on the untilted view, and the tilt goes back on afterwards.
  combo_->setTransform(gfx::AffineTransform::identity());
  // The counter starts 7 points left of the combo count label's right edge, so it follows that
  // label as it widens.
  combo_->setFrame({comboCountLabel_->frame().maxX() - 7, 10, 100, 50});
  combo_->setTransform(gfx::AffineTransform::rotation(kTilt));
}

gfx::AttributedString ZunoGiftCell::senderLine(const std::string& sender,
                                               const std::string& giftName) {
  gfx::TextAttributes pink;
  pink.foregroundColor = kSenderLinePink;
  gfx::AttributedString text(sender + " 赠 " + giftName, pink);
  // The range counts UTF-16 units, not bytes: a two-character Chinese name colours [0, 2), not six
  // UTF-8 bytes.
  text.setForegroundColor({0, base::Text::utf16Length(sender)}, gfx::Color::whiteColor());
  return text;
}

void ZunoGiftCell::updateCellContent(const std::shared_ptr<ZunoGiftModel>& model) {
  BASE_DCHECK_MAIN_THREAD();
  giftModel_ = model;
  if (!model)
    return;
  imageUrl_ = ZunoGiftModel::text(model->giftUrl);
  // Cleared before loading so a reused cell does not keep the previous row's picture; an empty URL
  // leaves it blank.
  giftImageView_->setImage(nullptr);
  if (!imageUrl_.empty())
    ZunoWebImage::setImage(giftImageView_, imageUrl_, nullptr, ZunoWebImage::None);
  giftName_ = ZunoGiftModel::text(model->giftName);
  const std::string sender = ZunoGiftModel::text(model->username);
  // An empty sender keeps whatever name the cell showed before; the cell is hidden below anyway.
  if (!sender.empty())
    setUsername(sender);
  // Stored before setGiftCount, which branches on it.
  comboCount_ = ZunoGiftModel::text(model->comboCount);
  setGiftCount(ZunoGiftModel::text(model->num));
  setHidden(sender.empty());
}

void ZunoGiftCell::setUsername(const std::string& username) {
  username_ = username;
  // ensureRowTimer starts a timer only when none runs, so showing a row again in a reused cell
  // keeps its running timer.
  if (auto delegate = delegate_.lock())
    delegate->ensureRowTimer(giftModel_);
  // Uses giftName_, which updateCellContent stores before calling this.
  const gfx::AttributedString line = senderLine(username, giftName_);
  usernameLabel_->setAttributedText(line);
  // Measured as built: no font attribute, so the default text font.
  const double w = gfx::TextLayout::measure(line, {0, 20}).width;
  const gfx::Rect label = usernameLabel_->frame();
  // Background: 21 high, centred on the label, from x -2, width (w + 33) × 1.15; for example, w
  // 100 gives 152.95.
  nameBackgroundView_->setFrame({-2, label.midY() - 10.5, (w + 33) * 1.15, 21});
}

void ZunoGiftCell::setGiftCount(const std::string& count) {
  giftCount_ = count;
  // Any combo count whose integer value is 0 takes the plain blue layout.
  if (base::Value(comboCount_).intValue() != 0) {
    comboCountLabel_->setHidden(false);
    combo_->setHidden(false);
    countLabel_->setHidden(true);
    const gfx::AttributedString text =
        countText("x", " " + count, 13, comboCountLabel_->font(), gfx::Color::whiteColor());
    comboCountLabel_->setAttributedText(text);
    // Measured text: the "x" in bold 13 and the rest in the default font; the label's width is
    // then twice that width.
    gfx::AttributedString measured("x", {});
    measured.setFont({0, 1}, gfx::Font::boldSystemFont(13));
    measured.append(" " + count);
    const double width = gfx::TextLayout::measure(measured, {0, 20}).width;
    gfx::Rect frame = comboCountLabel_->frame();
    frame.size.width = width * 2;
    comboCountLabel_->setFrame(frame);
    // Placed after the resize so the counter follows the label's new right edge.
    placeCombo();
    combo_->setComboCount(base::Value(comboCount_).intValue());
  } else {
    comboCountLabel_->setHidden(true);
    combo_->setHidden(true);
    countLabel_->setHidden(false);
    countLabel_->setAttributedText(countText("x", count, 16, countLabel_->font(), kCountBlue));
  }
}

void ZunoGiftCell::updateComboWithCount(const base::Value& count) {
  BASE_DCHECK_MAIN_THREAD();
  combo_->setComboCount(count.intValue());
  // Stops and then restarts the row's timer under the shown model, so each combo update gives the
  // row a fresh 5 s.
  invalidateTimer();
  addTimer();
  combo_->setNeedsLayout();
}

void ZunoGiftCell::addTimer() {
  BASE_DCHECK_MAIN_THREAD();
  if (auto delegate = delegate_.lock())
    delegate->restartRowTimer(giftModel_);
}

void ZunoGiftCell::invalidateTimer() {
  BASE_DCHECK_MAIN_THREAD();
  if (auto delegate = delegate_.lock())
    delegate->stopRowTimer(giftModel_.get());
}

void ZunoGiftCell::deleteCombo() {
  BASE_DCHECK_MAIN_THREAD();
  // Hands over a copy of the model pointer, so the model outlives this cell if the delegate frees
  // it.
  if (auto delegate = delegate_.lock())
    delegate->comboEndWithCell(this, giftModel_);
}
