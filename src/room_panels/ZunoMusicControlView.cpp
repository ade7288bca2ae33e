/*
 * Builds the music panel's control bar (play mode, previous, play/stop and next) and lays the four
 * buttons out in a row. make constructs the view and then calls commonUI, which needs
 * shared_from_this and so cannot run inside the constructor. Each button's touch handler holds the
 * bar only weakly, so a tap after the bar is gone does nothing. Previous, play/stop and next taps
 * go to the weakly held delegate. The mode tap stays here: changePlayMode asks the shared player
 * to change mode, then reads the persisted mode back from the shared config to pick the picture.
 */
#include "room_panels/ZunoMusicControlView.h"

#include "model/ZunoLiveConfig.h"
#include "model/ZunoMusicPlayerConfig.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"
#include "room_panels/ZunoLiveRoomKit.h"

namespace {

// Side of each square button, in points.
constexpr double kButton = 32;
// Inset of the first button from the bar's left edge.
constexpr double kLeft = 15;

}  // namespace

std::shared_ptr<ZunoMusicControlView> ZunoMusicControlView::make() {
  auto bar = std::make_shared<ZunoMusicControlView>();
  bar->commonUI();
  return bar;
}

// The table is indexed by mode (0 ordered, 1 repeat, 2 random) and then by state, so mode 1
// disabled gives "music_mode_repeat_disabled". A mode outside 0..2 returns an empty name instead
// of reading past the table.
std::string ZunoMusicControlView::modeImageName(int64_t mode, bool disabled) {
  // Whole names, so that the check of the shipped pictures finds them in the code.
  static const char* const kNames[3][2] = {
      {"music_mode_ordered_default", "music_mode_ordered_disabled"},
      {"music_mode_repeat_default", "music_mode_repeat_disabled"},
      {"music_mode_random_default", "music_mode_random_disabled"}};
  if (mode < 0 || mode > 2)
    return {};
  return kNames[mode][disabled ? 1 : 0];
}

void ZunoMusicControlView::commonUI() {
  // Every button handler captures this weak pointer, so the buttons never keep their own bar
  // alive.
  std::weak_ptr<ZunoMusicControlView> weak =
      std::static_pointer_cast<ZunoMusicControlView>(shared_from_this());
  // The pictures of a button, normal and disabled, by their whole names.
  auto button = [&](const char* normal, const char* disabled,
                    void (*action)(ZunoMusicControlView&)) {
    auto b = ui::Button::make();
    // A null name skips the pictures; the mode button gets its pictures right after, from the
    // current mode.
    if (normal) {
      b->setImage(ZunoLiveRoomKit::image(normal));
      b->setImage(ZunoLiveRoomKit::image(disabled), ui::ControlStateDisabled);
    }
    b->addTarget(this,
                 base::bindWeak(weak, [action](ZunoMusicControlView& bar, ui::Control&,
                                               uint32_t) { action(bar); }),
                 ui::ControlEventTouchUpInside);
    addSubview(b);
    return b;
  };
  playModeBtn_ = button(nullptr, nullptr, [](ZunoMusicControlView& bar) { bar.changePlayMode(); });
  // The mode is read from the persisted config, so a new bar shows whatever mode the player last
  // kept.
  const auto mode = static_cast<int64_t>(ZunoMusicPlayerConfig::sharedConfig().playerMode());
  playModeBtn_->setImage(ZunoLiveRoomKit::image(modeImageName(mode, false)));
  playModeBtn_->setImage(ZunoLiveRoomKit::image(modeImageName(mode, true)),
                         ui::ControlStateDisabled);
  lastBtn_ = button("music_last_default", "music_last_disabled", [](ZunoMusicControlView& bar) {
    if (auto d = bar.delegate_.lock())
      d->didPlayLastItem();
  });
  playBtn_ = button("music_play_default", "music_play_disabled", [](ZunoMusicControlView& bar) {
    if (auto d = bar.delegate_.lock())
      d->musicPlayerPlayOrSyop();
  });
  // The selected state shows the stop picture. The panel selects the button when playback begins
  // and deselects it on pause.
  playBtn_->setImage(ZunoLiveRoomKit::image("music_stop_default"), ui::ControlStateSelected);
  nextBtn_ = button("music_next_default", "music_next_disabled", [](ZunoMusicControlView& bar) {
    if (auto d = bar.delegate_.lock())
      d->didPlayNextItem();
  });
}

void ZunoMusicControlView::setDisabled(bool disabled) {
  BASE_DCHECK_MAIN_THREAD();
  disabled_ = disabled;
  // Every button follows the bar's state. The panel passes true when its song list is empty.
  for (const auto& b : {playModeBtn_, lastBtn_, playBtn_, nextBtn_})
    b->setEnabled(!disabled);
}

void ZunoMusicControlView::changePlayMode() {
  BASE_DCHECK_MAIN_THREAD();
  ZunoMusicPlayer::sharedMusicManager().changePlayMode();
  const auto mode = static_cast<int64_t>(ZunoMusicPlayerConfig::sharedConfig().playerMode());
  playModeBtn_->setImage(ZunoLiveRoomKit::image(modeImageName(mode, false)));
}

void ZunoMusicControlView::layoutSubviews() {
  ui::View::layoutSubviews();
  // In portrait the leftover width is split into four gaps. On a 390 pt screen that is (390 − 190)
  // / 4 = 50, so the buttons start at 15, 97, 179 and 261. Landscape uses a fixed 12.5, giving 15,
  // 59.5, 104 and 148.5.
  const double gap = ZunoLiveConfig::sharedConfig().isLiveVertical()
                         ? (ui::Screen::main().bounds().width() - 30 - 160) / 4
                         : 12.5;
  // Centres the buttons vertically. In the panel's 69.5 pt bar, y = (69.5 − 32) / 2 = 18.75.
  const double y = (bounds().height() - kButton) / 2;
  double x = kLeft;
  for (const auto& b : {playModeBtn_, lastBtn_, playBtn_, nextBtn_}) {
    b->setFrame({x, y, kButton, kButton});
    x += kButton + gap;
  }
}
