/*
 * Builds the three-segment state bar and keeps it current: initViewControls creates each segment
 * as an icon and a label, layoutSubviews splits the width into thirds, and updateConnectState
 * posts its stopwatch and display changes to the main queue. The stopwatch writes into the time
 * label. stopped_ is a one-way latch set by stopTimer and read both by the posted start and by
 * didMoveToWindow before the stopwatch may tick.
 */
#include "room/ZunoLiveStateView.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/media/LiveTypes.h"
#include "platform/ui/Screen.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "room_panels/ZunoLiveViewDefaults.h"

namespace {

// The gap left of each icon and between the icon and its label.
constexpr double kImageInset = 8;
constexpr double kSmallestTextScale = 0.7;

}  // namespace

std::shared_ptr<ZunoLiveStateView> ZunoLiveStateView::make() {
  auto view = std::make_shared<ZunoLiveStateView>();
  view->initViewControls();
  return view;
}

ZunoLiveStateView::ZunoLiveStateView() = default;

void ZunoLiveStateView::initViewControls() {
  const auto images = ZunoLiveViewDefaults::liveStateBarImageType();
  // The first text matches connectText's default, so the bar starts as if no push state had
  // arrived.
  const char* texts[] = {"没有连接", "00:00:00", "0人"};
  // Each segment gets the icon first and the label second; layoutSubviews relies on that order.
  for (size_t i = 0; i < 3; ++i) {
    auto segment = ui::View::make();
    addSubview(segment);
    auto icon = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image(images[i]));
    segment->addSubview(icon);
    auto label = std::make_shared<ui::Label>();
    label->setTextColor(gfx::Color::whiteColor());
    label->setFont(gfx::Font::systemFont(10));
    // A third of a narrow phone's bar holds "9999人" but not the counts of a crowd of tens of
    // millions: those are drawn a little smaller rather than cut.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(kSmallestTextScale);
    label->setText(texts[i]);
    segment->addSubview(label);
    // Only the first segment's icon is kept: the time and viewer icons never change.
    if (i == 0) {
      connectImageView_ = icon;
      connectStateLbl_ = label;
    } else if (i == 1) {
      timeLbl_ = label;
    } else {
      watchLbl_ = label;
    }
  }
  // The stopwatch stays still until the first Start state is handled.
  stopwatch_ = std::make_unique<ZunoStopwatch>(timeLbl_);
  stopwatch_->setTicking(false);
}

void ZunoLiveStateView::layoutSubviews() {
  ui::View::layoutSubviews();
  const auto size = bounds().size;
  const double width = size.width / 3;
  // At most three segments are laid out; one without both an icon and a label is only placed.
  for (size_t i = 0; i < subviews().size() && i < 3; ++i) {
    auto& segment = subviews()[i];
    segment->setFrame({width * static_cast<double>(i), 0, width, size.height});
    if (segment->subviews().size() < 2)
      continue;
    auto& icon = segment->subviews()[0];
    auto& label = segment->subviews()[1];
    // The cast relies on the icon being each segment's first subview, as initViewControls builds
    // it.
    auto* iv = static_cast<ui::ImageView*>(icon.get());
    gfx::Size imageSize = iv->image() ? iv->image()->size() : gfx::Size{0, 0};
    // The icon is centred vertically: bar height 23 and image height 12 give y 5.5.
    icon->setFrame(
        {kImageInset, (size.height - imageSize.height) / 2, imageSize.width, imageSize.height});
    // With a 600-wide bar each segment is 200; a 12-wide image puts the label at 28 with width
    // 172.
    const double labelX = kImageInset + imageSize.width + kImageInset;
    label->setFrame({labelX, 0, std::max(0.0, width - labelX), size.height});
  }
}

const char* ZunoLiveStateView::connectImageName(uint64_t state) {
  switch (static_cast<media::LiveState>(state)) {
    case media::LiveState::Pending:
      return "live_orange";
    case media::LiveState::Start:
      return "live_green";
    case media::LiveState::Stop:
      return "live_red";
    // Any other value, including one outside the enum, shows the neutral icon.
    default:
      return "live_default";
  }
}

const char* ZunoLiveStateView::connectText(uint64_t state) {
  switch (static_cast<media::LiveState>(state)) {
    case media::LiveState::Pending:
      return "连接中..";
    case media::LiveState::Start:
      return "正在直播";
    case media::LiveState::Stop:
      return "连接断开";
    default:
      return "没有连接";
  }
}

void ZunoLiveStateView::updateConnectState(uint64_t state) {
  BASE_DCHECK_MAIN_THREAD();
  // The posted blocks are bound to this view through self.
  auto self = std::static_pointer_cast<ZunoLiveStateView>(shared_from_this());
  auto& main = *base::DispatchQueue::main();
  // Posted before the display block, so both run in call order; stopped_ is read when the block
  // runs, so a stopTimer in between keeps the stopwatch still.
  if (static_cast<media::LiveState>(state) == media::LiveState::Start) {
    base::postWeak(main, self, [](ZunoLiveStateView& view) {
      if (view.stopped_)
        return;
      view.stopwatch_->start();
      view.stopwatch_->setTicking(view.window() != nullptr);
    });
  }
  // The names are copied into strings captured by value for the posted block.
  std::string name = connectImageName(state);
  std::string text = connectText(state);
  base::postWeak(main, self, [name, text](ZunoLiveStateView& view) {
    // The icon and label are held weakly; one that is gone is skipped.
    if (auto icon = view.connectImageView())
      icon->setImage(ZunoLiveRoomKit::image(name));
    if (auto label = view.connectStateLbl())
      label->setText(text);
  });
}

void ZunoLiveStateView::setWatchState(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  if (auto label = watchLbl())
    label->setText(text);
}

std::string ZunoLiveStateView::livePlayTime() const {
  return stopwatch_->text();
}

void ZunoLiveStateView::stopTimer() {
  BASE_DCHECK_MAIN_THREAD();
  // Set before the ticking stops, so a later posted start or window move sees it.
  stopped_ = true;
  stopwatch_->setTicking(false);
}

void ZunoLiveStateView::didMoveToWindow() {
  ui::View::didMoveToWindow();
  // Ticks only while not stopped and in a window; moving back into a window resumes the refresh.
  stopwatch_->setTicking(!stopped_ && window() != nullptr);
}
