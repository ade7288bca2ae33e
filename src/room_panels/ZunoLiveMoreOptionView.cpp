/*
 * Keeps the option fan's five switches in step with the persisted tag list. make() builds the
 * buttons with tags 149 to 153 in that order, so a tag's button sits at index tag − 149, then
 * reads each selection from the list. A tap flips the button and writes the change back through
 * storeBarState unless it is refused, then hands the button to moreOptionBlock_. showInView and
 * dismiss animate the alpha and report through optionAnimationFinished_, and layoutSubviews
 * divides the fan evenly.
 */
#include "room_panels/ZunoLiveMoreOptionView.h"

#include <algorithm>

#include "model/ZunoLiveConfig.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "room_panels/ZunoLiveViewDefaults.h"

std::shared_ptr<ZunoLiveMoreOptionView> ZunoLiveMoreOptionView::make() {
  auto fan = std::make_shared<ZunoLiveMoreOptionView>();
  fan->commonUI();
  fan->resetMoreOptionStatus();
  fan->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.3));
  return fan;
}

// A stored value that is not an array holds no tag, and only numeric items count. For example,
// [149, "151", 152] has 149 and 152 but not 151.
bool ZunoLiveMoreOptionView::barStateHas(int64_t tag) {
  const base::Value list = ZunoLiveConfig::sharedConfig().barStateArray();
  if (!list.isArray())
    return false;
  const auto& items = list.arrayItems();
  return std::any_of(items.begin(), items.end(), [tag](const base::Value& item) {
    return item.isNumber() && item.intValue() == tag;
  });
}

// Rewrites the whole list. Adding 150 to [149] gives [149, 150], and adding it again leaves the
// list unchanged. Removing 149 from [149, 151, 149] gives [151].
void ZunoLiveMoreOptionView::storeBarState(int64_t tag, bool selected) {
  auto& config = ZunoLiveConfig::sharedConfig();
  base::Value list = config.barStateArray();
  auto& items = list.arrayItems();
  const auto isTag = [tag](const base::Value& item) {
    return item.isNumber() && item.intValue() == tag;
  };
  if (selected) {
    if (std::none_of(items.begin(), items.end(), isTag))
      items.push_back(base::Value(tag));
  } else {
    items.erase(std::remove_if(items.begin(), items.end(), isTag), items.end());
  }
  // The stored key is cleared before the edited list is written back.
  config.removeBarState();
  config.setBarStateArray(std::move(list));
}

void ZunoLiveMoreOptionView::commonUI() {
  const auto normal = ZunoLiveViewDefaults::moreOptionImageNormalType();
  const auto selected = ZunoLiveViewDefaults::moreOptionImageSelectType();
  // Needs the fan to be owned by a shared_ptr already, so commonUI may run only from make(), after
  // make_shared.
  std::weak_ptr<ZunoLiveMoreOptionView> weak =
      std::static_pointer_cast<ZunoLiveMoreOptionView>(shared_from_this());
  for (int i = 0; i < kButtonCount; ++i) {
    auto button = ui::Button::make();
    button->setTag(kLockTag + i);
    // The image name lists may be shorter than five; a button past their end simply has no image
    // for that state.
    if (static_cast<size_t>(i) < normal.size())
      button->setImage(ZunoLiveRoomKit::image(normal[static_cast<size_t>(i)]));
    if (static_cast<size_t>(i) < selected.size())
      button->setImage(ZunoLiveRoomKit::image(selected[static_cast<size_t>(i)]),
                       ui::ControlStateSelected);
    button->addTarget(
        this,
        base::bindWeak(weak,
                       [](ZunoLiveMoreOptionView& fan, ui::Control& control, uint32_t) {
                         fan.moreOptionBtnClick(static_cast<ui::Button&>(control));
                       }),
        ui::ControlEventTouchUpInside);
    addSubview(button);
    buttons_.push_back(button);
  }
}

void ZunoLiveMoreOptionView::resetMoreOptionStatus() {
  BASE_DCHECK_MAIN_THREAD();
  for (const auto& button : buttons_)
    button->setSelected(barStateHas(button->tag()));
  // Overrides the loop's answer for the torch: a stored torch shows unlit while the front camera
  // tag is also stored.
  if (auto torch = button(kTorchTag))
    torch->setSelected(barStateHas(kTorchTag) && !barStateHas(kFrontCameraTag));
}

void ZunoLiveMoreOptionView::resetLockScreenStatus() {
  BASE_DCHECK_MAIN_THREAD();
  // Clears the lock on screen, and writes the list only when it actually holds the lock tag.
  if (auto lock = button(kLockTag))
    lock->setSelected(false);
  if (barStateHas(kLockTag))
    storeBarState(kLockTag, false);
}

void ZunoLiveMoreOptionView::showInView() {
  BASE_DCHECK_MAIN_THREAD();
  layoutIfNeeded();
  auto self = std::static_pointer_cast<ZunoLiveMoreOptionView>(shared_from_this());
  // The closures hold the fan strongly, so it lives until the fade completes even if the caller
  // drops it.
  ui::View::animate(
      kAnimationSeconds, [self] { self->setAlpha(1.0); },
      [self](bool) {
        if (self->optionAnimationFinished_)
          self->optionAnimationFinished_();
      });
}

void ZunoLiveMoreOptionView::dismiss() {
  BASE_DCHECK_MAIN_THREAD();
  layoutIfNeeded();
  auto self = std::static_pointer_cast<ZunoLiveMoreOptionView>(shared_from_this());
  ui::View::animate(
      kAnimationSeconds, [self] { self->setAlpha(0.0); },
      [self](bool) {
        // The fan is detached before the callback runs, so the callback already sees it out of the
        // view tree.
        self->removeFromSuperview();
        if (self->optionAnimationFinished_)
          self->optionAnimationFinished_();
      });
}

void ZunoLiveMoreOptionView::moreOptionBtnClick(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  button.setSelected(!button.isSelected());
  const int64_t tag = button.tag();
  // The torch is not recorded while the front camera is in use; an earlier wish stays.
  const bool refused = button.isSelected() && tag == kTorchTag && barStateHas(kFrontCameraTag);
  // When refused, the button still shows selected although the list is unchanged, and the block
  // below is still called.
  if (!refused)
    storeBarState(tag, button.isSelected());
  if (moreOptionBlock_)
    moreOptionBlock_(button);
}

std::shared_ptr<ui::Button> ZunoLiveMoreOptionView::button(int64_t tag) const {
  // Tag 151 maps to index 2. A tag outside 149 to 153, such as 148 or 154, yields null.
  const int64_t index = tag - kLockTag;
  if (index < 0 || index >= static_cast<int64_t>(buttons_.size()))
    return nullptr;
  return buttons_[static_cast<size_t>(index)];
}

void ZunoLiveMoreOptionView::layoutSubviews() {
  ui::View::layoutSubviews();
  const auto size = bounds().size;
  const bool column = ZunoLiveConfig::sharedConfig().isLiveVertical();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (column) {
      // For example, a fan 300 pt high gives each button 60 pt, with the button at index 3 placed
      // at y 180.
      const double h = size.height / kButtonCount;
      buttons_[i]->setFrame({0, h * static_cast<double>(i), size.width, h});
    } else {
      const double w = size.width / kButtonCount;
      buttons_[i]->setFrame({w * static_cast<double>(i), 0, w, size.height});
    }
  }
}
