/*
 * Implements the application's single heads-up display. The static entry points fetch or lazily
 * create the shared instance, set its interaction mode and call hudMake. hudMake builds any
 * missing views, masks addresses in the text, sizes and centres the box, fades it in and, for
 * success or error, schedules a timed hide. The instance's own alpha is the shown flag: hudShow
 * acts only at 0 and hudHide only at 1, and hudHide's completion tears the views down and returns
 * alpha to 0. Notification and timer callbacks hold weak pointers, so they never keep an instance
 * alive.
 */
#include "uikit/ProgressHUD.h"

#include <filesystem>
#include <mutex>

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/TextLayout.h"
#include "platform/net/RtmpAddress.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "uikit/ZunoKitSupport.h"
#include "uikit/ZunoViewExtension.h"

namespace {

// A function-local static keeps the instance alive between messages; timedHide compares against
// this same slot to tell whether its instance is still the shared one.
std::shared_ptr<ProgressHUD>& sharedSlot() {
  static std::shared_ptr<ProgressHUD> slot;
  return slot;
}

// Pictures of the HUD's resource bundle folder, best scale first.
gfx::ImagePtr bundleImage(const std::string& stem) {
  const std::filesystem::path dir =
      gfx::Image::resourcesDirectory() / "images" / "ProgressHUD.bundle";
  const double scale = ui::Screen::main().scale();
  const std::string first = scale >= 3 ? "@3x" : "@2x";
  const std::string second = scale >= 3 ? "@2x" : "@3x";
  for (const std::string& suffix : {first, second, std::string()}) {
    const auto path = dir / (stem + suffix + ".png");
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      if (auto image = gfx::Image::fromFile(path))
        return image;
    }
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<ProgressHUD> ProgressHUD::shared() {
  auto& slot = sharedSlot();
  if (!slot)
    slot = std::make_shared<ProgressHUD>();
  return slot;
}

void ProgressHUD::resetSharedForTesting() {
  BASE_DCHECK_MAIN_THREAD();
  auto& slot = sharedSlot();
  if (slot) {
    // Destroys the views before dropping the slot, so they leave the window even if something else
    // still holds the old instance.
    slot->hudDestroy();
    slot.reset();
  }
}

gfx::ImagePtr ProgressHUD::successImage() {
  BASE_DCHECK_MAIN_THREAD();
  return bundleImage("progresshud-success");
}

gfx::ImagePtr ProgressHUD::errorImage() {
  BASE_DCHECK_MAIN_THREAD();
  return bundleImage("progresshud-error");
}

void ProgressHUD::show(std::optional<std::string> text) {
  BASE_DCHECK_MAIN_THREAD();
  show(std::move(text), true);
}

void ProgressHUD::show(std::optional<std::string> text, bool interaction) {
  BASE_DCHECK_MAIN_THREAD();
  auto hud = shared();
  // Set before hudMake because hudCreate reads interaction_ when first attaching the box. A box
  // already in a window is not re-parented when this changes.
  hud->setInteraction(interaction);
  hud->hudMake(std::move(text), nullptr, true, false);
}

void ProgressHUD::showSuccess(std::optional<std::string> text) {
  BASE_DCHECK_MAIN_THREAD();
  showSuccess(std::move(text), true);
}

void ProgressHUD::showSuccess(std::optional<std::string> text, bool interaction) {
  BASE_DCHECK_MAIN_THREAD();
  auto hud = shared();
  hud->setInteraction(interaction);
  // Self-hiding messages: the spinner stops and timedHide is scheduled.
  hud->hudMake(std::move(text), successImage(), false, true);
}

void ProgressHUD::showError(std::optional<std::string> text) {
  BASE_DCHECK_MAIN_THREAD();
  showError(std::move(text), true);
}

void ProgressHUD::showError(std::optional<std::string> text, bool interaction) {
  BASE_DCHECK_MAIN_THREAD();
  auto hud = shared();
  hud->setInteraction(interaction);
  hud->hudMake(std::move(text), errorImage(), false, true);
}

void ProgressHUD::dismiss() {
  BASE_DCHECK_MAIN_THREAD();
  // Animates out, and does nothing unless the HUD is currently shown (alpha 1).
  shared()->hudHide();
}

void ProgressHUD::dismissWithoutAnimation() {
  BASE_DCHECK_MAIN_THREAD();
  shared()->hudDestroy();
}

// Covers the screen bounds; alpha 0 marks it hidden. The window may still be null here, in which
// case hudCreate looks it up again.
ProgressHUD::ProgressHUD() : ui::View(ui::Screen::main().bounds()) {
  window_ = lookUpWindow();
  setAlpha(0);
}

ProgressHUD::~ProgressHUD() {
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<ui::Window> ProgressHUD::lookUpWindow() {
  return ZunoKitSupport::mainWindow();
}

void ProgressHUD::hudMake(std::optional<std::string> text,
                          gfx::ImagePtr image,
                          bool spin,
                          bool hide) {
  BASE_DCHECK_MAIN_THREAD();
  // Must run first: the label, image and spinner set below exist only after it. hudSize reads the
  // label's text and hidden state, and hudPosition needs the box's final bounds.
  hudCreate();
  // Screens show the site's own messages here, which may quote a push address with its key.
  if (text)
    text = net::maskedAddresses(*text);
  // An empty string leaves the label visible, but hudSize treats it as no text and clears its
  // frame.
  label_->setText(text.value_or(std::string()));
  label_->setHidden(!text.has_value());
  image_->setImage(image);
  image_->setHidden(image == nullptr);
  if (spin)
    spinner_->startAnimating();
  else
    spinner_->stopAnimating();
  hudSize();
  hudPosition(nullptr);
  hudShow();
  if (hide)
    timedHide();
}

void ProgressHUD::hudCreate() {
  BASE_DCHECK_MAIN_THREAD();
  // A HUD made before any window existed looks again rather than staying invisible for good.
  if (!window_)
    window_ = lookUpWindow();
  if (!hud_) {
    hud_ = std::make_shared<ui::Toolbar>(gfx::Rect());
    hud_->setBackgroundColor(gfx::Color::whiteColor());
    hud_->setCornerRadius(10);
    hud_->setClipsToBounds(true);
    // Registered once per box and undone by hudDestroy's removeObserver, so a rebuilt box
    // registers again without duplicating observers.
    registerNotifications();
  }
  if (!hud_->superview() && window_) {
    // With interaction, the box sits directly in the window. Without it, a window-sized view at
    // 20% black is added and the box is nested inside it.
    if (interaction_) {
      window_->addSubview(hud_);
    } else {
      background_ = std::make_shared<ui::View>(window_->frame());
      background_->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.2));
      window_->addSubview(background_);
      background_->addSubview(hud_);
    }
  }
  // Raised with every message, and kept above screens and dialogs that appear while it shows.
  if (window_ && hud_->superview())
    window_->keepOnTop(background_ && hud_->superview() == background_ ? background_ : hud_);
  if (!spinner_) {
    spinner_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    // The spinner and the image share the same centre mark in hudSize, so they overlap at one
    // spot.
    ZunoViewExtension::setSize(*spinner_, {17, 17});
    spinner_->setColor(gfx::Color(40 / 255.0, 173 / 255.0, 228 / 255.0, 1.0));
    spinner_->setHidesWhenStopped(true);
  }
  if (!spinner_->superview())
    hud_->addSubview(spinner_);
  if (!image_)
    image_ = std::make_shared<ui::ImageView>(gfx::Rect(0, 0, 17, 17));
  if (!image_->superview())
    hud_->addSubview(image_);
  if (!label_) {
    label_ = std::make_shared<ui::Label>(gfx::Rect());
    label_->setFont(gfx::Font::boldSystemFont(12));
    label_->setTextColor(gfx::Color::blackColor());
    label_->setBackgroundColor(gfx::Color::clearColor());
    label_->setTextAlignment(gfx::TextAlignment::Center);
    label_->setNumberOfLines(0);
  }
  if (!label_->superview())
    hud_->addSubview(label_);
}

void ProgressHUD::registerNotifications() {
  BASE_DCHECK_MAIN_THREAD();
  auto& center = base::NotificationCenter::defaultCenter();
  // shared_from_this needs the instance to be owned by a shared_ptr, as shared() provides. The
  // weak capture keeps the observer from extending the HUD's lifetime.
  std::weak_ptr<ProgressHUD> weak = std::static_pointer_cast<ProgressHUD>(shared_from_this());
  auto handler = [weak](const base::Notification& n) {
    if (auto self = weak.lock())
      self->hudPosition(&n);
  };
  for (const char* name : {ui::kApplicationDidChangeStatusBarOrientationNotification,
                           ui::kKeyboardWillHideNotification, ui::kKeyboardDidHideNotification,
                           ui::kKeyboardWillShowNotification, ui::kKeyboardDidShowNotification}) {
    center.addObserver(this, name, nullptr, handler);
  }
}

void ProgressHUD::hudSize() {
  BASE_DCHECK_MAIN_THREAD();
  if (!hud_)
    return;
  // Without text the box is 147×71. With text, a measured size of 100×15 gives 124 wide, which is
  // raised to 147 (label 147×15) and 65 high. A size of 180×30 gives a 204×80 box with a 180×30
  // label centred at y 50.
  double boxWidth = 147, boxHeight = 71;
  gfx::Size labelSize{0, 0};
  const bool hasText = label_ && !label_->isHidden() && !label_->text().empty();
  if (hasText) {
    gfx::TextLayout layout(label_->text(), label_->font());
    layout.setMaxSize({200, 300});
    layout.setLineBreakMode(gfx::LineBreakMode::WordWrap);
    const gfx::Size measured = layout.size();
    const double w = std::max(0.0, measured.width), h = std::max(0.0, measured.height);
    boxWidth = w + 24;
    boxHeight = h + 50;
    double labelWidth = w;
    if (boxWidth < 147) {
      boxWidth = 147;
      labelWidth = 147;
    }
    labelSize = {labelWidth, h};
  }
  hud_->setBounds({0, 0, boxWidth, boxHeight});
  const gfx::Point mark{boxWidth / 2, 25};
  // spinner_ and image_ are non-null whenever hud_ is, because hudCreate builds all three
  // together.
  spinner_->setCenter(mark);
  image_->setCenter(mark);
  if (hasText) {
    ZunoViewExtension::setSize(*label_, labelSize);
    ZunoViewExtension::setCenterX(*label_, boxWidth / 2);
    ZunoViewExtension::setCenterY(*label_, 50);
  } else {
    label_->setFrame({});
  }
}

void ProgressHUD::hudPosition(const base::Notification* notification) {
  BASE_DCHECK_MAIN_THREAD();
  double keyboard = 0;
  double duration = 0;
  if (notification) {
    const std::string& name = notification->name;
    // Only show notifications raise the keyboard height; hide and orientation notifications leave
    // it at 0, so the box recentres on the full screen.
    if (name == ui::kKeyboardWillShowNotification || name == ui::kKeyboardDidShowNotification) {
      if (const base::Value* end = notification->userInfo.find(ui::kKeyboardFrameEndUserInfoKey))
        keyboard = std::max(0.0, ui::Keyboard::rectFromValue(*end).height());
    }
    if (const base::Value* d =
            notification->userInfo.find(ui::kKeyboardAnimationDurationUserInfoKey)) {
      if (d->isNumber())
        duration = std::max(0.0, d->doubleValue());
    }
  } else {
    // A direct call reads the keyboard's current state instead.
    keyboard = keyboardHeight();
  }
  if (!hud_)
    return;
  const gfx::Rect screen = ui::Screen::main().bounds();
  // For example, a 375×667 screen with a 260-point keyboard gives a centre of (187.5, 203.5), the
  // middle of the area above the keyboard.
  const gfx::Point target{screen.width() / 2, (screen.height() - keyboard) / 2};
  auto box = hud_;
  if (duration > 0) {
    ui::View::animate(duration, 0, ui::AnimationOptions::AllowUserInteraction,
                      [box, target] { box->setCenter(target); });
  } else {
    box->setCenter(target);
  }
  // Keeps the dimming view matched to the window, for example after an orientation change.
  if (background_ && window_)
    background_->setFrame(window_->frame());
}

double ProgressHUD::keyboardHeight() const {
  BASE_DCHECK_MAIN_THREAD();
  // The simulated keyboard is the only one; it is on screen while visible.
  const ui::Keyboard& keyboard = ui::Keyboard::shared();
  return keyboard.isVisible() ? keyboard.frame().height() : 0;
}

void ProgressHUD::hudShow() {
  BASE_DCHECK_MAIN_THREAD();
  if (alpha() != 0 || !hud_)
    return;
  // Marked shown before animating, so a message arriving while this one is shown updates in place
  // without popping in again.
  setAlpha(1);
  auto box = hud_;
  ui::View::performWithoutAnimation([box] {
    box->setAlpha(0);
    // The scales are relative to the current transform: the box jumps to 1.4× and animates back by
    // 1/1.4 over 0.15 s.
    box->setTransform(box->transform().scaled(1.4, 1.4));
  });
  ui::View::animate(kAnimationDuration, 0, ui::AnimationOptions::AllowUserInteraction, [box] {
    box->setTransform(box->transform().scaled(1 / 1.4, 1 / 1.4));
    box->setAlpha(1);
  });
}

void ProgressHUD::timedHide() {
  BASE_DCHECK_MAIN_THREAD();
  const std::string text = label_ && !label_->isHidden() ? label_->text() : std::string();
  // For example, a 5-unit text waits 1.2 s and a 25-unit text waits 2.0 s. The text read here has
  // already been masked.
  const double delay = 1.0 + 0.04 * static_cast<double>(base::Text::utf16Length(text));
  // Never cancelled: it hides whatever message shows when it fires. It belongs to this
  // instance, though: once the shared HUD has been replaced (a test's fresh start), a timed
  // hide left over from the old one must not hide the new one's message.
  std::weak_ptr<ProgressHUD> weak = std::static_pointer_cast<ProgressHUD>(shared_from_this());
  base::DispatchQueue::global()->after(delay, [weak] {
    // UI work must run on the main thread, so the delayed call hops there after waiting on the
    // global queue.
    base::DispatchQueue::main()->async(base::bindWeak(weak, [](ProgressHUD& hud) {
      if (sharedSlot().get() == &hud)
        hud.hudHide();
    }));
  });
}

void ProgressHUD::hudHide() {
  BASE_DCHECK_MAIN_THREAD();
  // Repeated dismiss calls, or a timer firing after a dismiss, find alpha not 1 and do nothing.
  if (alpha() != 1)
    return;
  std::weak_ptr<ProgressHUD> weak = std::static_pointer_cast<ProgressHUD>(shared_from_this());
  auto box = hud_;
  ui::View::animate(
      kAnimationDuration, 0,
      ui::AnimationOptions::AllowUserInteraction | ui::AnimationOptions::LayoutSubviews,
      [box] {
        // hud_ is null once hudDestroy has run, so the captured box can be null.
        if (!box)
          return;
        box->setTransform(box->transform().scaled(0.7, 0.7));
        box->setAlpha(0);
      },
      [weak](bool) {
        if (auto self = weak.lock()) {
          // The views are destroyed first, then alpha returns to 0, so the next message rebuilds
          // the box and pops in again.
          self->hudDestroy();
          self->setAlpha(0);
        }
      });
}

void ProgressHUD::hudDestroy() {
  BASE_DCHECK_MAIN_THREAD();
  // Paired with registerNotifications in hudCreate. All views are released so the next message
  // starts fresh; alpha is left untouched here.
  base::NotificationCenter::defaultCenter().removeObserver(this);
  if (label_)
    label_->removeFromSuperview();
  label_.reset();
  if (image_)
    image_->removeFromSuperview();
  image_.reset();
  if (spinner_) {
    spinner_->stopAnimating();
    spinner_->removeFromSuperview();
  }
  spinner_.reset();
  if (hud_)
    hud_->removeFromSuperview();
  hud_.reset();
  if (background_)
    background_->removeFromSuperview();
  background_.reset();
}
