#include "danmaku/ZunoDanmakuCanvasView.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "danmaku/ZunoDanmaku.h"
#include "danmaku/ZunoDanmakuAnimationBase.h"
#include "danmaku/ZunoDanmakuDisplaySwitches.h"
#include "danmaku/ZunoDanmakuHelper.h"
#include "danmaku/ZunoDanmakuLabel.h"
#include "danmaku/ZunoDanmakuList.h"
#include "danmaku/ZunoDanmakuSocketGroup.h"
#include "danmaku/ZunoDanmakuSocketProtocol.h"
#include "danmaku/ZunoDanmakuTunnel.h"
#include "danmaku/ZunoViewDanmaku.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Json.h"
#include "platform/base/PropertyList.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"

namespace {

// Each accepted live comment is stamped a little later than the one before, so that comments
// of equal time keep their arrival order (the step is the smallest one the stamp was ever
// given in single precision).
constexpr double kTimeGroupStep = static_cast<double>(0.0000001f);

// What a shown comment counts as. Only leftward comments count as scrolling: rightward ones
// (mode 6) are shown but counted nowhere, and the scrolling switch does not cover them.
enum class Kind { Scrolling, Fixed, Other };

Kind kindOf(int64_t mode) {
  switch (mode) {
    case 1:
      return Kind::Scrolling;
    case 4:
    case 5:
      return Kind::Fixed;
    default:
      return Kind::Other;
  }
}

}  // namespace

ZunoDanmakuCanvasView::ZunoDanmakuCanvasView(const gfx::Rect& frame) : ui::View(frame) {
  setOpaque(false);
  setUserInteractionEnabled(false);
  setClipsToBounds(true);
  ZunoDanmaku::loadConfig();
  setAlpha(ZunoDanmaku::loadedConfig().alpha);
  // The observer lives exactly as long as this view (the token removes it), and the
  // notification is posted on the main thread, where this view is destroyed.
  auto& center = base::NotificationCenter::defaultCenter();
  loadedObserver_ = base::ObserverToken(
      center, center.addObserver(this, ZunoPlayerDanmakuListLoadedNotification, nullptr,
                                 [this](const base::Notification&) { onDanmakuLoadComplete(); }));
  readBlockWords();
}

ZunoDanmakuCanvasView::~ZunoDanmakuCanvasView() = default;

void ZunoDanmakuCanvasView::readBlockWords() {
  const auto path = base::AppFolders::documents() / "block.plist";
  if (!base::FileUtil::exists(path))
    return;
  // A list that cannot be read blocks nothing, as no list does; the comments still show.
  const std::optional<base::Value> words = base::PropertyList::readFile(path);
  if (!words || !words->isArray())
    return;
  for (const base::Value& word : words->arrayItems()) {
    // An empty word would be found in every text; anything but a text is not a word.
    if (word.isString() && !word.string().empty())
      danmakuBlockArray_.push_back(word.string());
  }
}

void ZunoDanmakuCanvasView::setSocketMaker(SocketMaker maker) {
  BASE_DCHECK_MAIN_THREAD();
  socketMaker_ = std::move(maker);
}

void ZunoDanmakuCanvasView::setRoomObserver(std::weak_ptr<ZunoDanmakuRoomObserver> observer) {
  BASE_DCHECK_MAIN_THREAD();
  roomObserver_ = std::move(observer);
}

void ZunoDanmakuCanvasView::setDelegate(std::weak_ptr<ZunoDanmakuCanvasViewDelegate> delegate) {
  BASE_DCHECK_MAIN_THREAD();
  delegate_ = std::move(delegate);
}

