#include "room_panels/ZunoMusicControlView.h"

#include "room_panels/ZunoLiveRoomKit.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoMusicPlayerConfig.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kButton = 32;
constexpr double kLeft = 15;

}  // namespace

std::shared_ptr<ZunoMusicControlView> ZunoMusicControlView::make() {
  auto bar = std::make_shared<ZunoMusicControlView>();
  bar->commonUI();
  return bar;
}

std::string ZunoMusicControlView::modeImageName(int64_t mode, bool disabled) {
  const char* names[] = {"music_mode_ordered", "music_mode_repeat", "music_mode_random"};
  if (mode < 0 || mode > 2)
    return {};
  return std::string(names[mode]) + (disabled ? "_disabled" : "_default");
}

void ZunoMusicControlView::commonUI() {
  std::weak_ptr<ZunoMusicControlView> weak =
      std::static_pointer_cast<ZunoMusicControlView>(shared_from_this());
  auto button = [&](const std::string& name, void (*action)(ZunoMusicControlView&)) {
    auto b = ui::Button::make();
    if (!name.empty()) {
      b->setImage(ZunoLiveRoomKit::image(name + "_default"));
      b->setImage(ZunoLiveRoomKit::image(name + "_disabled"), ui::ControlStateDisabled);
    }
    b->addTarget(this,
                 base::bindWeak(weak, [action](ZunoMusicControlView& bar, ui::Control&,
                                               uint32_t) { action(bar); }),
                 ui::ControlEventTouchUpInside);
    addSubview(b);
    return b;
  };
  playModeBtn_ = button("", [](ZunoMusicControlView& bar) { bar.changePlayMode(); });
  const auto mode = static_cast<int64_t>(ZunoMusicPlayerConfig::sharedConfig().playerMode());
  playModeBtn_->setImage(ZunoLiveRoomKit::image(modeImageName(mode, false)));
  playModeBtn_->setImage(ZunoLiveRoomKit::image(modeImageName(mode, true)),
                         ui::ControlStateDisabled);
  lastBtn_ = button("music_last", [](ZunoMusicControlView& bar) {
    if (auto d = bar.delegate_.lock())
      d->didPlayLastItem();
  });
  playBtn_ = button("music_play", [](ZunoMusicControlView& bar) {
    if (auto d = bar.delegate_.lock())
      d->musicPlayerPlayOrSyop();
  });
  playBtn_->setImage(ZunoLiveRoomKit::image("music_stop_default"), ui::ControlStateSelected);
  nextBtn_ = button("music_next", [](ZunoMusicControlView& bar) {
    if (auto d = bar.delegate_.lock())
      d->didPlayNextItem();
  });
}

void ZunoMusicControlView::setDisabled(bool disabled) {
  BASE_DCHECK_MAIN_THREAD();
  disabled_ = disabled;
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
  const double gap = ZunoLiveConfig::sharedConfig().isLiveVertical()
                         ? (ui::Screen::main().bounds().width() - 30 - 160) / 4
                         : 12.5;
  const double y = (bounds().height() - kButton) / 2;
  double x = kLeft;
  for (const auto& b : {playModeBtn_, lastBtn_, playBtn_, nextBtn_}) {
    b->setFrame({x, y, kButton, kButton});
    x += kButton + gap;
  }
}
