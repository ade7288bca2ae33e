/*
 * Builds and runs the prepare screen's bottom strip. It stacks a network tip, the start button and
 * a row of three option buttons from the bottom up. Construction goes through make(), because
 * build() needs shared_from_this for the weak bindings that every action and the reachability
 * observer use. Option taps toggle a button, hand it to the delegate and lock it until
 * kOptionReenableDelay has passed. The start tap plays an ink ripple and tells the delegate only
 * when the ripple ends. Reachability notifications rewrite or hide the tip.
 */
#include "prepare/ZunoPrepareBottomView.h"

#include <cmath>

#include "model/ZunoLiveConfig.h"
#include "model/ZunoPrepareDefaults.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/InkRipple.h"
#include "service/ZunoReachability.h"
#include "uikit/ZunoFont.h"
#include "uikit/ZunoTouchPointButton.h"

namespace {

// Posted by the application shell at every reachability change, with the status number.

std::string clearTitle() {
  auto& config = ZunoLiveConfig::sharedConfig();
  // With clearType 0 the scene is set to Person as a side effect, so the config and the title
  // agree.
  if (config.clearType() == 0) {
    config.setSceneType(ZunoSceneType::Person);
    return "人物";
  }
  const auto scene = config.sceneType();
  if (scene == ZunoSceneType::Person)
    return "人物";
  if (scene == ZunoSceneType::Outdoor)
    return "户外";
  // Any other scene gives no title, and the clear button is then left with its images only.
  return {};
}

}  // namespace

std::shared_ptr<ZunoPrepareBottomView> ZunoPrepareBottomView::make() {
  auto view = std::make_shared<ZunoPrepareBottomView>();
  // build() runs only after make_shared, since shared_from_this needs an owning pointer; a view
  // made any other way has no subviews.
  view->build();
  return view;
}

void ZunoPrepareBottomView::applyFirstRunDefault() {
  auto& defaults = base::UserDefaults::standardUserDefaults();
  // The flag is set and synchronised on the first prepare only, so vertical becomes the default
  // once and later choices stay.
  if (defaults.objectForKey(kFirstPrepareKey).boolValue())
    return;
  defaults.setBool(kFirstPrepareKey, true);
  defaults.synchronize();
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
}

void ZunoPrepareBottomView::build() {
  auto& config = ZunoLiveConfig::sharedConfig();
  applyFirstRunDefault();
  auto weak = std::weak_ptr<ZunoPrepareBottomView>(
      std::static_pointer_cast<ZunoPrepareBottomView>(shared_from_this()));

  bottomTipsLbl_ = std::make_shared<ui::Label>();
  bottomTipsLbl_->setTextAlignment(gfx::TextAlignment::Center);
  bottomTipsLbl_->setFont(ZunoFont::fontWithSize(14));
  bottomTipsLbl_->setTextColor(gfx::Color::whiteColor());
  // At start only WWAN shows a tip; any other state stays hidden until a reachability change
  // reaches checkNetwork.
  if (config.isReachableViaWWAN())
    bottomTipsLbl_->setText(kWWANTip);
  else
    bottomTipsLbl_->setHidden(true);
  addSubview(bottomTipsLbl_);

  playBtn_ = std::make_shared<ZunoTouchPointButton>();
  playBtn_->setBackgroundColor(gfx::Color::rgb(13, 183, 246));
  playBtn_->setCornerRadius(27.5);
  playBtn_->setClipsToBounds(true);
  playBtn_->setTitle("开始直播");
  playBtn_->setTitleColor(gfx::Color::whiteColor());
  playBtn_->addAction(
      base::bindWeak(weak,
                     [](ZunoPrepareBottomView& self, ui::Control& c, uint32_t) {
                       // The handler passes the button's last touch point, which is where the
                       // ripple starts.
                       self.prepareToPlayClick(static_cast<ZunoTouchPointButton&>(c).lastTouch());
                     }),
      ui::ControlEventTouchUpInside);
  addSubview(playBtn_);

  optionRow_ = std::make_shared<ui::View>();
  addSubview(optionRow_);
  const auto normal = ZunoPrepareDefaults::prepareBottomNormalImages();
  const auto selected = ZunoPrepareDefaults::prepareBottomSelectImages();
  for (int i = 0; i < 3; ++i) {
    cells_[i] = std::make_shared<ui::View>();
    optionRow_->addSubview(cells_[i]);
    auto button = ui::Button::make();
    // Tags run kClearTag, kClearTag + 1, kClearTag + 2, and optionButton turns a tag back into an
    // index with the same offset.
    button->setTag(kClearTag + i);
    auto normalImage = gfx::Image::named(normal[size_t(i)]);
    auto selectedImage = gfx::Image::named(selected[size_t(i)]);
    // The first button draws its images as background so that a title can show over them; the
    // others use plain images.
    if (i == 0) {
      button->setBackgroundImage(normalImage);
      button->setBackgroundImage(selectedImage, ui::ControlStateSelected);
      button->titleLabel()->setFont(gfx::Font::systemFont(14));
      button->setTitleColor(gfx::Color::whiteColor());
      button->setTitleColor(gfx::Color::grayColor(), ui::ControlStateSelected);
      const std::string title = clearTitle();
      if (!title.empty())
        button->setTitle(title);
    } else {
      button->setImage(normalImage);
      button->setImage(selectedImage, ui::ControlStateSelected);
    }
    if (i == 1)
      button->setSelected(!config.isLiveVertical());
    button->addAction(
        base::bindWeak(weak, [](ZunoPrepareBottomView& self, ui::Control& c,
                                uint32_t) { self.optionBtnClick(static_cast<ui::Button&>(c)); }),
        ui::ControlEventTouchUpInside);
    cells_[i]->addSubview(button);
    options_[i] = button;
  }

  auto& center = base::NotificationCenter::defaultCenter();
  networkObserver_ = base::ObserverToken(
      center, center.addObserver(this, ZunoLiveNetworkReachabilityDidChangeNotification, nullptr,
                                 base::bindWeak(weak, [](ZunoPrepareBottomView& self,
                                                         const base::Notification& n) {
                                   self.checkNetwork(reachabilityStatusOf(n.userInfo));
                                 })));
}

