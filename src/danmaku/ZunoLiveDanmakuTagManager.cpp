/*
 * Draws the badge strip of a comment. danmakuImage() looks up a kept image by stripKey(); on a
 * miss, layOutStrip() places the shared badge views left to right on the reused bgView() and
 * renders it through ZunoUnity. The badge views are made on first use and changed for each
 * comment, so each strip is rendered before the next layout reuses them. The kept map is emptied
 * whole when full.
 */
#include "danmaku/ZunoLiveDanmakuTagManager.h"

#include <string>

#include "danmaku/ZunoLiveDanmakuMsg.h"
#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Path.h"
#include "uikit/ZunoUnity.h"

namespace {

std::shared_ptr<ui::Label> badgeLabel() {
  auto label = std::make_shared<ui::Label>();
  label->setFont(gfx::Font::systemFont(12));
  label->setTextAlignment(gfx::TextAlignment::Center);
  label->setTextColor(gfx::Color::whiteColor());
  return label;
}

std::shared_ptr<ui::ImageView> membershipBadge(const char* image) {
  auto view = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, 16, 16});
  view->setClipsToBounds(true);
  view->setContentMode(ui::ContentMode::ScaleAspectFill);
  view->setImage(gfx::Image::named(image));
  return view;
}

// Two digits at least: "03", "12".
std::string twoDigits(int64_t value) {
  return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

}  // namespace

ZunoLiveDanmakuTagManager& ZunoLiveDanmakuTagManager::sharedDanmakuTagManager() {
  // Made on the first call and never deleted, so no destructor runs at exit.
  static ZunoLiveDanmakuTagManager* shared = new ZunoLiveDanmakuTagManager();
  return *shared;
}

std::shared_ptr<ui::View> ZunoLiveDanmakuTagManager::bgView() {
  // Zero width until layOutStrip() sets it from the right edge of the last badge.
  if (!bgView_)
    bgView_ = ui::View::make({0, 0, 0, kStripHeight});
  return bgView_;
}

std::shared_ptr<ui::ImageView> ZunoLiveDanmakuTagManager::yearImageView() {
  if (!yearImageView_)
    yearImageView_ = membershipBadge("live_dan_year");
  return yearImageView_;
}

std::shared_ptr<ui::ImageView> ZunoLiveDanmakuTagManager::monthImageView() {
  if (!monthImageView_)
    monthImageView_ = membershipBadge("live_dan_month");
  return monthImageView_;
}

std::shared_ptr<ui::Label> ZunoLiveDanmakuTagManager::housingLabel() {
  if (!housingLabel_) {
    housingLabel_ = badgeLabel();
    housingLabel_->setFrame({0, 0, 30, 16});
    housingLabel_->setBackgroundColor(gfx::Color::rgb(255, 162, 66));
    housingLabel_->setText("房管");
    // The mask is built from these bounds once; layOutStrip() sets the same 30x16 frame again, so
    // the mask still fits.
    roundCorners(*housingLabel_, gfx::RectCorner::All);
  }
  return housingLabel_;
}

std::shared_ptr<ui::Label> ZunoLiveDanmakuTagManager::medalLabel() {
  // Text and colours are set for each comment in layOutStrip().
  if (!medalLabel_)
    medalLabel_ = badgeLabel();
  return medalLabel_;
}

std::shared_ptr<ui::Label> ZunoLiveDanmakuTagManager::levelLabel() {
  if (!levelLabel_) {
    levelLabel_ = badgeLabel();
    levelLabel_->setBackgroundColor(gfx::Color::whiteColor());
  }
  return levelLabel_;
}

std::shared_ptr<ui::Label> ZunoLiveDanmakuTagManager::ulevelLabel() {
  if (!ulevelLabel_)
    ulevelLabel_ = badgeLabel();
  return ulevelLabel_;
}

void ZunoLiveDanmakuTagManager::placeBadge(ui::Label& label, double x) {
  label.sizeToFit();
  const gfx::Size fitted = label.bounds().size;
  // y is 8 - 16/2 = 0. Example: a text fitting 23 points wide gives a 28x16 frame.
  label.setFrame({x, 8 - kStripHeight / 2, fitted.width + 5, kStripHeight});
}

void ZunoLiveDanmakuTagManager::roundCorners(ui::View& view, gfx::RectCorner corners) {
  // The mask takes the view's current bounds, so each badge must be sized before it is rounded.
  view.setMask(ui::MaskShape{gfx::Path::roundedRect(view.bounds(), gfx::Size{2, 2}, corners)});
}

gfx::ImagePtr ZunoLiveDanmakuTagManager::convertViewToImage(ui::View& view) {
  return ZunoUnity::convertViewToImage(view);
}

