/*
 * Supplies the landscape specifics of the panel room: the constructor hands the base the landscape
 * orientation and its two image names, and the overrides place the gift rows, the fan, the resting
 * input bar and the watermark limits. Several hooks hide or show the status bar around panels, the
 * tab panel and the input bar. viewDidLayoutSubviews lays the room out in a fixed order, because
 * the status bar is centred on the close button's frame and the option guide and fan are placed
 * from the tool bar laid out just before them.
 */
#include "room/ZunoHLiveViewController.h"

#include <algorithm>

#include "platform/base/WeakBind.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

std::shared_ptr<ZunoHLiveViewController> ZunoHLiveViewController::make() {
  return std::make_shared<ZunoHLiveViewController>();
}

ZunoHLiveViewController::ZunoHLiveViewController()
    : ZunoPanelLiveViewController(
          {kLandscape, "live_bottom_landscape_bg", "live_topicTip_landscape"}) {}

ZunoHLiveViewController::~ZunoHLiveViewController() = default;

// ---- screen -----------------------------------------------------------------------------------

double ZunoHLiveViewController::stateViewInset(gfx::Size screen, bool phone) {
  // k scales the width against a 750-point portrait or 1334-point landscape reference, doubled.
  const double k = screen.width <= screen.height ? 2 * screen.width / 750 : 2 * screen.width / 1334;
  // Small phones, with a longest side under 568, get a fixed 100 whatever k is.
  if (phone && std::max(screen.width, screen.height) < 568)
    return 100;
  // k at most 1 keeps the 150 floor; for 812×375, k = 1624 / 1334 ≈ 1.22 and the inset is about
  // 183.
  return k > 1 ? 150 * k : 150;
}

void ZunoHLiveViewController::createGiftView() {
  const auto screen = ui::Screen::main().bounds().size;
  const double stripY = screen.height - kGiftStripHeight;
  // The rows are 228 tall but spaced 152 apart, so each reaches 76 into the one below: row one
  // spans stripY-152 to stripY+76, row two stripY-304 to stripY-76.
  installGiftViews({0, stripY, screen.width, kGiftStripHeight},
                   {0, stripY - 152, screen.width, 228}, {0, stripY - 152 - 152, screen.width, 228},
                   2);
}

void ZunoHLiveViewController::tabPanelSliding(bool in) {
  ui::Application::shared().setStatusBarHidden(in);
}

void ZunoHLiveViewController::viewDidLayoutSubviews() {
  ZunoBaseLiveViewController::viewDidLayoutSubviews();
  const auto size = view()->bounds().size;
  // The comment layer covers all but the bottom 36 points; the clamp keeps a room shorter than 36
  // from giving a negative height.
  if (liveCore() && liveCore()->danmakuView())
    liveCore()->danmakuView()->setFrame({0, 0, size.width, std::max(0.0, size.height - 36)});
  if (auto back = toolBackView()) {
    // The backdrop is as wide as its image, or as the tool bar without one, flush right and full
    // height.
    const double width = back->image() ? back->image()->size().width : kToolBarWidth;
    back->setFrame({size.width - width, 0, width, size.height});
  }
  // Default 44×44 at y 20, so the status bar still has a centre to align to when there is no close
  // button.
  gfx::Rect closeFrame{0, 20, 44, 44};
  if (auto close = closeLiveBtn()) {
    auto image = close->image();
    const gfx::Size imageSize = image ? image->size() : gfx::Size{44, 44};
    closeFrame = {0, 20, imageSize.width, imageSize.height};
    close->setFrame(closeFrame);
  }
  if (auto bar = stateView()) {
    // Every idiom other than Pad counts as a phone.
    const double inset = stateViewInset(ui::Screen::main().bounds().size,
                                        ui::Screen::main().idiom() != ui::UserInterfaceIdiom::Pad);
    // Centres the 23-high bar on the close button's middle: with the default frame, 20 + 22 - 11.5
    // = 30.5.
    bar->setFrame({inset, closeFrame.origin.y + closeFrame.size.height / 2 - 11.5,
                   std::max(0.0, size.width - 2 * inset), 23});
  }
  // Computed even without a tool bar, because the option guide is placed from its x.
  gfx::Rect barFrame{size.width - kToolBarWidth, kToolBarTop, kToolBarWidth,
                     std::max(0.0, size.height - kToolBarTop)};
  if (auto bar = horiBarView()) {
    bar->setFrame(barFrame);
    // Lays out the bar's buttons now so toolButtonCenterY reads current positions for the guide
    // and the fan below.
    bar->layoutIfNeeded();
  }
  if (auto guide = optionGuideView()) {
    const gfx::Size guideSize = guide->image() ? guide->image()->size() : gfx::Size{0, 0};
    // The guide sits 5 points left of the tool bar, its centre 2 points above the topic button's
    // centre.
    guide->setFrame({barFrame.x() - 5 - guideSize.width,
                     toolButtonCenterY(ZunoLiveToolBarView::kTopicTag) - 2 - guideSize.height / 2,
                     guideSize.width, guideSize.height});
  }
  if (auto fan = moreView())
    fan->setFrame(fanFrame());
  if (closeDanmuSettingBtn())
    closeDanmuSettingBtn()->setFrame(view()->bounds());
  screenLockBtn_->setFrame({size.width / 2 - 46, size.height / 2 - 46, 92, 92});
}

