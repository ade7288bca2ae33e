#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// The screen after login. Made with no arguments: it reads the session from ZunoLiveConfig and
// asks for the room information itself, then shows the room number. Log-out leads back to the
// login screen.
class ZunoPrepareViewController : public ui::ViewController {
 public:
  static constexpr double kLogoutDelay = 1.0;

  ZunoPrepareViewController() = default;
  std::string className() const override { return "ZunoPrepareViewController"; }

  void viewDidLoad() override;
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::StatusBarStyle preferredStatusBarStyle() const override {
    return ui::StatusBarStyle::LightContent;
  }

  // Spinner "正在退出登录...", touches off, and 1 s later back to the login screen with the
  // stored account and room cleared.
  void userSelectedLogout();
  // Asks the live site for the room and shows its number.
  void loadRoomInfo();

  std::shared_ptr<ui::Label> roomLabel() const { return roomLabel_; }
  std::shared_ptr<ui::Label> nameLabel() const { return nameLabel_; }
  std::shared_ptr<ui::Button> logoutButton() const { return logoutButton_; }

 private:
  void showRoom();

  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> roomLabel_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Button> logoutButton_;
  bool loggingOut_ = false;
};
