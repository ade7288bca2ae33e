#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "service/ZunoStatus.h"

// The last screen of a phone flow that sets a password: two fields in one box, a tip line under
// them and "完成", which is on only while both fields are within their lengths. Return in the
// first field moves to the second; Return in the second presses "完成" when it is on. "完成"
// sends one passport call with the number and the accepted SMS code on the passport calls'
// background queue, and no second one until it is answered.
//
// A screen of this kind gives its title, its two captions and lengths, and the call and what
// its answer does; both fields' text and the look are the same for every such screen. Main
// thread only.
class ZunoPasswordFormViewController : public ui::ViewController, public ui::TextFieldDelegate {
 public:
  static constexpr gfx::Color kSeparator = gfx::Color::rgb(231, 231, 231);
  static constexpr gfx::Color kOutline = gfx::Color::rgb(228, 228, 228);
  // The lengths a password may have, wherever one is set.
  static constexpr size_t kPasswordMin = 6, kPasswordMax = 16;

  // One field of the form: its caption and the UTF-16 lengths it accepts.
  struct Field {
    std::string placeholder;
    size_t minLength = 0;
    size_t maxLength = 0;
    bool secure = false;
  };

  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }
  void loadView() override;
  void viewDidLoad() override;
  // Typing starts in the first field on arrival.
  void viewDidAppear(bool animated) override;
  // Return with the typing ended presses "完成" when it is on, as Return in the second field
  // does.
  bool insertNewline() override;

  void onNextToPassword();
  void onClickcompleteBtn();

  // ui::TextFieldDelegate
  bool shouldChangeCharactersInRange(ui::TextField& field,
                                     gfx::TextRange range,
                                     const std::string& replacement) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

  const std::string& telNum() const { return telNum_; }
  const std::string& captcha() const { return captcha_; }
  std::shared_ptr<ui::Label> tipLab() const { return tipLab_; }
  std::shared_ptr<ui::Button> completeBtn() const { return completeBtn_; }
  std::shared_ptr<ui::View> infoInputView() const { return infoInputView_; }

 protected:
  ZunoPasswordFormViewController(std::string title,
                                 Field first,
                                 Field second,
                                 std::optional<gfx::Color> disabledBackground);

  // Called once the form's own views are in place (loadView) and set up (viewDidLoad), for
  // what a screen adds to them.
  virtual void didLoadFormView(ui::View& root) { (void)root; }
  virtual void didSetUpForm() {}
  // False, with the tip shown, when the form is not to be sent as it stands.
  virtual bool acceptsForm() { return true; }
  // The passport call "完成" sends, made on the main thread and run on the background queue.
  virtual std::function<ZunoStatus()> formCall() = 0;
  // The call's answer, on the main thread, while the screen is there.
  virtual void formAnswered(const ZunoStatus& status) = 0;

  void setNumberAndCode(const std::string& telNum, const std::string& captcha) {
    telNum_ = telNum;
    captcha_ = captcha;
  }
  // The call has been answered: "完成" may send again.
  void answerArrived() { sending_ = false; }

  std::shared_ptr<ui::TextField> firstField() const { return firstField_; }
  std::shared_ptr<ui::TextField> secondField() const { return secondField_; }

 private:
  std::weak_ptr<ZunoPasswordFormViewController> weakForm();
  void onFormAnswered(const ZunoStatus& status) { formAnswered(status); }

  Field first_;
  Field second_;
  std::optional<gfx::Color> disabledBackground_;
  std::string telNum_;
  std::string captcha_;
  // The form's request is on its way: "完成" and Return send no second one until it is answered.
  bool sending_ = false;
  std::shared_ptr<ui::Label> tipLab_;
  std::shared_ptr<ui::Button> completeBtn_;
  std::shared_ptr<ui::View> infoInputView_;
  std::shared_ptr<ui::ImageView> infoInputShadowsView_;
  std::shared_ptr<ui::TextField> firstField_;
  std::shared_ptr<ui::TextField> secondField_;
};
