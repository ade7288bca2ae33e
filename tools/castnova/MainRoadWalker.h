#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "iPhone/UserInfo/ZunoUserCenterViewController.h"
#include "platform/base/Timer.h"
#include "platform/ui/ViewController.h"

class ZunoLoginViewController;
class ZunoPrepareViewController;
namespace ui {
class ViewController;
}

// Walks the main road of a headless run by itself: splash, guide poster, registration of a new
// phone account (number, the picture captcha, the SMS code the simulator tells, nickname and
// password), login with that account (answering the captcha the simulator demands), the
// screen after login; then, since a new account has no room yet, log-out and login as the
// anchor given on the command line, a few seconds of the anchor's broadcast from the start
// button and the end figures after the close, and the anchor's user centre: income and its
// records, attestation, account security, about, the room covers (uploading a picture from a
// picture folder it prepares) and log-out back to the login screen. Writes a PNG of each
// screen into a folder. Ends the run when done, at the first failure of a login (saying which
// step failed and why: the site unreachable, or its refusal code and text) or of a later step,
// or after two minutes, naming the step that did not end.
class MainRoadWalker {
 public:
  MainRoadWalker(std::filesystem::path folder, std::string username, std::string password);

  void start();
  bool succeeded() const { return done_ && !failed_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  enum class Stage {
    Splash,
    Poster,
    Register,
    RegisterCaptcha,
    SmsCode,
    Password,
    Login,
    Captcha,
    Prepare,
    Live,
    EndFigures,
    SwitchAccount,
    UserCentre,
    Income,
    IncomeRecords,
    SubScreens,
    Covers,
    Cropping,
    Uploading,
    LoggingOut,
    Done
  };

  void tick();
  void snapshot(const std::string& name);
  void finish(bool ok, const std::string& why);
  std::string peekCaptcha() const;
  static std::shared_ptr<ZunoPrepareViewController> prepareOf(
      const std::shared_ptr<ui::ViewController>& root);
  std::string describeFailure(const ZunoLoginViewController& login) const;
  std::string peekSmsCode() const;
  void openUserCentre();
  // Writes a picture for the cover upload into a folder of its own and points the picker there.
  void preparePictureFolder();

  std::filesystem::path folder_;
  std::string username_;
  std::string password_;
  std::shared_ptr<base::Timer> timer_;
  Stage stage_ = Stage::Splash;
  double stageSince_ = 0;
  double startedAt_ = 0;
  bool typed_ = false;
  std::string phone_;
  int captchas_ = 0;
  bool done_ = false;
  bool failed_ = false;
  std::shared_ptr<ui::ViewController> prepare_;
  std::shared_ptr<ZunoUserCenterViewController> centre_;
  std::shared_ptr<ZunoUserCoverSettingViewController> covers_;
  std::filesystem::path picture_;
  size_t subScreen_ = 0;
  bool anchor_ = false;  // logged in as the anchor with a room (after the new account)
};