void ZunoDanmakuCanvasView::loadByCID(int64_t cid,
                                      int64_t mid,
                                      const std::string& server,
                                      const base::Value& port) {
  BASE_DCHECK_MAIN_THREAD();
  (void)mid;
  cid_ = cid;
  liveDanmakuTimeGroup_ = 0;
  if (danmakuSocket_)
    ZunoDanmakuSocketGroup::closeSocket(danmakuSocket_);
  const int64_t userId = base::Value(ZunoLiveConfig::sharedConfig().mid().value_or("")).intValue();
  danmakuSocket_ =
      socketMaker_
          ? socketMaker_(cid, userId, server, port)
          : ZunoDanmakuSocketGroup::sharedZunoDanmakuSocketGroup().newZunoDanmakuSocketWithCid(
                cid, userId, server, port);
  if (danmakuSocket_) {
    danmakuSocket_->setRoomObserver(roomObserver_);
    danmakuSocket_->connect();
  }
  isLiveDanmaku_ = true;
  base::DispatchQueue::main()->async([] {
    base::NotificationCenter::defaultCenter().post(ZunoPlayerDanmakuListLoadedNotification);
  });
}

void ZunoDanmakuCanvasView::onDanmakuLoadComplete() {
  list_.reset();
  measured_.clear();
  listAdd_ = std::make_unique<ZunoDanmakuList>();
  tunnels_.clear();
  seekPos_ = 0;
  loaded_ = true;
  if (auto delegate = delegate_.lock())
    delegate->danmakuView(*this, true);
}

void ZunoDanmakuCanvasView::addDanmakuWithJson(const std::string& json) {
  auto self = std::static_pointer_cast<ZunoDanmakuCanvasView>(weak_from_this().lock());
  if (!self)
    return;
  base::postWeak(*base::DispatchQueue::main(), self,
                 [json](ZunoDanmakuCanvasView& view) { view.acceptDanmaku(json); });
}

void ZunoDanmakuCanvasView::acceptDanmaku(const std::string& json) {
  // A frame shows a few dozen comments at most; past this many, more waiting would only cost
  // time and memory in the next frame.
  if (json.empty() || (list_ && list_->size() >= kMaxWaiting))
    return;
  const std::optional<base::Value> parsed = base::Json::parse(json);
  if (!parsed || !parsed->isArray() || !(*parsed)[0].isString() || !(*parsed)[1].isString())
    return;
  std::shared_ptr<ZunoDanmaku> danmaku =
      ZunoDanmaku::initWithParamString((*parsed)[0].string(), (*parsed)[1].string());
  if (!danmaku)
    return;
  ZunoDanmakuHelper& helper = ZunoDanmakuHelper::shared();
  if (helper.checkoutIsSelfDanmaku(danmaku->rnd())) {
    helper.removeSelfDanmaku(danmaku->rnd());
    return;
  }
  liveDanmakuTimeGroup_ += kTimeGroupStep;
  danmaku->setTime(danmaku->timeInSeconds() + liveDanmakuTimeGroup_);
  if (list_) {
    list_->addDanmaku(danmaku);
    // Laid out now, between frames: a frame in a flood would otherwise lay out every comment it
    // tries, shown or not, before it can tell whether a lane fits it.
    if (!filteredOut(*danmaku)) {
      if (auto measurement = ZunoDanmakuLabel::measure(*danmaku))
        measured_.emplace(danmaku.get(), std::move(*measurement));
    }
  }
  lastAddedDanmaku_ = std::move(danmaku);
}

size_t ZunoDanmakuCanvasView::pendingCount() const {
  return (list_ ? list_->size() : 0) + (listAdd_ ? listAdd_->size() : 0);
}

void ZunoDanmakuCanvasView::play() {
  BASE_DCHECK_MAIN_THREAD();
  // Nothing pauses the labels' animations, so there is nothing to resume.
  playing_ = true;
}

void ZunoDanmakuCanvasView::stop() {
  BASE_DCHECK_MAIN_THREAD();
  ZunoDanmakuSocketGroup::closeSocket(danmakuSocket_);
  for (const auto& sub : subviews())
    sub->removeAllAnimations();
  isStop_ = true;
  playing_ = false;
  const auto labels = subviews();
  for (const auto& sub : labels)
    sub->removeFromSuperview();
}

