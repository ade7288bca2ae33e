#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/Timer.h"

class ZunoLoginViewController;
class ZunoPrepareViewController;
namespace ui {
class ViewController;
}

// Walks the main road of a headless run by itself: splash, guide poster, registration of a new
// phone account (number, the picture captcha, the SMS code the simulator tells, nickname and
// password), login with that account (answering the captcha the simulator demands), the
// screen after login, a few seconds of broadcast from its start button and the end figures
// after the close, writing a PNG of each screen into a folder. Ends the run when done, at
// the first failure of the login (saying which step failed and why: the site unreachable, or
// its refusal code and text), or after a minute, naming the step that did not end.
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
};
