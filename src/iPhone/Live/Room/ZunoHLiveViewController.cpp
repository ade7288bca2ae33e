#include "iPhone/Live/Room/ZunoHLiveViewController.h"

#include "iPhone/Live/Panels/ZunoLiveMoreOptionView.h"
#include "iPhone/Live/Panels/ZunoLiveRoomKit.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "model/ZunoLiveConfig.h"

namespace {

ZunoLiveConfig& config() {
  return ZunoLiveConfig::sharedConfig();
}

constexpr int64_t kLockTag = ZunoLiveMoreOptionView::kLockTag;

std::shared_ptr<ZunoHLiveViewController> selfOf(ZunoHLiveViewController& room) {
  return std::static_pointer_cast<ZunoHLiveViewController>(
      std::dynamic_pointer_cast<ZunoBaseLiveViewController>(room.shared_from_this()));
}

}  // namespace

std::shared_ptr<ZunoHLiveViewController> ZunoHLiveViewController::make() {
  return std::make_shared<ZunoHLiveViewController>();
}

ZunoHLiveViewController::ZunoHLiveViewController() = default;

ZunoHLiveViewController::~ZunoHLiveViewController() = default;

void ZunoHLiveViewController::viewDidLoad() {
  ZunoBaseLiveViewController::viewDidLoad();
  requestStartScore();
  commonUI();
  addNotifications();
}

// ---- screen -----------------------------------------------------------------------------------

void ZunoHLiveViewController::commonUI() {
  danmukuLayout();
  createToolBackView();
  createOptionGuideView();
  createCloseLiveBtn();
  createLiveStateView();
  createGiftView();
  createLockBtn();
  createTabVC();
  if (auto close = closeLiveBtn())
    view()->bringSubviewToFront(close.get());
  view()->bringSubviewToFront(screenLockBtn_.get());
}

void ZunoHLiveViewController::danmukuLayout() {
  // Laid out in viewDidLayoutSubviews: the comment overlay leaves the bottom 36 points free.
}

void ZunoHLiveViewController::createToolBackView() {
  auto back = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image("live_bottom_landscape_bg"));
  back->setUserInteractionEnabled(true);
  view()->addSubview(back);
  toolBackView_ = back;
}

void ZunoHLiveViewController::createOptionGuideView() {
  if (config().isFirstTopic())
    return;
  config().setIsFirstTopic(true);
  auto guide = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image("live_topicTip_landscape"));
  view()->addSubview(guide);
  optionGuideView_ = guide;
}

double ZunoHLiveViewController::stateViewInset(gfx::Size screen, bool phone) {
  const double k = screen.width <= screen.height ? 2 * screen.width / 750 : 2 * screen.width / 1334;
  if (phone && std::max(screen.width, screen.height) < 568)
    return 100;
  return k > 1 ? 150 * k : 150;
}

void ZunoHLiveViewController::createGiftView() {
  const auto screen = ui::Screen::main().bounds().size;
  const double stripY = screen.height - kGiftStripHeight;
  installGiftViews({0, stripY, screen.width, kGiftStripHeight},
                   {0, stripY - 152, screen.width, 228}, {0, stripY - 152 - 152, screen.width, 228},
                   2);
}

void ZunoHLiveViewController::createTabVC() {
  std::weak_ptr<ZunoHLiveViewController> weak = selfOf(*this);
  auto fade = [](double alpha) {
    return [alpha](ZunoHLiveViewController& room) {
      if (auto back = room.toolBackView_.lock())
        back->setAlpha(alpha);
      ui::Application::shared().setStatusBarHidden(alpha == 0);
    };
  };
  installTabVC(base::bindWeak(weak, fade(0)), base::bindWeak(weak, fade(1)));
}

void ZunoHLiveViewController::viewDidLayoutSubviews() {
  ZunoBaseLiveViewController::viewDidLayoutSubviews();
  const auto size = view()->bounds().size;
  if (liveCore() && liveCore()->danmakuView())
    liveCore()->danmakuView()->setFrame({0, 0, size.width, std::max(0.0, size.height - 36)});
  double toolWidth = 56;
  if (auto back = toolBackView_.lock()) {
    const double width = back->image() ? back->image()->size().width : 56;
    back->setFrame({size.width - width, 0, width, size.height});
    toolWidth = width;
  }
  gfx::Rect closeFrame{0, 20, 44, 44};
  if (auto close = closeLiveBtn()) {
    auto image = close->image();
    const gfx::Size imageSize = image ? image->size() : gfx::Size{44, 44};
    closeFrame = {0, 20, imageSize.width, imageSize.height};
    close->setFrame(closeFrame);
  }
  if (auto bar = stateView()) {
    const double inset = stateViewInset(ui::Screen::main().bounds().size,
                                        ui::Screen::main().idiom() != ui::UserInterfaceIdiom::Pad);
    bar->setFrame({inset, closeFrame.origin.y + closeFrame.size.height / 2 - 11.5,
                   std::max(0.0, size.width - 2 * inset), 23});
  }
  if (auto guide = optionGuideView()) {
    const gfx::Size guideSize = guide->image() ? guide->image()->size() : gfx::Size{0, 0};
    guide->setFrame({size.width - toolWidth - 5 - guideSize.width, 15 + 22 - 2 - guideSize.height / 2,
                     guideSize.width, guideSize.height});
  }
  screenLockBtn_->setFrame({size.width / 2 - 46, size.height / 2 - 46, 92, 92});
}

void ZunoHLiveViewController::lockScreen() {
  setTopControlsHidden(true);
  if (auto back = toolBackView_.lock())
    back->setHidden(true);
  flashLockButton();
}

void ZunoHLiveViewController::unlockScreen() {
  setTopControlsHidden(false);
  if (auto back = toolBackView_.lock())
    back->setHidden(false);
  screenLockBtn_->setHidden(true);
  if (barStateHas(kLockTag))
    ZunoLiveMoreOptionView::storeBarState(kLockTag, false);
}

void ZunoHLiveViewController::singleTapView(ui::GestureRecognizer& recognizer) {
  if (barStateHas(kLockTag)) {
    screenLockBtn_->setHidden(!screenLockBtn_->isHidden());
    return;
  }
  ZunoBaseLiveViewController::singleTapView(recognizer);
}
