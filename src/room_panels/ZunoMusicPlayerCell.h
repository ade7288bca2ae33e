#pragma once

#include <iterator>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One song of the music panel: the title on the left, the duration on the right and, for the
// player's current song, the playing mark in front of the duration and both texts in blue. The
// mark is an animation that plays while the row is on screen. Main thread only.
class ZunoMusicPlayerCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "cell";
  static constexpr gfx::Color kPlayingColor = gfx::Color::rgb(63, 201, 255);
  // The mark's pictures, as tools/uikit-art draws them (named whole, so that the check of the
  // shipped pictures finds them in the code), and the time the animation takes to play them all
  // once.
  static constexpr const char* kPlayingFrames[] = {
      "music_playing_0", "music_playing_1", "music_playing_2", "music_playing_3",
      "music_playing_4", "music_playing_5", "music_playing_6", "music_playing_7"};
  static constexpr int kPlayingFrameCount = static_cast<int>(std::size(kPlayingFrames));
  static constexpr double kPlayingCycle = 0.8;

  static std::shared_ptr<ZunoMusicPlayerCell> make(std::string reuseIdentifier = kReuseIdentifier);
  explicit ZunoMusicPlayerCell(std::string reuseIdentifier);
  std::string className() const override { return "ZunoMusicPlayerCell"; }

  void setIsPlaying(bool playing);
  bool isPlaying() const { return isPlaying_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& durationLabel() const { return durationLabel_; }
  const std::shared_ptr<ui::ImageView>& playingImage() const { return playingImage_; }

  void layoutSubviews() override;
  void didMoveToWindow() override;

 private:
  void commonUI();
  void updatePlayingMark();

  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> durationLabel_;
  std::shared_ptr<ui::ImageView> playingImage_;
  bool isPlaying_ = false;
};
