/*
 * Lays out the portrait room's own controls on top of ZunoPanelLiveViewController. The gift rows
 * are fixed once from the screen's bounds. Everything else is placed in viewDidLayoutSubviews from
 * the view's current bounds, each view only when the base has made it. placeFan forces that layout
 * pass, so the fan's frame always comes from there. toggleUnlockButton defers the base's toggle to
 * the main queue, holding the controller only through a weak reference.
 */
#include "room/ZunoVLiveViewController.h"

#include <algorithm>

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kFanWidth = 40;
constexpr double kFanHeight = 250;
constexpr double kFanBottom = 5;
constexpr double kStateInset = 45;
constexpr double kStateHeight = 23;  // with the base's corner radius of half of it
constexpr double kLockSize = 92;
// The gift rows: the strip sits just above the bottom bar, each table 300 pt above the one
// below it and 400 pt high (so each overlaps the next by 100 pt).
constexpr double kGiftTableStep = 300;
constexpr double kGiftTableHeight = 400;
constexpr int64_t kGiftTableRows = 3;

}  // namespace

std::shared_ptr<ZunoVLiveViewController> ZunoVLiveViewController::make() {
  return std::make_shared<ZunoVLiveViewController>();
}

ZunoVLiveViewController::ZunoVLiveViewController()
    : ZunoPanelLiveViewController({kPortrait, "live_bottom_bg", "live_topicTip_portrait"}) {}

ZunoVLiveViewController::~ZunoVLiveViewController() {
  removeNotifications();
}

// ---- building -------------------------------------------------------------------------------

void ZunoVLiveViewController::createGiftView() {
  // Fixed at creation from the screen's bounds.
  const auto screen = ui::Screen::main().bounds().size;
  // The rows stack upwards. On an 812-pt screen the strip starts at 728, the gift table at 428 and
  // the combo table at 128, and each table's 400 pt reaches 100 pt into the row below it.
  const gfx::Rect strip{0, screen.height - kCommentBottomInset, screen.width, kGiftStripHeight};
  const gfx::Rect gifts{0, strip.y() - kGiftTableStep, screen.width, kGiftTableHeight};
  const gfx::Rect combos{0, gifts.y() - kGiftTableStep, screen.width, kGiftTableHeight};
  installGiftViews(strip, gifts, combos, kGiftTableRows);
}

void ZunoVLiveViewController::createSettingPanels() {
  installSettingPanels(ZunoVertDanmuSettingView::make(),
                       ZunoVertBeautySettingView::make(liveCore()));
}

void ZunoVLiveViewController::viewDidLayoutSubviews() {
  ZunoBaseLiveViewController::viewDidLayoutSubviews();
  const auto size = view()->bounds().size;
  // The comment overlay fills the room above the bottom 84 pt; a room shorter than that gives it
  // height 0 rather than a negative height.
  if (liveCore() && liveCore()->danmakuView())
    liveCore()->danmakuView()->setFrame(
        {0, 0, size.width, std::max(0.0, size.height - kCommentBottomInset)});
  if (auto back = backBarView()) {
    // The back bar's height follows its image, so the image keeps its height; without an image the
    // bar matches the tool bar.
    const double height = back->image() ? back->image()->size().height : kToolBarHeight;
    back->setFrame({0, size.height - height, size.width, height});
  }
  const gfx::Rect barFrame{0, size.height - kToolBarHeight, size.width, kToolBarHeight};
  if (auto bar = vertBarView())
    bar->setFrame(barFrame);
  const double sixth = size.width / ZunoLiveToolBarView::kButtonCount;
  if (auto fan = moreView()) {
    // This is the centre of the last button slot, (count − 0.5) slot widths from the left. The fan
    // stands on it with its bottom 5 pt above the room's bottom edge.
    const double moreCenterX = sixth * (ZunoLiveToolBarView::kButtonCount - 0.5);
    fan->setFrame({moreCenterX - kFanWidth / 2, size.height - kFanBottom - kFanHeight, kFanWidth,
                   kFanHeight});
  }
  if (const auto& guideView = optionGuideView()) {
    const gfx::Size guide = guideView->image() ? guideView->image()->size() : gfx::Size{0, 0};
    // The guide is centred 15 pt right of the first slot's centre, with its bottom 5 pt above the
    // tool bar; a guide without an image gets a zero size.
    guideView->setFrame({sixth / 2 + 15 - guide.width / 2, barFrame.y() - 5 - guide.height,
                         guide.width, guide.height});
  }
  // The 44-pt square at y 20 stays when the close button has no image; only the size ever follows
  // the image.
  gfx::Rect closeFrame{0, 20, 44, 44};
  if (auto close = closeLiveBtn()) {
    auto image = close->image();
    if (image)
      closeFrame.size = image->size();
    close->setFrame(closeFrame);
  }
  // The status bar is vertically centred on the close button and inset 45 pt on each side. With
  // the default close frame its top is 20 + 22 − 11.5 = 30.5.
  if (auto bar = stateView())
    bar->setFrame({kStateInset, closeFrame.y() + closeFrame.height() / 2 - kStateHeight / 2,
                   std::max(0.0, size.width - 2 * kStateInset), kStateHeight});
  screenLockBtn_->setFrame(
      {size.width / 2 - kLockSize / 2, size.height / 2 - kLockSize / 2, kLockSize, kLockSize});
}

// ---- tool bar, fan, lock --------------------------------------------------------------------

void ZunoVLiveViewController::placeFan(ZunoLiveMoreOptionView&, int64_t) {
  // The fan's frame is always set by viewDidLayoutSubviews, over the last slot, whatever tag is
  // passed.
  view()->setNeedsLayout();
  view()->layoutIfNeeded();
}

void ZunoVLiveViewController::toggleUnlockButton() {
  base::postWeak(*base::DispatchQueue::main(),
                 std::weak_ptr<ZunoVLiveViewController>(selfAs<ZunoVLiveViewController>()),
                 [](ZunoVLiveViewController& room) {
                   room.ZunoPanelLiveViewController::toggleUnlockButton();
                 });
}

// ---- keyword panel, topic picker, input bar, watermark, fan ------------------------------

gfx::Rect ZunoVLiveViewController::searchBarRestingFrame(const ZunoLiveDockedPanel& panel) {
  // Its top is the room's bottom edge, so the bar rests just off screen.
  return {0, view()->bounds().height(), panel.bounds().width(), kSearchBarHeight};
}

ZunoTopicView::DragLimits ZunoVLiveViewController::watermarkDragLimits(double closeBottom) const {
  return {closeBottom, kToolBarHeight, 0};
}
