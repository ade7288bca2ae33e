/*
 * Fills a given bar view with one or two white 20-point title buttons and returns them left to
 * right. An empty title list adds nothing. A single title makes one button covering the whole bar
 * that runs cancel. Two or more titles use only the first two: option on the left and cancel on
 * the right, with a 1-point blue divider between them.
 */
#include "uikit/ZunoAlertBar.h"

#include <algorithm>

namespace {

std::shared_ptr<ui::Button> barButton(const std::string& title, std::function<void()> action) {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  button->setTitle(title);
  button->setTitleColor(gfx::Color::whiteColor());
  button->titleLabel()->setFont(gfx::Font::systemFont(20));
  // The function is copied into the action and runs on each touch-up-inside.
  button->addAction([action](ui::Control&, uint32_t) { action(); }, ui::ControlEventTouchUpInside);
  return button;
}

}  // namespace

std::vector<std::shared_ptr<ui::Button>> ZunoAlertBar::fill(ui::View& bar,
                                                            const std::vector<std::string>& titles,
                                                            std::function<void()> option,
                                                            std::function<void()> cancel) {
  std::vector<std::shared_ptr<ui::Button>> buttons;
  if (titles.empty())
    return buttons;
  const gfx::Rect b = bar.bounds();
  if (titles.size() < 2) {
    auto only = barButton(titles.front(), std::move(cancel));
    only->setFrame(b);
    bar.addSubview(only);
    buttons.push_back(only);
    return buttons;
  }
  auto divider = std::make_shared<ui::View>(
      gfx::Rect(b.width() / 2 - 0.5, 10, 1, std::max(0.0, b.height() - 20)));
  divider->setBackgroundColor(gfx::Color::rgb(11, 165, 220));
  bar.addSubview(divider);
  auto left = barButton(titles[0], std::move(option));
  left->setFrame({0, 0, b.width() / 2, b.height()});
  bar.addSubview(left);
  auto right = barButton(titles[1], std::move(cancel));
  right->setFrame({b.width() / 2, 0, b.width() / 2, b.height()});
  bar.addSubview(right);
  buttons.push_back(left);
  buttons.push_back(right);
  return buttons;
}
