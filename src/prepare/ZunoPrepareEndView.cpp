/*
 * Shows the four end-of-broadcast figures as values in a two-by-two grid, each over its name, with
 * a back button below them. updateEndLiveData reads each figure from a dictionary by a fixed key;
 * a missing figure shows as "0". build must run after make_shared, since it takes a weak pointer
 * from shared_from_this for the back button.
 */
#include "prepare/ZunoPrepareEndView.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"

namespace {

constexpr const char* kNames[4] = {"直播时长", "观看人数", "新增粉丝", "获得瓜子"};
// kKeys and kNames share their indices, and index i also picks values_[i].
constexpr const char* kKeys[4] = {"time", "viewer", "fans", "rcost"};

std::string figureText(const base::Value& figures, size_t index) {
  // If the figures are not a dictionary, every value shows "0".
  const base::Value* v = figures.isDictionary() ? figures.find(kKeys[index]) : nullptr;
  if (!v)
    return "0";
  // The counts never show below zero.
  if (index >= 2 && v->isNumber())
    return std::to_string(std::max<int64_t>(0, v->intValue()));
  return v->stringValue();
}

}  // namespace

std::shared_ptr<ZunoPrepareEndView> ZunoPrepareEndView::make() {
  auto view = std::make_shared<ZunoPrepareEndView>();
  view->build();
  return view;
}

void ZunoPrepareEndView::build() {
  setBackgroundColor(gfx::Color::blackColor().withAlpha(0.75));
  heading_ = std::make_shared<ui::Label>();
  heading_->setText("直播结束");
  heading_->setFont(gfx::Font::boldSystemFont(22));
  heading_->setTextColor(gfx::Color::whiteColor());
  heading_->setTextAlignment(gfx::TextAlignment::Center);
  addSubview(heading_);
  for (size_t i = 0; i < 4; ++i) {
    names_[i] = std::make_shared<ui::Label>();
    names_[i]->setText(kNames[i]);
    names_[i]->setFont(gfx::Font::systemFont(14));
    names_[i]->setTextColor(gfx::Color::rgb(200, 200, 200));
    names_[i]->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(names_[i]);
    values_[i] = std::make_shared<ui::Label>();
    values_[i]->setText("0");
    values_[i]->setFont(gfx::Font::boldSystemFont(20));
    values_[i]->setTextColor(gfx::Color::whiteColor());
    values_[i]->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(values_[i]);
  }
  backBtn_ = ui::Button::make();
  backBtn_->setTitle("返回");
  backBtn_->setTitleColor(gfx::Color::whiteColor());
  backBtn_->setBackgroundColor(gfx::Color::rgb(13, 183, 246));
  backBtn_->setCornerRadius(22);
  backBtn_->addAction(base::bindWeak(std::weak_ptr<ZunoPrepareEndView>(
                                         std::static_pointer_cast<ZunoPrepareEndView>(
                                             shared_from_this())),
                                     [](ZunoPrepareEndView& self, ui::Control&, uint32_t) {
                                       self.backClick();
                                     }),
                      ui::ControlEventTouchUpInside);
  addSubview(backBtn_);
}

void ZunoPrepareEndView::layoutSubviews() {
  ui::View::layoutSubviews();
  const gfx::Size size = bounds().size;
  // The block starts at 22% of the height. At 600 pt the heading is at 132, value rows at 192 and
  // 262, and the back button at 352.
  const double top = size.height * 0.22;
  heading_->setFrame({0, top, size.width, 30});
  const double cell = size.width / 2;
  for (size_t i = 0; i < 4; ++i) {
    // i % 2 picks the column and i / 2 the row, so duration and viewers share the first row.
    const double x = cell * double(i % 2);
    const double y = top + 60 + 70 * double(i / 2);
    values_[i]->setFrame({x, y, cell, 26});
    names_[i]->setFrame({x, y + 30, cell, 20});
  }
  backBtn_->setFrame({40, top + 220, size.width - 80, 44});
}

void ZunoPrepareEndView::updateEndLiveData(const base::Value& figures) {
  BASE_DCHECK_MAIN_THREAD();
  for (size_t i = 0; i < 4; ++i)
    values_[i]->setText(figureText(figures, i));
}

void ZunoPrepareEndView::backClick() {
  BASE_DCHECK_MAIN_THREAD();
  // The panel is held here so that removing it from its superview cannot destroy it before the
  // callback runs.
  auto keep = shared_from_this();
  removeFromSuperview();
  // The callback is moved out and run only if one was set.
  if (auto callback = std::move(callback_))
    callback();
}