void ZunoDanmakuCanvasView::playFrame(double frameNumber) {
  BASE_DCHECK_MAIN_THREAD();
  const double now = base::Clock::current().monotonic();
  if (!playing_) {
    for (DeathNote& note : deathDanmakuNote_)
      note.dismissTime += kFrameInterval;
    return;
  }
  auto expired =
      std::stable_partition(deathDanmakuNote_.begin(), deathDanmakuNote_.end(),
                            [now](const DeathNote& n) { return !(n.dismissTime < now); });
  for (auto it = expired; it != deathDanmakuNote_.end(); ++it) {
    retire(*it);
    if (it->dmset.capacity() > spareDmset_.capacity())
      spareDmset_.swap(it->dmset);
  }
  deathDanmakuNote_.erase(expired, deathDanmakuNote_.end());

  seekPos_ = frameNumber * kFrameInterval;
  ZunoDanmaku::loadConfig();
  setAlpha(ZunoDanmaku::loadedConfig().alpha);
  for (auto& [mode, tunnel] : tunnels_)
    tunnel->unblock(seekPos_);
  layOut(listAdd_.get());
  layOut(list_.get());
  // The comments the frame did not show, and their texts laid out for nothing: letting them go
  // costs about as much as a frame, so they go on a later turn of the main loop.
  struct Unshown {
    std::unique_ptr<ZunoDanmakuList> list, listAdd;
    std::unordered_map<const ZunoDanmaku*, ZunoDanmakuLabel::Measurement> measured;
  };
  if (pendingCount() > 0 || !measured_.empty()) {
    auto unshown = std::make_shared<Unshown>(
        Unshown{std::move(list_), std::move(listAdd_), std::move(measured_)});
    base::DispatchQueue::main()->async([unshown = std::move(unshown)] {});
    measured_.clear();
  }
  listAdd_ = std::make_unique<ZunoDanmakuList>();
  list_ = std::make_unique<ZunoDanmakuList>();
}

bool ZunoDanmakuCanvasView::shouldDrop(const ZunoDanmaku& danmaku) const {
  const ZunoDanmaku::LoadedConfig& config = ZunoDanmaku::loadedConfig();
  // One comment more than the maximum is still let through.
  if (static_cast<double>(visibleCount_) > config.maxVisible &&
      static_cast<double>(visibleCount_) != config.maxVisible + 1)
    return true;
  const gfx::Rect area = bounds();
  const uint64_t areaCap =
      area.width() * area.height() <= kSmallAreaLimit ? kSmallAreaCap : kLargeAreaCap;
  if (&danmaku != lastAddedDanmaku_.get() && visibleCount_ + visibleTopAndBottomCount_ > areaCap)
    return true;
  const int64_t mode = danmaku.type();
  if ((mode == 5 || mode == 4) && visibleTopAndBottomCount_ > kLargeAreaCap)
    return true;
  return filteredOut(danmaku);
}

bool ZunoDanmakuCanvasView::filteredOut(const ZunoDanmaku& danmaku) const {
  const int64_t mode = danmaku.type();
  if (mode == 1 && !gDanmakuShowScroll)
    return true;
  if (mode == 5 && !gDanmakuShowTop)
    return true;
  if (mode == 4 && !gDanmakuShowBottom)
    return true;
  if (danmaku.isColor() && !gDanmakuShowColored)
    return true;
  for (const std::string& word : danmakuBlockArray_) {
    if (danmaku.text().find(word) != std::string::npos)
      return true;
  }
  return false;
}

