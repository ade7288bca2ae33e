/*
 * Builds a tab title bar and a fan-medal row; everything here compiles only while __has_include
 * finds no ZunoLiveTabTopBar.h under the panels path. make() creates one button per title, and
 * each tap calls the action and then selects that button. layoutSubviews() spreads the buttons
 * evenly and puts a 2 pt pink line under the selected one.
 */
#include "iPhone/Live/Controller/ControllerTab/ZunoTabLinks.h"

#if !__has_include("iPhone/Live/Panels/ZunoLiveTabTopBar.h")

#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"

namespace {

constexpr gfx::Color kPink = gfx::Color::rgb(247, 91, 129);
constexpr gfx::Color kGrey = gfx::Color::rgb(102, 102, 102);

}  // namespace

std::shared_ptr<ZunoLiveTabTopBar> ZunoLiveTabTopBar::make(const std::vector<std::string>& titles) {
  auto bar = std::make_shared<ZunoLiveTabTopBar>(titles);
  for (size_t i = 0; i < titles.size(); ++i) {
    auto button = ui::Button::make();
    button->setTitle(titles[i]);
    button->setTitleColor(kGrey);
    button->setTitleColor(kPink, ui::ControlStateSelected);
    button->titleLabel()->setFont(gfx::Font::systemFont(14));
    const auto index = static_cast<int64_t>(i);
    // The button's action holds the bar only weakly, so the buttons do not keep their own bar
    // alive; the action sees the index before the selection changes.
    button->addAction(base::bindWeak(std::weak_ptr<ZunoLiveTabTopBar>(bar),
                                     [index](ZunoLiveTabTopBar& self, ui::Control&, uint32_t) {
                                       if (self.action_)
                                         self.action_(index);
                                       self.setSelectedTitleIndex(index);
                                     }),
                      ui::ControlEventTouchUpInside);
    bar->addSubview(button);
    bar->titleButtonArray_.push_back(button);
  }
  bar->selectedView_ = ui::View::make();
  bar->selectedView_->setBackgroundColor(kPink);
  bar->addSubview(bar->selectedView_);
  bar->setSelectedTitleIndex(0);
  return bar;
}

ZunoLiveTabTopBar::ZunoLiveTabTopBar(std::vector<std::string> titles)
    : titles_(std::move(titles)) {
  setBackgroundColor(gfx::Color::whiteColor());
}

void ZunoLiveTabTopBar::setBtnAction(std::function<void(int64_t)> action) {
  // An empty function is ignored, and the previous action stays.
  if (action)
    action_ = std::move(action);
}

void ZunoLiveTabTopBar::setSelectedTitleIndex(int64_t index) {
  // Out-of-range indexes, and any index on a bar with no titles, change nothing.
  if (index < 0 || index >= static_cast<int64_t>(titleButtonArray_.size()))
    return;
  for (auto& button : titleButtonArray_)
    button->setSelected(false);
  auto selected = titleButtonArray_[static_cast<size_t>(index)];
  selected->setSelected(true);
  // Kept weakly; layoutSubviews() places the marker under it.
  selectedBtn_ = selected;
  setNeedsLayout();
}

void ZunoLiveTabTopBar::layoutSubviews() {
  ui::View::layoutSubviews();
  const auto size = bounds().size;
  if (titleButtonArray_.empty())
    return;
  // 5 pt margins on both sides, with the rest split evenly: 375 pt wide with 3 titles gives 121.67
  // pt buttons at x 5, 126.67 and 248.33.
  const double width = (size.width - 10) / static_cast<double>(titleButtonArray_.size());
  for (size_t i = 0; i < titleButtonArray_.size(); ++i)
    titleButtonArray_[i]->setFrame({5 + width * static_cast<double>(i), 0, width, size.height});
  if (auto selected = selectedBtn())
    selectedView_->setFrame({selected->frame().origin.x, size.height - 2, width, 2});
}

ZunoLiveFansCell::ZunoLiveFansCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
  nameLabel_ = std::make_shared<ui::Label>();
  nameLabel_->setFont(gfx::Font::systemFont(12));
  nameLabel_->setTextColor(kGrey);
  contentView()->addSubview(nameLabel_);
}

void ZunoLiveFansCell::updateData() {
  // wear greys the row. The label reads medal name, level, then fan name, so level 12 gives
  // "<medal> 12  <name>", and it stays empty when there is no fan.
  contentView()->setBackgroundColor(wear ? gfx::Color::rgb(204, 204, 204)
                                         : gfx::Color::clearColor());
  nameLabel_->setText(fans ? fans->medal_name + " " + std::to_string(fans->level) + "  " +
                                 fans->uname
                           : std::string());
}

void ZunoLiveFansCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const auto size = contentView()->bounds().size;
  // The width shrinks with the cell but never goes below 0.
  nameLabel_->setFrame({49, 6, std::max(0.0, size.width - 69), 15});
}

#endif
