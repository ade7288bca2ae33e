/*
 * Builds an alert or action sheet in code and lays it out. Actions and text fields are gathered
 * before the view loads. loadView makes a dimmed root holding a panel with the title, message,
 * fields and one button per action, and ties each button to performAction by its index.
 * viewDidLayoutSubviews stacks these from the top and then sizes and places the panel.
 * performAction dismisses the controller and then runs the handler, at most once per alert.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/base/SequenceChecker.h"

namespace ui {

namespace {
constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kPadding = 16;
constexpr double kFieldHeight = 28;
}  // namespace

std::shared_ptr<AlertController> AlertController::make(std::string title,
                                                       std::string message,
                                                       AlertControllerStyle style) {
  return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
  setTitle(std::move(title));
  setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
  BASE_DCHECK_MAIN_THREAD();
  // A null action is ignored.
  if (action)
    actions_.push_back(std::move(action));
}

void AlertController::addTextField(std::function<void(TextField&)> configure) {
  BASE_DCHECK_MAIN_THREAD();
  // Sheets take no fields, and configure is not called for them.
  if (style_ != AlertControllerStyle::Alert)
    return;
  // 270 − 2·16 = 238 wide and 28 high, the inner width the layout uses.
  auto field =
      std::make_shared<TextField>(gfx::Rect{0, 0, kAlertWidth - 2 * kPadding, kFieldHeight});
  field->setBorderStyle(TextBorderStyle::Line);
  field->setFont(gfx::Font::systemFont(13));
  if (configure)
    configure(*field);
  // loadView adds the fields to the panel, so they must be added before the view loads.
  textFields_.push_back(std::move(field));
}

void AlertController::performAction(size_t index) {
  BASE_DCHECK_MAIN_THREAD();
  // acting_ is never cleared, so after the first accepted action every later call does nothing;
  // out-of-range and disabled actions are ignored.
  if (index >= actions_.size() || acting_ || !actions_[index]->isEnabled())
    return;
  acting_ = true;
  auto action = actions_[index];
  // Keeps the controller alive until the dismissal completes and the handler has run.
  auto keep = shared_from_this();
  view()->endEditing(true);
  dismissViewController(true, [action, keep] { action->perform(); });
}

bool AlertController::handleKeyCommand(KeyCommand command) {
  BASE_DCHECK_MAIN_THREAD();
  if (command != KeyCommand::Escape)
    return false;
  // The first Cancel action in order answers Escape. True comes back even when performAction
  // ignores it.
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i]->style() == AlertActionStyle::Cancel) {
      performAction(i);
      return true;
    }
  }
  return false;
}

void AlertController::loadView() {
  BASE_DCHECK_MAIN_THREAD();
  // The root covers the main screen in black at 0.4 alpha behind the panel.
  auto root = std::make_shared<View>(Screen::main().bounds());
  root->setBackgroundColor(gfx::Color::fromWhite(0, 0.4));
  setView(root);
  panel_ = std::make_shared<View>();
  panel_->setBackgroundColor(gfx::Color::fromWhite(0.97));
  panel_->setCornerRadius(style_ == AlertControllerStyle::Alert ? 13 : 0);
  panel_->setClipsToBounds(true);
  root->addSubview(panel_);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(gfx::Font::boldSystemFont(17));
  titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setText(title());
  panel_->addSubview(titleLabel_);
  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setFont(gfx::Font::systemFont(13));
  messageLabel_->setTextAlignment(gfx::TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setText(message_);
  panel_->addSubview(messageLabel_);
  for (auto& field : textFields_)
    panel_->addSubview(field);
  // Buttons are rebuilt on each load and capture index i, so actions added after loading get no
  // button.
  buttons_.clear();
  std::weak_ptr<ViewController> weak = weak_from_this();
  for (size_t i = 0; i < actions_.size(); ++i) {
    auto& action = actions_[i];
    auto button = std::make_shared<Button>(ButtonType::System);
    button->setTitle(action->title());
    button->setEnabled(action->isEnabled());
    button->setBackgroundColor(gfx::Color::whiteColor());
    // Both the preferred action and any Cancel action get a bold title.
    const bool bold = action == preferred_ || action->style() == AlertActionStyle::Cancel;
    button->titleLabel()->setFont(bold ? gfx::Font::boldSystemFont(17) : gfx::Font::systemFont(17));
    if (action->style() == AlertActionStyle::Destructive)
      button->setTitleColor(gfx::Color(1, 0.23, 0.19));
    button->addAction(
        [weak, i](Control&, uint32_t) {
          // A tap that comes after the controller is gone does nothing.
          if (auto self = std::static_pointer_cast<AlertController>(weak.lock()))
            self->performAction(i);
        },
        ControlEventTouchUpInside);
    buttons_.push_back(button);
    panel_->addSubview(button);
  }
}

void AlertController::viewDidLayoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  // Before loadView there is nothing to place.
  if (!panel_)
    return;
  const gfx::Rect b = view()->bounds();
  const bool alert = style_ == AlertControllerStyle::Alert;
  // A sheet spans the view less 8 on each side.
  const double width = alert ? kAlertWidth : b.width() - 16;
  const double inner = width - 2 * kPadding;
  double y = kPadding;
  for (auto& label : {titleLabel_, messageLabel_}) {
    // A label with empty text gets an empty frame and takes no height.
    if (label->text().empty()) {
      label->setFrame({});
      continue;
    }
    const double h = label->sizeThatFits({inner, 0}).height;
    label->setFrame({kPadding, y, inner, h});
    y += h + 4;
  }
  for (auto& field : textFields_) {
    field->setFrame({kPadding, y + 4, inner, kFieldHeight});
    y += kFieldHeight + 8;
  }
  // Example: an alert whose title is 20 high, with no message, no fields and two buttons. y goes
  // 16 → 40 → 52, the buttons sit at 52.5, and the panel is 96.5 high.
  y += kPadding - 4;
  // Two actions sit side by side in an alert; otherwise they stack, cancel last in a sheet.
  std::vector<size_t> order(buttons_.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  if (!alert) {
    // Moves Cancel actions after the others while keeping each group's own order.
    std::stable_partition(order.begin(), order.end(), [&](size_t i) {
      return actions_[i]->style() != AlertActionStyle::Cancel;
    });
  }
  if (alert && buttons_.size() == 2) {
    // (270 − 0.5)/2 = 134.75 each, with a 0.5 gap above and between the two buttons.
    const double half = (width - 0.5) / 2;
    buttons_[0]->setFrame({0, y + 0.5, half, kButtonHeight});
    buttons_[1]->setFrame({half + 0.5, y + 0.5, half, kButtonHeight});
    y += kButtonHeight + 0.5;
  } else {
    for (size_t i : order) {
      buttons_[i]->setFrame({0, y + 0.5, width, kButtonHeight});
      y += kButtonHeight + 0.5;
    }
  }
  const double x = (b.width() - width) / 2;
  // An alert is centred vertically and a sheet sits 8 above the bottom; a panel taller than the
  // view is pinned to the top.
  const double top = alert ? (b.height() - y) / 2 : b.height() - y - 8;
  panel_->setFrame({x, std::max(0.0, top), width, y});
}

void AlertController::viewDidAppear(bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  ViewController::viewDidAppear(animated);
  // Once shown, the first field takes focus.
  if (!textFields_.empty())
    textFields_.front()->becomeFirstResponder();
}

}  // namespace ui
