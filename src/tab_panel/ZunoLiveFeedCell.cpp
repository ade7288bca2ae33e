/*
 * Fills a gift-ranking row from user, imageIndex and wear: a numbered badge for the first ten
 * places, a name colour for the first three, and the coin count.
 */
#include "tab_panel/ZunoLiveFeedCell.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"

ZunoLiveFeedCell::ZunoLiveFeedCell(const std::string& reuseIdentifier)
    : ZunoLiveRankCell(reuseIdentifier) {}

std::string ZunoLiveFeedCell::imageForLevel(int64_t index) {
  static const char* kBadges[] = {
      "live_one_ico", "live_two_ico",   "live_three_ico", "live_four_ico", "live_five_ico",
      "live_six_ico", "live_seven_ico", "live_eight_ico", "live_nine_ico", "live_ten_ico"};
  // Example: index 3 gives "live_four_ico", while index 10 or -1 gives empty text, which
  // updateData turns into no image.
  return index >= 0 && index < 10 ? kBadges[index] : "";
}

gfx::Color ZunoLiveFeedCell::userNameTop(int64_t index) {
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

void ZunoLiveFeedCell::updateData() {
  const double scale = ui::Screen::main().scale();
  contentView()->setBackgroundColor(wear ? gfx::Color::rgb(204, 204, 204)
                                         : gfx::Color::clearColor());
  const std::string badge = imageForLevel(imageIndex);
  // The badge is cleared rather than left over from the row this reused cell showed before.
  levelImageView()->setImage(badge.empty() ? nullptr : gfx::Image::named(badge, scale));
  coinImageView()->setImage(gfx::Image::named("live_coin_ico", scale));
  // A null user leaves both labels empty.
  nameLabel()->setText(user ? user->uname : std::string());
  nameLabel()->setTextColor(userNameTop(imageIndex));
  scoreLabel()->setText(user ? std::to_string(user->coin) : std::string());
}
