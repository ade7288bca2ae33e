/*
 * Runs a bare broadcast screen. On load it puts the push core over the whole view, adds a state
 * label and a close button, records the room's starting fans and rcost, and starts pushing. Core
 * callbacks update the label with the connection state and the viewer count, and the peak count is
 * tracked. closeLive() stops the push once, reports the end, hands the container two rounds of end
 * figures (the second with fan and rcost gains from a fresh room info fetch), then dismisses the
 * screen.
 */
#include "iPhone/Live/Controller/ZunoLiveSimpleRoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "danmaku/ZunoDanmakuCanvasView.h"
#include "platform/base/Clock.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "service/ZunoLiveApi.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "service/ZunoReportManager.h"

namespace {

const char* stateText(uint64_t state) {
  // States 1 to 3 have their own text; 0 and every other value read as not connected.
  switch (state) {
    case 1:
      return "连接中..";
    case 2:
      return "正在直播";
    case 3:
      return "连接断开";
    default:
      return "没有连接";
  }
}

int64_t integerOf(const std::string& text) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Base-10 parse of the leading digits: "12abc" gives 12, and text with no number gives 0.
  return end == text.c_str() ? 0 : int64_t(v);
}

}  // namespace

gfx::Size ZunoLiveSimpleRoom::liveVideoSize() {
  auto& config = ZunoLiveConfig::sharedConfig();
  // Clear type 201 picks 720x1280 and any other type 480x860; landscape swaps them, giving for
  // example 1280x720.
  gfx::Size size = config.clearType() == 201 ? gfx::Size{720, 1280} : gfx::Size{480, 860};
  if (!config.isLiveVertical())
    std::swap(size.width, size.height);
  return size;
}

std::string ZunoLiveSimpleRoom::elapsedText(double seconds) {
  // Negative times clamp to 0 and fractions are cut: 3725.9 s prints "01:02:05". Hours do not wrap
  // at 24.
  const int64_t s = std::max<int64_t>(0, int64_t(seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", (long long)(s / 3600),
                (long long)(s / 60 % 60), (long long)(s % 60));
  return text;
}

void ZunoLiveSimpleRoom::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  auto root = view();
  root->setBackgroundColor(gfx::Color::blackColor());
  auto self = std::static_pointer_cast<ZunoLiveSimpleRoom>(shared_from_this());
  // The room is both of the core's delegates; shared_from_this() needs a shared_ptr to own the
  // room already.
  liveCore_ = ZunoLiveCore::initCoreWithPlayerDelegate(self, self);
  liveCore_->view()->setFrame(root->bounds());
  liveCore_->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                         ui::AutoresizingFlexibleHeight);
  liveCore_->danmakuView()->setFrame(root->bounds());
  // Index 0 puts the video under the label and the button added next.
  root->insertSubview(liveCore_->view(), 0);

  stateLbl_ = std::make_shared<ui::Label>();
  stateLbl_->setFont(gfx::Font::systemFont(13));
  stateLbl_->setTextColor(gfx::Color::whiteColor());
  stateLbl_->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.4));
  stateLbl_->setCornerRadius(4);
  stateLbl_->setClipsToBounds(true);
  stateLbl_->setText(stateText(0));
  root->addSubview(stateLbl_);

  closeBtn_ = ui::Button::make();
  closeBtn_->setTitle("关闭直播");
  closeBtn_->setTitleColor(gfx::Color::whiteColor());
  closeBtn_->setBackgroundColor(gfx::Color::rgb(249, 42, 42));
  closeBtn_->setCornerRadius(16);
  closeBtn_->addAction(
      base::bindWeak(std::weak_ptr<ZunoLiveSimpleRoom>(self),
                     [](ZunoLiveSimpleRoom& room, ui::Control&, uint32_t) { room.closeLive(); }),
      ui::ControlEventTouchUpInside);
  root->addSubview(closeBtn_);

  auto& config = ZunoLiveConfig::sharedConfig();
  if (auto info = config.roomInfo()) {
    // Baselines for the gains reported at close; without room info they keep their earlier values.
    startFans_ = info->fansNum;
    startRcost_ = integerOf(info->rcost);
  }
  startTime_ = base::Clock::current().monotonic();
  // Clear type 201 also takes the larger of each pair of numeric settings.
  liveCore_->initLiveWith(config.rtmpUrl().value_or(""), liveVideoSize(),
                          config.clearType() == 201 ? 1200 : 600, 30);
  liveCore_->startLive();
}

