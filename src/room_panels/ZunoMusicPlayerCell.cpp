/*
 * Builds one song row of the music panel. make creates the cell, and commonUI adds a title label,
 * a right-aligned duration label and a hidden animated playing mark to the content view.
 * setIsPlaying recolours both labels. It and didMoveToWindow both end in updatePlayingMark, which
 * shows the mark only on the playing row and animates it only while the cell is in a window.
 * layoutSubviews places the three parts from the broadcast orientation read from the shared
 * config.
 */
#include "room_panels/ZunoMusicPlayerCell.h"

#include <string>
#include <vector>

#include "model/ZunoLiveConfig.h"
#include "room_panels/ZunoLiveRoomKit.h"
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
  // Both labels start white; setIsPlaying switches them to the playing colour and back.
  titleLabel_ = ZunoLiveRoomKit::label(ZunoFont::fontWithSize(15), gfx::Color::whiteColor());
  durationLabel_ = ZunoLiveRoomKit::label(ZunoFont::fontWithSize(13), gfx::Color::whiteColor(),
                                          gfx::TextAlignment::Right);
  // Frames whose pictures fail to load are left out. If none load, the image view starts with no
  // image and an empty animation.
  std::vector<gfx::ImagePtr> frames;
  for (const char* name : kPlayingFrames) {
    if (auto frame = ZunoLiveRoomKit::image(name))
      frames.push_back(std::move(frame));
  }
  // The first frame is also the still image shown when the animation is not running.
  playingImage_ = std::make_shared<ui::ImageView>(frames.empty() ? nullptr : frames.front());
  playingImage_->setAnimationImages(std::move(frames));
  playingImage_->setAnimationDuration(kPlayingCycle);
  playingImage_->setHidden(true);
  contentView()->addSubview(titleLabel_);
  contentView()->addSubview(durationLabel_);
  contentView()->addSubview(playingImage_);
}

// The table reuses cells, so every row setup must call this to clear a mark left by a previous
// song.
void ZunoMusicPlayerCell::setIsPlaying(bool playing) {
  isPlaying_ = playing;
  const gfx::Color colour = playing ? kPlayingColor : gfx::Color::whiteColor();
  titleLabel_->setTextColor(colour);
  durationLabel_->setTextColor(colour);
  updatePlayingMark();
}

void ZunoMusicPlayerCell::didMoveToWindow() {
  ui::TableViewCell::didMoveToWindow();
  updatePlayingMark();
}

// The mark plays only where it can be seen: an image view stops its animation when it leaves
// the window, so a row that comes back (the list reloaded, the panel shown again) starts it
// afresh.
void ZunoMusicPlayerCell::updatePlayingMark() {
  playingImage_->setHidden(!isPlaying_);
  // An animation started while the cell has no window would not run, so the start is deferred
  // until didMoveToWindow.
  if (isPlaying_ && window())
    playingImage_->startAnimating();
  else
    playingImage_->stopAnimating();
}

void ZunoMusicPlayerCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const auto size = contentView()->bounds().size;
  const bool portrait = ZunoLiveConfig::sharedConfig().isLiveVertical();
  const double y = (size.height - 30) / 2;
  titleLabel_->setFrame({portrait ? 21.0 : 10.0, y, portrait ? 200.0 : 130.0, 30});
  // The duration sits at the right inset. On a 375 pt portrait row it starts at 375 − 21 − 47 =
  // 307, with the mark at 290. On a 220 pt landscape row it starts at 166, with the mark at 149.
  const double durationX = size.width - (portrait ? 21.0 : 7.0) - 47;
  durationLabel_->setFrame({durationX, y, 47, 30});
  playingImage_->setFrame({durationX - 17, (size.height - 17) / 2, 17, 17});
}