void ZunoPrepareBottomView::layoutSubviews() {
  ui::View::layoutSubviews();
  const gfx::Rect b = bounds();
  const double w = b.size.width;
  // Stacked from the bottom: with height 200 the tip is at y 180, the button at 125 and the option
  // row at 75 (180 − 55 − 5 − 45).
  bottomTipsLbl_->setFrame({0, b.size.height - 20, w, 20});
  playBtn_->setFrame({15, b.size.height - 20 - 55, w - 30, 55});
  optionRow_->setFrame({0, b.size.height - 20 - 55 - 5 - 45, w, 45});
  // A third of the width, taken in float precision: 375 gives about 125 per cell.
  const double cell = w * double(1.0f / 3.0f);
  for (int i = 0; i < 3; ++i) {
    cells_[i]->setFrame({cell * i, 0, cell, 45});
    auto image = i == 0 ? options_[i]->backgroundImage() : options_[i]->image();
    const gfx::Size size = image ? image->size() : gfx::Size{};
    if (!options_[i]->transform().isIdentity())
      continue;  // a turned button keeps its frame
    // Centres each option's image size in its cell, so a button without an image gets a zero frame
    // at the centre.
    options_[i]->setFrame(
        {(cell - size.width) / 2, (45 - size.height) / 2, size.width, size.height});
  }
}

std::shared_ptr<ui::Button> ZunoPrepareBottomView::optionButton(int64_t tag) const {
  if (tag < kClearTag || tag > kShareTag)
    return nullptr;
  // tag minus kClearTag indexes options_, so kClearTag gives the first button.
  return options_[tag - kClearTag];
}

void ZunoPrepareBottomView::checkNetwork(net::ReachabilityStatus status) {
  BASE_DCHECK_MAIN_THREAD();
  // Wi-Fi hides the tip. WWAN gets its tip, and every other status gets the offline tip.
  if (status == net::ReachabilityStatus::WiFi) {
    bottomTipsLbl_->setHidden(true);
    bottomTipsLbl_->setAlpha(0);
    return;
  }
  bottomTipsLbl_->setText(status == net::ReachabilityStatus::WWAN ? kWWANTip : kOfflineTip);
  bottomTipsLbl_->setHidden(false);
  bottomTipsLbl_->setAlpha(1);
}

void ZunoPrepareBottomView::optionBtnClick(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  button.setSelected(!button.isSelected());
  button.setEnabled(false);
  auto shared = std::static_pointer_cast<ui::Button>(button.shared_from_this());
  // Only the share button turns: a quarter turn anticlockwise when selected, back to identity when
  // not, over 0.35 s.
  if (button.tag() == kShareTag) {
    const bool turned = button.isSelected();
    ui::View::animate(0.35, [shared, turned] {
      shared->setTransform(turned ? gfx::AffineTransform::rotation(-M_PI / 2)
                                  : gfx::AffineTransform::identity());
    });
  }
  // The delegate is told after the toggle, so it reads the button's new selected state.
  if (auto d = delegate_.lock())
    d->prepareBottomOptionType(button);
  // The button stays disabled until the delay has passed. Because it is held weakly, a button that
  // goes away first is simply skipped.
  base::DispatchQueue::main()->after(kOptionReenableDelay,
                                     [weak = std::weak_ptr<ui::Button>(shared)] {
                                       if (auto b = weak.lock())
                                         b->setEnabled(true);
                                     });
}

void ZunoPrepareBottomView::prepareToPlayClick(gfx::Point point) {
  BASE_DCHECK_MAIN_THREAD();
  // Interaction stays off until the ripple ends, so repeated taps start neither a second ripple
  // nor a second prepareToPlayLive.
  if (!playBtn_->isUserInteractionEnabled())
    return;
  playBtn_->setUserInteractionEnabled(false);
  auto weak = std::weak_ptr<ZunoPrepareBottomView>(
      std::static_pointer_cast<ZunoPrepareBottomView>(shared_from_this()));
  // The ink ripple: a disc that grows from the touch over the whole button.
  auto ripple = std::make_shared<std::weak_ptr<ui::InkRipple>>();
  *ripple = ui::InkRipple::run(*playBtn_, point, gfx::Color::rgb(240, 240, 240).withAlpha(0.8),
                               kRippleDuration, [weak, ripple] {
                                 if (auto disc = ripple->lock())
                                   disc->removeFromSuperview();
                                 auto self = weak.lock();
                                 if (!self)
                                   return;
                                 // The button takes its new colour and takes touches again before
                                 // the delegate hears, even if the delegate then leaves the
                                 // screen.
                                 self->playBtn_->setBackgroundColor(gfx::Color::rgb(12, 184, 245));
                                 self->playBtn_->setUserInteractionEnabled(true);
                                 if (auto d = self->delegate_.lock())
                                   d->prepareToPlayLive();
                               });
}