void ZunoLiveSimpleRoom::viewDidLayoutSubviews() {
  const gfx::Size size = view()->bounds().size;
  stateLbl_->setFrame({12, 12, 160, 24});
  closeBtn_->setFrame({size.width - 100, 8, 88, 32});
}

std::string ZunoLiveSimpleRoom::danmakuServerPath() {
  // With no live item or field, the result is an empty path, a null port or room id 0.
  return liveItem_ && liveItem_->cmt ? *liveItem_->cmt : std::string();
}

base::Value ZunoLiveSimpleRoom::danmakuServerPort() {
  return liveItem_ && liveItem_->cmtPort ? base::Value(*liveItem_->cmtPort) : base::Value();
}

int64_t ZunoLiveSimpleRoom::roomLiveID() {
  return liveItem_ && liveItem_->room_id ? integerOf(*liveItem_->room_id) : 0;
}

void ZunoLiveSimpleRoom::audienceDidChange(const base::Value& count) {
  // Takes the count as a number or as text; text with no leading digits counts as 0.
  viewers_ = count.isNumber() ? count.intValue() : integerOf(count.stringValue());
  peakViewers_ = std::max(peakViewers_, viewers_);
  stateLbl_->setText(std::string(stateText(pushState_)) + "  " + std::to_string(viewers_) + "人");
}

void ZunoLiveSimpleRoom::LiveConnectionStatusChanged(uint64_t state) {
  // Shows the state text only; the viewer count comes back at the next audience change.
  pushState_ = state;
  stateLbl_->setText(stateText(state));
}

void ZunoLiveSimpleRoom::closeLive() {
  BASE_DCHECK_MAIN_THREAD();
  // Only the first call acts; later taps on the close button do nothing.
  if (closed_)
    return;
  closed_ = true;
  auto& config = ZunoLiveConfig::sharedConfig();
  const std::string roomId = config.liveRoomId().value_or("");
  // Both the result and the error of this call are ignored.
  ZunoLiveApi::getRtmpUrl(roomId, 0, config.isLiveVertical() ? 1 : 2,
                          [](const ZunoResultPtr&) {}, [](const ZunoErrorPtr&, const ZunoResultPtr&) {});
  liveCore_->releaseLive();
  liveCore_->releaseCore();
  base::Value args = base::Value::dictionary();
  args.set("roomid", base::Value(roomId));
  // Carries the current wall-clock time in whole seconds.
  args.set("starttime",
           base::Value(std::to_string(int64_t(std::floor(base::Clock::current().wallTime())))));
  ZunoReportManager::sendCustomReportWithEid(std::string("castnova_end_push"), args, false);

  base::Value figures = base::Value::dictionary();
  figures.set("time", base::Value(elapsedText(base::Clock::current().monotonic() - startTime_)));
  figures.set("viewer", base::Value(std::to_string(peakViewers_)));
  // The first delivery goes out at once, with fans and rcost at 0.
  figures.set("fans", base::Value(int64_t(0)));
  figures.set("rcost", base::Value(int64_t(0)));
  if (auto d = delegate_.lock())
    d->userLiveShowStopedWithData(figures);

  // The second delivery reaches the prepare screen only while the container still exists.
  const int64_t startFans = startFans_;
  const int64_t startRcost = startRcost_;
  auto container = delegate_;
  ZunoLiveApi::getRoomInfo(
      config.mid().value_or(""),
      [container, figures, startFans, startRcost](const ZunoResultPtr& result) mutable {
        auto info = result ? result->modelAs<ZunoLiveRoomInfo>() : nullptr;
        auto d = container.lock();
        if (!info || !d)
          return;
        // Gains clamp at 0: 100 fans at start and 130 now gives 30, while 90 now gives 0.
        figures.set("fans", base::Value(std::max<int64_t>(0, info->fansNum - startFans)));
        figures.set("rcost",
                    base::Value(std::max<int64_t>(0, integerOf(info->rcost) - startRcost)));
        d->userLiveShowStopedWithData(figures);
      },
      [](const ZunoErrorPtr&, const ZunoResultPtr&) {});

  // Dismisses through the parent when there is one.
  if (auto parent = parentViewController())
    parent->dismissViewController(true);
  else
    dismissViewController(true);
}
