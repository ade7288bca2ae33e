/*
 * Fills an operation-ranking row: both pictures are loaded from the entry's links, the name is
 * grey and the score is shown. Both image views clip, and the coin view fills by aspect.
 */
#include "tab_panel/ZunoLiveOperationCell.h"

#include "uikit/ZunoUnity.h"

ZunoLiveOperationCell::ZunoLiveOperationCell(const std::string& reuseIdentifier)
    : ZunoLiveRankCell(reuseIdentifier) {
  levelImageView()->setClipsToBounds(true);
  coinImageView()->setClipsToBounds(true);
  coinImageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
}

void ZunoLiveOperationCell::updateData() {
  // Clearing first keeps a reused cell from showing the last row's pictures when this entry lacks
  // a link.
  levelImageView()->setImage(nullptr);
  coinImageView()->setImage(nullptr);
  if (user && user->coin_url && !user->coin_url->src.empty())
    ZunoUnity::zn_setImageWithURL(levelImageView(), user->coin_url->src);
  if (user && user->coin1_url && !user->coin1_url->src.empty())
    ZunoUnity::zn_setImageWithURL(coinImageView(), user->coin1_url->src);
  nameLabel()->setText(user ? user->uname : std::string());
  nameLabel()->setTextColor(gfx::Color::rgb(102, 102, 102));
  scoreLabel()->setText(user ? std::to_string(user->score) : std::string());
}