double ZunoHLiveViewController::toolButtonCenterY(int64_t tag) {
  auto bar = horiBarView();
  auto button = bar ? bar->button(tag) : nullptr;
  if (!button)
    return 0;
  // The button's centre is converted from the bar's coordinates into the room view's.
  return bar->convertPointTo(button->center(), view().get()).y;
}

gfx::Rect ZunoHLiveViewController::fanFrame(int64_t besideTag) {
  const double centerY = toolButtonCenterY(besideTag);
  // The fan's right end is 5 points in from the room's right edge: in an 812-wide room x = 812 - 5
  // - 250 = 557. Without a tool bar centerY is 0, so half the fan lies above the top.
  return {view()->bounds().width() - 5 - kFanWidth, centerY - kFanHeight / 2, kFanWidth,
          kFanHeight};
}

// ---- tool bar and fan ------------------------------------------------------------------------

void ZunoHLiveViewController::toolWillOpen(int64_t tag) {
  // Other tools leave the status bar as it is.
  if (tag == ZunoLiveToolBarView::kDanmuTag || tag == ZunoLiveToolBarView::kKeywordTag)
    ui::Application::shared().setStatusBarHidden(true);
}

void ZunoHLiveViewController::placeFan(ZunoLiveMoreOptionView& fan, int64_t besideTag) {
  fan.setFrame(fanFrame(besideTag));
}

// ---- input bar, watermark -------------------------------------------------------------------

gfx::Rect ZunoHLiveViewController::searchBarRestingFrame(const ZunoLiveDockedPanel& panel) {
  const gfx::Rect panelBounds = panel.bounds();
  // The room's bottom edge converted into the panel's coordinates, so the bar rests just below the
  // visible room.
  const double roomBottom = panel.convertPointFrom({0, view()->bounds().maxY()}, view().get()).y;
  return {panelBounds.x(), roomBottom, panelBounds.width(), kSearchBarHeight};
}

void ZunoHLiveViewController::inputPanelDismissed() {
  ui::Application::shared().setStatusBarHidden(false);
}

ZunoTopicView::DragLimits ZunoHLiveViewController::watermarkDragLimits(double closeBottom) const {
  return {closeBottom, 0, kToolBarWidth};
}

// ---- setting panels --------------------------------------------------------------------------

void ZunoHLiveViewController::createSettingPanels() {
  // The beauty panel is bound to the live core it adjusts.
  installSettingPanels(ZunoHoriDanmuSettingView::make(),
                       ZunoHoriBeautySettingView::make(liveCore()));
}

void ZunoHLiveViewController::settingPanelsClosing() {
  ui::Application::shared().setStatusBarHidden(false);
}
