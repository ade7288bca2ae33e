/*
 * Builds the tool bar's six buttons and routes their taps. make() runs commonUI() only after the
 * shared_ptr exists, because commonUI() calls shared_from_this(). It then runs resetToolBarState()
 * to preselect the beauty button. Taps reach liveToolClick() through a weakly bound target; it
 * toggles the button and passes it on. button(tag) maps a tag back to its button, and
 * layoutSubviews() arranges the buttons as a row or a column by the config's orientation.
 */
#include "room_panels/ZunoLiveToolBarView.h"

#include "model/ZunoLiveConfig.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "room_panels/ZunoLiveViewDefaults.h"

std::shared_ptr<ZunoLiveToolBarView> ZunoLiveToolBarView::make() {
  auto bar = std::make_shared<ZunoLiveToolBarView>();
  bar->commonUI();
  bar->resetToolBarState();
  return bar;
}

void ZunoLiveToolBarView::commonUI() {
  const auto normal = ZunoLiveViewDefaults::toolBarImageNormalType();
  const auto selected = ZunoLiveViewDefaults::toolBarImageSelectType();
  std::weak_ptr<ZunoLiveToolBarView> weak =
      std::static_pointer_cast<ZunoLiveToolBarView>(shared_from_this());
  for (int i = 0; i < kButtonCount; ++i) {
    auto button = ui::Button::make();
    // Tags run from kTopicTag in button order, so button() finds a button at index tag −
    // kTopicTag.
    button->setTag(kTopicTag + i);
    // If an image list is shorter, the later buttons get no image rather than reading past the
    // end.
    if (static_cast<size_t>(i) < normal.size())
      button->setImage(ZunoLiveRoomKit::image(normal[static_cast<size_t>(i)]));
    if (static_cast<size_t>(i) < selected.size())
      button->setImage(ZunoLiveRoomKit::image(selected[static_cast<size_t>(i)]),
                       ui::ControlStateSelected);
    button->addTarget(this,
                      base::bindWeak(weak,
                                     [](ZunoLiveToolBarView& bar, ui::Control& control, uint32_t) {
                                       bar.liveToolClick(static_cast<ui::Button&>(control));
                                     }),
                      ui::ControlEventTouchUpInside);
    addSubview(button);
    buttons_.push_back(button);
  }
}

void ZunoLiveToolBarView::resetToolBarState() {
  BASE_DCHECK_MAIN_THREAD();
  // Any stored beauty step other than 0 preselects the beauty button; a step of 0 leaves its state
  // as it was.
  if (ZunoLiveConfig::sharedConfig().beautyNum() != 0)
    if (auto beauty = button(kBeautyTag))
      beauty->setSelected(true);
}

void ZunoLiveToolBarView::liveToolClick(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  // The toggle comes first, so the block sees the button's new selected state.
  button.setSelected(!button.isSelected());
  if (toolBarBlock_)
    toolBarBlock_(button);
}

std::shared_ptr<ui::Button> ZunoLiveToolBarView::button(int64_t tag) const {
  const int64_t index = tag - kTopicTag;
  // Example: tag 112 gives index 3, the music button; tags 108 and 115 give null.
  if (index < 0 || index >= static_cast<int64_t>(buttons_.size()))
    return nullptr;
  return buttons_[static_cast<size_t>(index)];
}

void ZunoLiveToolBarView::layoutSubviews() {
  ui::View::layoutSubviews();
  const auto size = bounds().size;
  const bool row = ZunoLiveConfig::sharedConfig().isLiveVertical();
  // The share is the single-precision sixth the layout has always used.
  const double share = static_cast<double>(1.0f / 6.0f);
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (row) {
      // Example: a 360-pt bar gives each button about 60 pt, and the fourth starts near x 180; the
      // float sixth is slightly above an exact sixth.
      const double w = size.width * share;
      buttons_[i]->setFrame({w * static_cast<double>(i), 0, w, size.height});
    } else {
      const double h = size.height * share;
      buttons_[i]->setFrame({0, h * static_cast<double>(i), size.width, h});
    }
  }
}
