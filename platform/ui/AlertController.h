#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertAction.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace ui {

enum class AlertControllerStyle { ActionSheet, Alert };

// A modal alert (centred box) or action sheet (from the bottom) with a title, a message, text
// fields (alerts only) and action buttons. Present it like any controller; a button dismisses it
// and then runs its action's handler.
class AlertController : public ViewController {
 public:
  static std::shared_ptr<AlertController> make(std::string title,
                                               std::string message,
                                               AlertControllerStyle style);
  AlertController(std::string title, std::string message, AlertControllerStyle style);

  const std::string& message() const { return message_; }
  void setMessage(std::string message) { message_ = std::move(message); }
  AlertControllerStyle preferredStyle() const { return style_; }
  void addAction(std::shared_ptr<AlertAction> action);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  std::shared_ptr<AlertAction> preferredAction() const { return preferred_; }
  void setPreferredAction(std::shared_ptr<AlertAction> action) { preferred_ = std::move(action); }
  // Alerts only (an action sheet ignores it).
  void addTextField(std::function<void(TextField&)> configure = nullptr);
  const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

  // The buttons in action order (once the view is loaded).
  const std::vector<std::shared_ptr<Button>>& actionButtons() const { return buttons_; }
  // What a tap on the action's button does: dismiss, then the handler.
  void performAction(size_t index);
  // Escape does what the cancel action's button does; without a cancel action it is kept.
  bool handleKeyCommand(KeyCommand command) override;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;

 private:
  std::string message_;
  AlertControllerStyle style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::shared_ptr<AlertAction> preferred_;
  std::vector<std::shared_ptr<TextField>> textFields_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::shared_ptr<View> panel_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> messageLabel_;
  bool acting_ = false;
};

}  // namespace ui