gfx::ImagePtr ZunoLiveDanmakuTagManager::danmakuImage(const ZunoBaseModel& model) {
  BASE_DCHECK_MAIN_THREAD();
  const auto* msg = dynamic_cast<const ZunoLiveDanmakuMsg*>(&model);
  if (!msg)
    return nullptr;
  // Rows are often composed inside a table's update animation: the badges must be drawn where
  // they are put, not somewhere on the way there.
  const std::string key = stripKey(*msg);
  auto kept = keptStrips_.find(key);
  // A kept null is returned here too, so a key with no badges is laid out only once.
  if (kept != keptStrips_.end())
    return kept->second;
  gfx::ImagePtr image;
  ui::View::performWithoutAnimation([&] { image = layOutStrip(*msg); });
  // Past 128 kinds the whole map is dropped rather than one entry, and it refills as comments
  // arrive.
  if (keptStrips_.size() >= kMaxKeptStrips)
    keptStrips_.clear();
  keptStrips_[key] = image;
  return image;
}

std::string ZunoLiveDanmakuTagManager::stripKey(const ZunoLiveDanmakuMsg& msg) {
  // Only what decides the badges shown: membership, admin, a medal (level, name, colour) when it
  // shows, the user level and its colour when it shows.
  std::string key = msg.issvip == 1 ? "y" : msg.isvip == 1 ? "m" : "-";
  key += msg.ishousing == 1 ? "h" : "-";
  if (msg.mlevel >= 1 && !msg.mname.empty())
    key += std::to_string(msg.mlevel) + "|" + std::to_string(msg.mcolor) + "|" + msg.mname;
  key += "|";
  if (msg.ullevel >= 1)
    key += std::to_string(msg.ullevel) + "|" + std::to_string(msg.ulcolor);
  return key;
}

gfx::ImagePtr ZunoLiveDanmakuTagManager::layOutStrip(const ZunoLiveDanmakuMsg& comment) {
  const ZunoLiveDanmakuMsg* msg = &comment;
  auto strip = bgView();
  // The strip is shared, so the badges of the last comment are taken off first.
  while (!strip->subviews().empty())
    strip->subviews().back()->removeFromSuperview();

  double x = 0;
  std::shared_ptr<ui::View> membership;
  if (msg->issvip == 1)
    membership = yearImageView();
  else if (msg->isvip == 1)
    membership = monthImageView();
  if (membership) {
    membership->setFrame({x, 0, 16, 16});
    strip->addSubview(membership);
    // Example: annual and admin only. The membership badge ends at 16, the admin label spans 24 to
    // 54 and x ends at 62; the strip keeps the gap after the admin label when no user level
    // follows.
    x = membership->frame().maxX() + kGap;
  }
  if (msg->ishousing == 1) {
    auto housing = housingLabel();
    housing->setFrame({x, 0, 30, 16});
    strip->addSubview(housing);
    x = housing->frame().maxX() + kGap;
  }
  if (msg->mlevel >= 1 && !msg->mname.empty()) {
    const gfx::Color color = ZunoUnity::colorFromValue(static_cast<uint64_t>(msg->mcolor));
    auto medal = medalLabel();
    medal->setText(msg->mname);
    medal->setBackgroundColor(color);
    placeBadge(*medal, x);
    roundCorners(*medal, gfx::RectCorner::TopLeft | gfx::RectCorner::BottomLeft);
    strip->addSubview(medal);

    auto level = levelLabel();
    level->setText(twoDigits(msg->mlevel));
    level->setTextColor(color);
    level->setBorderColor(color);
    level->setBorderWidth(1);
    // The level badge starts at the medal's right edge with no gap, so the pair reads as one
    // badge.
    placeBadge(*level, medal->frame().maxX());
    roundCorners(*level, gfx::RectCorner::TopRight | gfx::RectCorner::BottomRight);
    strip->addSubview(level);
    x = level->frame().maxX() + kGap;
  }
  if (msg->ullevel >= 1) {
    auto ulevel = ulevelLabel();
    ulevel->setText("UL" + twoDigits(msg->ullevel));
    ulevel->setBackgroundColor(ZunoUnity::colorFromValue(static_cast<uint64_t>(msg->ulcolor)));
    placeBadge(*ulevel, x);
    roundCorners(*ulevel, gfx::RectCorner::All);
    strip->addSubview(ulevel);
    x = ulevel->frame().maxX();
  }
  // No badge moved x, so there is nothing to draw.
  if (x <= 0)
    return nullptr;
  strip->setFrame({0, 0, x, kStripHeight});
  return convertViewToImage(*strip);
}
