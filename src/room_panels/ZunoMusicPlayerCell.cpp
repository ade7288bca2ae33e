#include "room_panels/ZunoMusicPlayerCell.h"

#include "room_panels/ZunoLiveRoomKit.h"
#include "model/ZunoLiveConfig.h"
#include "uikit/ZunoFont.h"

std::shared_ptr<ZunoMusicPlayerCell> ZunoMusicPlayerCell::make(std::string reuseIdentifier) {
  auto cell = std::make_shared<ZunoMusicPlayerCell>(std::move(reuseIdentifier));
  cell->commonUI();
  return cell;
}

ZunoMusicPlayerCell::ZunoMusicPlayerCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void ZunoMusicPlayerCell::commonUI() {
  setBackgroundColor(gfx::Color::clearColor());
  contentView()->setBackgroundColor(gfx::Color::clearColor());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  titleLabel_ = ZunoLiveRoomKit::label(ZunoFont::fontWithSize(15), gfx::Color::whiteColor());
  durationLabel_ = ZunoLiveRoomKit::label(ZunoFont::fontWithSize(13), gfx::Color::whiteColor(),
                                          gfx::TextAlignment::Right);
  playingImage_ = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image("music_playing"));
  playingImage_->setHidden(true);
  contentView()->addSubview(titleLabel_);
  contentView()->addSubview(durationLabel_);
  contentView()->addSubview(playingImage_);
}

void ZunoMusicPlayerCell::setIsPlaying(bool playing) {
  isPlaying_ = playing;
  const gfx::Color colour = playing ? kPlayingColor : gfx::Color::whiteColor();
  titleLabel_->setTextColor(colour);
  durationLabel_->setTextColor(colour);
  playingImage_->setHidden(!playing);
}

void ZunoMusicPlayerCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const auto size = contentView()->bounds().size;
  const bool portrait = ZunoLiveConfig::sharedConfig().isLiveVertical();
  const double y = (size.height - 30) / 2;
  titleLabel_->setFrame({portrait ? 21.0 : 10.0, y, portrait ? 200.0 : 130.0, 30});
  const double durationX = size.width - (portrait ? 21.0 : 7.0) - 47;
  durationLabel_->setFrame({durationX, y, 47, 30});
  playingImage_->setFrame({durationX - 17, (size.height - 17) / 2, 17, 17});
}