void ZunoDanmakuCanvasView::layOut(const ZunoDanmakuList* list) {
  const ZunoDanmakuList::Danmakus* danmakus = list ? list->getDanmakuList() : nullptr;
  if (!danmakus)
    return;

  DeathNote note;
  note.dmset.swap(spareDmset_);
  const gfx::Rect canvas = bounds();
  for (const std::shared_ptr<ZunoDanmaku>& danmaku : *danmakus) {
    if (shouldDrop(*danmaku))
      continue;
    const auto measurement = measured_.find(danmaku.get());
    std::optional<ZunoDanmakuLabel::Measurement> fresh;
    const std::optional<ZunoDanmakuLabel::Fit> fit = ZunoDanmakuLabel::fit(
        *danmaku, measurement != measured_.end() ? &measurement->second : nullptr, fresh);
    if (!fit)
      continue;
    // The lane is found before a label is made, so a comment that finds none costs no label.
    const std::optional<Lane> lane = place(*fit, danmaku->type());
    if (!lane)
      continue;
    std::shared_ptr<ZunoDanmakuLabel> label = ZunoViewDanmaku::labelWithDanmaku(danmaku, *fit);
    if (lane->tunnel)
      label->setTunnel(lane->tunnel);
    if (danmaku == lastAddedDanmaku_)
      lastAddedDanmaku_.reset();
    addSubview(label);
    ++shownCount_;
    note.dmset.emplace_back(label, lane->offset);
    label->prepareDanmakuAnimation(canvas, lane->offset);
    switch (kindOf(danmaku->type())) {
      case Kind::Scrolling:
        ++visibleCount_;
        break;
      case Kind::Fixed:
        ++visibleTopAndBottomCount_;
        break;
      case Kind::Other:
        break;
    }
  }
  if (note.dmset.empty()) {
    spareDmset_.swap(note.dmset);
    return;
  }
  const ZunoDanmaku::LoadedConfig& config = ZunoDanmaku::loadedConfig();
  ui::View::animate(config.speed, 0, ui::AnimationOptions::CurveLinear, [&] {
    for (auto& [label, offset] : note.dmset)
      label->doDanmakuAnimation(canvas, offset);
  });
  note.dismissTime = base::Clock::current().monotonic() + config.speed + kDismissGrace;
  deathDanmakuNote_.push_back(std::move(note));
}

std::optional<ZunoDanmakuCanvasView::Lane> ZunoDanmakuCanvasView::place(
    const ZunoDanmakuLabel::Fit& fit,
    int64_t mode) {
  const gfx::Rect canvas = bounds();
  const double height = canvas.height();
  const int64_t h = static_cast<int64_t>(fit.frameSize.height);
  const int64_t base = static_cast<int64_t>(height - static_cast<double>(h));
  if (!(static_cast<double>(h) < height / 2))
    return Lane{base, nullptr};
  double hold = fit.animation->blockTunnelDuration(fit.frameSize, canvas);
  // A fixed label stays up until its frame's labels are removed, which is later than its
  // animation ends; the lane is its own until then.
  if (kindOf(mode) == Kind::Fixed)
    hold = std::max(hold, ZunoDanmaku::loadedConfig().speed + kDismissGrace + kFrameInterval);
  const uint64_t rows = static_cast<uint64_t>(std::max(0.0, height));
  std::shared_ptr<ZunoDanmakuTunnel>& tunnel = tunnels_[mode];
  if (!tunnel)
    tunnel = std::make_shared<ZunoDanmakuTunnel>(rows);
  const int64_t row =
      tunnel->block(static_cast<uint64_t>(h), seekPos_ + hold,
                    seekPos_ + fit.animation->laneReachDuration(fit.frameSize, canvas),
                    seekPos_ + fit.animation->laneLeaveDuration(fit.frameSize, canvas));
  // With every lane taken the comment is not shown: anywhere it went, it would cover another.
  if (row < 0)
    return std::nullopt;
  return Lane{base - row, tunnel};
}

void ZunoDanmakuCanvasView::retire(DeathNote& note) {
  for (auto& [label, offset] : note.dmset) {
    label->removeFromSuperview();
    label->removeAllAnimations();
    switch (kindOf(label->danmakuObj()->type())) {
      case Kind::Scrolling:
        if (visibleCount_ > 0)
          --visibleCount_;
        break;
      case Kind::Fixed:
        if (visibleTopAndBottomCount_ > 0)
          --visibleTopAndBottomCount_;
        break;
      case Kind::Other:
        break;
    }
  }
  note.dmset.clear();
}
