/*
 * Holds one alert button's title, style, enabled flag and handler. make builds it behind a
 * shared_ptr, the form AlertController::addAction takes.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {

enum class AlertActionStyle { Default, Cancel, Destructive };

// One button of an alert or action sheet.
class AlertAction {
 public:
  using Handler = std::function<void(AlertAction&)>;

  static std::shared_ptr<AlertAction> make(std::string title,
                                           AlertActionStyle style,
                                           Handler handler = nullptr);
  AlertAction(std::string title, AlertActionStyle style, Handler handler)
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

  const std::string& title() const { return title_; }
  AlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  // AlertController reads this when it builds the button and again before it performs the action.
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Runs the handler (the alert calls it once it is dismissed).
  void perform() {
    // A null handler makes perform do nothing; otherwise the handler receives this same action.
    if (handler_)
      handler_(*this);
  }

 private:
  std::string title_;
  AlertActionStyle style_;
  Handler handler_;
  bool enabled_ = true;
};

inline std::shared_ptr<AlertAction> AlertAction::make(std::string title,
                                                      AlertActionStyle style,
                                                      Handler handler) {
  return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

}  // namespace ui
