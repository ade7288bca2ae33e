#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// What the music panel hears from its control bar; each call is optional.
class MusicControlViewDelegate {
 public:
  virtual ~MusicControlViewDelegate() = default;
  virtual void didPlayNextItem() {}
  virtual void didPlayLastItem() {}
  virtual void musicPlayerPlayOrSyop() {}
};

// The music panel's control bar: play mode, previous, play/stop and next, 32 × 32 each, centred
// vertically from 15 pt in, each starting 32 pt plus a gap after the one before (the gap is a
// quarter of the screen width less 190 pt in a portrait broadcast, 12.5 pt otherwise). The mode
// button cycles the player's persisted mode and shows the new one. A disabled bar (an empty
// library) disables every button. Main thread only.
class ZunoMusicControlView : public ui::View {
 public:
  static std::shared_ptr<ZunoMusicControlView> make();
  std::string className() const override { return "ZunoMusicControlView"; }

  void setDisabled(bool disabled);
  bool disabled() const { return disabled_; }
  void setDelegate(std::weak_ptr<MusicControlViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void changePlayMode();
  std::shared_ptr<ui::Button> playModeBtn() const { return playModeBtn_; }
  std::shared_ptr<ui::Button> lastBtn() const { return lastBtn_; }
  std::shared_ptr<ui::Button> playBtn() const { return playBtn_; }
  std::shared_ptr<ui::Button> nextBtn() const { return nextBtn_; }

  // The normal image name of a play mode ("" for an unknown mode).
  static std::string modeImageName(int64_t mode, bool disabled);
  void layoutSubviews() override;

 private:
  void commonUI();

  std::shared_ptr<ui::Button> playModeBtn_;
  std::shared_ptr<ui::Button> lastBtn_;
  std::shared_ptr<ui::Button> playBtn_;
  std::shared_ptr<ui::Button> nextBtn_;
  std::weak_ptr<MusicControlViewDelegate> delegate_;
  bool disabled_ = false;
};
