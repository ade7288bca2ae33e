/*
 * Renders one row of a fans ranking: a rank icon, a two-part badge of medal name and level in the
 * fan's medal colour, and the user name. The constructor creates the four subviews once.
 * updateData() reads the cell's wear, imageIndex and fans members and sets the texts and colours.
 * It places each badge part after the previous one, so the level part butts against the medal part
 * and the name follows both.
 */
#include "room_panels/ZunoLiveFansCell.h"

#include <algorithm>
#include <array>

#include "platform/base/Text.h"
#include "platform/gfx/Path.h"
#include "platform/ui/TableViewCellContentView.h"
#include "uikit/ZunoUnity.h"

namespace {

constexpr std::array<const char*, 10> kRankIcons = {
    "live_one_ico", "live_two_ico",   "live_three_ico", "live_four_ico", "live_five_ico",
    "live_six_ico", "live_seven_ico", "live_eight_ico", "live_nine_ico", "live_ten_ico"};
constexpr double kBadgeHeight = 16;
// A row shows far fewer characters than this; the site's names are not bounded, and laying
// out a name of hundreds of thousands of characters held the main thread for seconds.
constexpr size_t kMaxShownCharacters = 64;

// Cuts a name to its first 64 code points before it reaches a label, so the cost of laying it out
// stays bounded.
std::string shown(const std::string& text) {
  return std::string(base::Text::prefixCodePoints(text, kMaxShownCharacters));
}
// The rank icon is 25 pt high at y = 1, so its centre is at 13.5; a 16-pt badge centred there
// starts at y = 5.5.
constexpr double kIconCentreY = 13.5;

std::shared_ptr<ui::Label> smallLabel() {
  auto label = std::make_shared<ui::Label>();
  label->setFont(gfx::Font::systemFont(12));
  return label;
}

// Rounds the corners on one side of a badge.
void roundSide(ui::Label& label, bool left) {
  const gfx::RectCorner corners = left ? (gfx::RectCorner::TopLeft | gfx::RectCorner::BottomLeft)
                                       : (gfx::RectCorner::TopRight | gfx::RectCorner::BottomRight);
  // The mask is built from the current bounds, so this must run after placeBadge() has sized the
  // label.
  label.setMask(ui::MaskShape{gfx::Path::roundedRect(label.bounds(), 2, corners)});
}

// Sized to fit its text, 5 pt wider, 16 pt high, left edge at `x`, centred on the icon.
void placeBadge(ui::Label& label, double x) {
  label.sizeToFit();
  label.setFrame({x, kIconCentreY - kBadgeHeight / 2, label.frame().width() + 5, kBadgeHeight});
}

}  // namespace

ZunoLiveFansCell::ZunoLiveFansCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
  auto content = contentView();
  levelImageView_ = std::make_shared<ui::ImageView>(gfx::Rect{12, 1, 25, 25});
  levelImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  content->addSubview(levelImageView_);

  medalLabel_ = smallLabel();
  medalLabel_->setTextColor(gfx::Color::whiteColor());
  medalLabel_->setTextAlignment(gfx::TextAlignment::Center);
  content->addSubview(medalLabel_);

  levelLabel_ = smallLabel();
  levelLabel_->setTextAlignment(gfx::TextAlignment::Center);
  levelLabel_->setBackgroundColor(gfx::Color::whiteColor());
  content->addSubview(levelLabel_);

  nameLabel_ = smallLabel();
  nameLabel_->setTextColor(gfx::Color::rgb(102, 102, 102));
  nameLabel_->setTextAlignment(gfx::TextAlignment::Left);
  content->addSubview(nameLabel_);
}

const char* ZunoLiveFansCell::imageNameForLevel(int64_t index) {
  // Indexes 0 to 9 have an icon; any other index gives null, which leaves the rank icon empty.
  if (index < 0 || index >= static_cast<int64_t>(kRankIcons.size()))
    return nullptr;
  return kRankIcons[static_cast<size_t>(index)];
}

gfx::ImagePtr ZunoLiveFansCell::imageForLevel(int64_t index) {
  const char* name = imageNameForLevel(index);
  return name ? gfx::Image::named(name) : nullptr;
}

gfx::Color ZunoLiveFansCell::userNameTop(int64_t index) {
  switch (index) {
    case 0:
      return gfx::Color::rgb(209, 103, 0);
    case 1:
      return gfx::Color::rgb(59, 166, 255);
    case 2:
      return gfx::Color::rgb(255, 144, 29);
    default:
      return gfx::Color::rgb(102, 102, 102);
  }
}

std::string ZunoLiveFansCell::levelText(int64_t level) {
  return (level < 10 ? "0" : "") + std::to_string(level);
}

void ZunoLiveFansCell::updateData() {
  auto content = contentView();
  content->setBackgroundColor(wear ? gfx::Color::rgb(204, 204, 204) : gfx::Color::clearColor());
  // The icon and background are refreshed before the fans check, so a row without fans still shows
  // its rank icon.
  levelImageView_->setImage(imageForLevel(imageIndex));
  if (!fans)
    return;
  const gfx::Color medal = ZunoUnity::colorFromValue(static_cast<uint64_t>(fans->color));

  medalLabel_->setText(shown(fans->medal_name));
  medalLabel_->setBackgroundColor(medal);
  // The icon ends at 12 + 25 = 37, so the medal badge starts at 49.
  placeBadge(*medalLabel_, levelImageView_->frame().maxX() + 12);
  roundSide(*medalLabel_, true);

  levelLabel_->setText(levelText(fans->level));
  levelLabel_->setTextColor(medal);
  levelLabel_->setBorderWidth(1);
  levelLabel_->setBorderColor(medal);
  // The level part is placed at the medal part's right edge with no gap, and its right corners are
  // rounded where the medal part's left ones are, so the two read as one badge.
  placeBadge(*levelLabel_, medalLabel_->frame().maxX());
  roundSide(*levelLabel_, false);

  nameLabel_->setText(shown(fans->uname));
  nameLabel_->setTextColor(userNameTop(imageIndex));
  const double x = levelLabel_->frame().maxX() + 12;
  // On a 375-pt row with the level badge ending at 120, the name starts at 132 and is 223 pt wide;
  // a row too narrow for the name gives a width of 0, not a negative one.
  const double width = std::max(0.0, bounds().width() - x - 20);
  nameLabel_->setFrame({x, kIconCentreY - kBadgeHeight / 2, width, kBadgeHeight});
}
