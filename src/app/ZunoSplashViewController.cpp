/*
 * Builds the launch splash: the app-blue launch background with the chosen image over it,
 * optionally animated in and ended by a tap. The constructor clamps the duration and records it in
 * a file-wide value that getSplashDuration reads. viewDidLoad lays down the background and its
 * tap, then addWindow loads the image, picks its content mode and adds the jump tap and entrance
 * animation. Every way out goes through removeWindow, which asks the enclosing ZunoWindow to
 * install the first screen.
 */
#include "app/ZunoSplashViewController.h"

#include <algorithm>
#include <atomic>

#include "app/ZunoWindow.h"
#include "platform/base/AppFolders.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Image.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {
// Shared by every controller: each constructor overwrites it, so it holds the clamped duration of
// the most recently constructed splash.
std::atomic<double> gLastDuration{0};

// The launch screen: the app's blue, under the splash image.
std::shared_ptr<ui::View> makeLaunchScreen(const gfx::Rect& bounds) {
  auto view = ui::View::make(bounds);
  view->setBackgroundColor(gfx::Color::rgb(13, 183, 246));
  view->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  return view;
}
}  // namespace

// The duration is clamped to [0, kMaxDuration]: 10 becomes 8, -2 becomes 0, 3 stays 3.
ZunoSplashViewController::ZunoSplashViewController(std::optional<std::string> imagePath,
                                                   uint64_t animationType,
                                                   double duration,
                                                   int64_t shouldAddSkipFeture,
                                                   std::optional<std::string> jumpUrl)
    : imagePath_(std::move(imagePath)),
      animationType_(animationType),
      duration_(std::max(0.0, std::min(duration, kMaxDuration))),
      skip_(shouldAddSkipFeture),
      jumpUrl_(std::move(jumpUrl)) {
  gLastDuration = duration_;
}

ZunoSplashViewController::~ZunoSplashViewController() {
  if (timer_)
    timer_->invalidate();
}

double ZunoSplashViewController::getSplashDuration() {
  return gLastDuration;
}

void ZunoSplashViewController::viewDidLoad() {
  auto background = makeLaunchScreen(view()->bounds());
  view()->addSubview(background);
  // The taps hold the controller weakly, so the gesture recognizers do not keep it alive.
  std::weak_ptr<ZunoSplashViewController> weak =
      std::static_pointer_cast<ZunoSplashViewController>(shared_from_this());
  auto tap = std::make_shared<ui::TapGestureRecognizer>(base::bindWeak(
      weak, [](ZunoSplashViewController& self, ui::GestureRecognizer&) { self.removeWindow(); }));
  view()->addGestureRecognizer(tap);
  // Called after the background is added, so the image view lands above it.
  addWindow();
}

void ZunoSplashViewController::addWindow() {
  gfx::ImagePtr image;
  double scale = ui::Screen::main().scale();
  if (imagePath_) {
    // An installed splash that cannot be read shows the default one; the log says which.
    std::string error;
    if (auto bytes = base::FileUtil::readFile(*imagePath_, &error, 16u << 20)) {
      image = gfx::Image::decode(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()),
          scale);
    } else {
      base::Log::write("splash: " + error + "; the default splash shows");
    }
  }
  // Reached when there is no path, the file could not be read or its bytes did not decode.
  if (!image)
    image = gfx::Image::named("zunozuno_splash_default", scale);
  imageView_ = std::make_shared<ui::ImageView>(image);
  imageView_->setFrame(view()->bounds());
  imageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  std::string resources = base::AppFolders::resources().string();
  // A path under the app's resources folder counts as shipped and is pinned to the top; any other
  // path, such as a downloaded one, is stretched to fill the view.
  bool shipped = !imagePath_ || imagePath_->rfind(resources, 0) == 0;
  imageView_->setContentMode(shipped ? ui::ContentMode::Top : ui::ContentMode::ScaleToFill);
  view()->addSubview(imageView_);
  if (jumpUrl_ && !jumpUrl_->empty()) {
    imageView_->setUserInteractionEnabled(true);
    std::weak_ptr<ZunoSplashViewController> weak =
        std::static_pointer_cast<ZunoSplashViewController>(shared_from_this());
    imageView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(base::bindWeak(
        weak, [](ZunoSplashViewController& self, ui::GestureRecognizer&) { self.jump(); })));
  }
  // Only type 0 animates: the image scales up and fades in over kAnimationDuration; other values
  // show it at once.
  if (animationType_ == 0) {
    imageView_->addAnimation("scaleAnimationStart",
                             ui::LayerAnimation::scaleKeyframes({0, 1}, kAnimationDuration));
    imageView_->addAnimation("opacityAnimationStart",
                             ui::LayerAnimation::opacity(0, 1, kAnimationDuration));
  }
}

void ZunoSplashViewController::removeWindow() {
  if (!isViewLoaded())
    return;
  // Ending goes through the window's install block, which runs at most once, so a tap after the
  // timed install does nothing more.
  if (auto* window = dynamic_cast<ZunoWindow*>(view()->window()))
    window->installView();
}

void ZunoSplashViewController::jump() {
  removeWindow();
}

void ZunoSplashViewController::viewWillDisappear(bool animated) {
  (void)animated;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}
