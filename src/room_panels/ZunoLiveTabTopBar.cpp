/*
 * Builds and drives the tab title bar. make() constructs the bar and runs setUp(), which adds one
 * button per title, then the indicator view, and selects title 0. A tap goes through pressed(),
 * which reports the tag to the action and then calls setSelectedTitleIndex(). That method moves
 * the selected, touch-disabled state to the new button and, after the process's first selection,
 * animates the indicator. layoutSubviews() splits the width evenly and snaps the indicator under
 * the selected button, so until a later selection the indicator's frame is set only there.
 */
#include "room_panels/ZunoLiveTabTopBar.h"

#include "platform/base/SequenceChecker.h"

namespace {

const gfx::Color kPink = gfx::Color::rgb(251, 114, 153);
constexpr double kMargin = 5;
constexpr double kIndicatorHeight = 2;
constexpr double kSlideTime = 0.2;

// The indicator slides from the second selection of the process on.
bool& selectionMade() {
  // One flag for the whole process, shared by every bar; only resetFirstSelectionForTesting()
  // clears it.
  static bool made = false;
  return made;
}

}  // namespace

std::shared_ptr<ZunoLiveTabTopBar> ZunoLiveTabTopBar::make(const std::vector<std::string>& titles) {
  auto bar = std::make_shared<ZunoLiveTabTopBar>(titles);
  // setUp() runs after construction; a bar built with the constructor alone has no buttons and no
  // indicator.
  bar->setUp();
  return bar;
}

ZunoLiveTabTopBar::ZunoLiveTabTopBar(std::vector<std::string> titles)
    : titles_(std::move(titles)) {}

void ZunoLiveTabTopBar::resetFirstSelectionForTesting() {
  selectionMade() = false;
}

void ZunoLiveTabTopBar::setUp() {
  for (size_t i = 0; i < titles_.size(); ++i) {
    auto button = ui::Button::make();
    button->setBackgroundColor(gfx::Color::clearColor());
    button->setAdjustsImageWhenHighlighted(false);
    button->setTitleColor(gfx::Color::rgb(128, 128, 128), ui::ControlStateNormal);
    button->setTitleColor(kPink, ui::ControlStateSelected);
    button->titleLabel()->setFont(gfx::Font::systemFont(14));
    button->setTitle(titles_[i]);
    // The tag is the title's index; pressed() reads it back both to report and to select the
    // title.
    button->setTag(static_cast<int64_t>(i));
    button->addTarget(
        this, [this](ui::Control& sender, uint32_t) { pressed(static_cast<ui::Button&>(sender)); },
        ui::ControlEventTouchUpInside);
    addSubview(button);
    titleButtonArray_.push_back(button);
  }
  setBackgroundColor(gfx::Color::whiteColor());
  selectedView_ = ui::View::make();
  selectedView_->setBackgroundColor(kPink);
  addSubview(selectedView_);
  // With no titles, index 0 is out of range, so nothing is selected and the process flag stays
  // unset.
  setSelectedTitleIndex(0);
}

void ZunoLiveTabTopBar::setBtnAction(std::function<void(int64_t)> action) {
  if (action)
    action_ = std::move(action);
}

void ZunoLiveTabTopBar::pressed(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  if (action_)
    action_(button.tag());
  setSelectedTitleIndex(button.tag());
}

void ZunoLiveTabTopBar::setSelectedTitleIndex(int64_t index) {
  BASE_DCHECK_MAIN_THREAD();
  // This also covers a bar without titles, where every index is ignored.
  if (index < 0 || index >= static_cast<int64_t>(titleButtonArray_.size()))
    return;
  if (auto previous = selectedBtn()) {
    previous->setSelected(false);
    previous->setUserInteractionEnabled(true);
  }
  auto button = titleButtonArray_[static_cast<size_t>(index)];
  button->setSelected(true);
  // Turning off touches stops a second tap on the selected title from reporting it again.
  button->setUserInteractionEnabled(false);
  selectedBtn_ = button;
  // The first selection of the process only sets the flag and leaves the indicator to
  // layoutSubviews(). A second bar made later animates from its first selection, because the flag
  // is already set.
  if (!selectionMade()) {
    selectionMade() = true;
    return;
  }
  const gfx::Rect target{button->frame().x(), bounds().height() - kIndicatorHeight,
                         button->frame().width(), kIndicatorHeight};
  auto indicator = selectedView_;
  ui::View::animate(kSlideTime, [indicator, target] { indicator->setFrame(target); });
}

void ZunoLiveTabTopBar::layoutSubviews() {
  ui::View::layoutSubviews();
  if (titleButtonArray_.empty())
    return;
  // Example: a 375-pt bar with 3 titles gives (375 − 10) / 3 ≈ 121.67 pt per button, so the first
  // starts at x 5 and the second at x 126.67.
  const double width =
      (bounds().width() - 2 * kMargin) / static_cast<double>(titleButtonArray_.size());
  for (size_t i = 0; i < titleButtonArray_.size(); ++i)
    titleButtonArray_[i]->setFrame(
        {kMargin + static_cast<double>(i) * width, 0, width, bounds().height()});
  // Here the indicator jumps under the selected button without animation, which keeps it in place
  // when the bar is resized.
  if (auto selected = selectedBtn())
    selectedView_->setFrame({selected->frame().x(), bounds().height() - kIndicatorHeight,
                             selected->frame().width(), kIndicatorHeight});
}
