#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "account/ZunoCaptchaView.h"
#include "account/ZunoCaptchaViewDelegate.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "service/ZunoStatus.h"

// The first screen of the two phone flows that the login screen opens, each in its own
// navigation controller: registration of a new account, and password reset. The anchor picks
// the number's country from a fixed table, types the number and asks for an SMS code. A
// registration has the number checked first; the SMS request may be answered with a captcha
// demand (-105), which opens the picture captcha. A sent code pushes the SMS code screen.
//
// Main thread only. Every passport call runs on the passport calls' background queue and its
// status comes back to the main thread; a screen that is gone by then hears nothing.
class ZunoRegisterViewController : public ui::ViewController,
                                   public ui::PickerViewDataSource,
                                   public ui::PickerViewDelegate,
                                   public ui::TextFieldDelegate,
                                   public ZunoCaptchaViewDelegate {
 public:
  static constexpr gfx::Color kRowLineGrey = gfx::Color::rgb(228, 228, 228);
  static constexpr gfx::Color kArrowGrey = gfx::Color::rgb(122, 127, 131);
  static constexpr gfx::Color kNoticeGrey = gfx::Color::rgb(140, 140, 140);
  static constexpr double kPickerHeight = 216;
  // The longest number the international plan allows.
  static constexpr size_t kMaxNumberDigits = 15;
  // The country the page opens with (the first of the table).
  static constexpr int64_t kDefaultCountryID = 1;

  struct Country {
    std::string code;  // the passport service's country id
    std::string name;
  };

  // Registration mode.
  ZunoRegisterViewController();
  // Reset mode.
  static std::shared_ptr<ZunoRegisterViewController> initWithReSetPWD();
  std::string className() const override { return "ZunoRegisterViewController"; }

  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  // A country other than the one the page opens with is the user's pick, kept as typing is:
  // the picker that chose it lies out of sight once put away.
  bool holdsInput() const override;
  // Return with the typing ended asks for the code as Return in the number does.
  bool insertNewline() override;

  // The 13 countries in picker order, and each name's dial code.
  static const std::vector<Country>& countryTable();
  static const std::map<std::string, std::string>& dialCodes();

  void onClickCountryBtn();
  void showPicker();
  void hidePicker();
  void onClickgetValidateCodeBtn();
  void oncheckTelephoneNumberReturn(const ZunoStatus& status);
  void onsendCaptchaReturn(const ZunoStatus& status);
  void onClickagreementTip();
  void closeSelf();

  // ui::TextFieldDelegate
  bool textFieldShouldBeginEditing(ui::TextField& field) override;
  // Return asks for the code as the button does, when it is on.
  bool textFieldShouldReturn(ui::TextField& field) override;
  // The number field takes digits only, at most kMaxNumberDigits of them; spaces and hyphens
  // of a pasted number are left out.
  bool shouldChangeCharactersInRange(ui::TextField& field,
                                     gfx::TextRange range,
                                     const std::string& replacement) override;
  // ui::PickerViewDataSource, ui::PickerViewDelegate
  int64_t numberOfComponents(ui::PickerView& picker) override;
  int64_t numberOfRows(ui::PickerView& picker, int64_t component) override;
  std::optional<std::string> titleForRow(ui::PickerView& picker,
                                         int64_t row,
                                         int64_t component) override;
  void didSelectRow(ui::PickerView& picker, int64_t row, int64_t component) override;
  // ZunoCaptchaViewDelegate
  void didDoneCaptchaInput(const std::string& text) override;
  void refreshWith3rd() override {}
  // The typing goes back to the field the captcha interrupted.
  void clickCancelAction() override;

  bool isReSetPWD() const { return isReSetPWD_; }
  bool isPickerShow() const { return isPickerShow_; }
  bool isiPone4() const { return isiPone4_; }
  int64_t countryID() const { return countryID_; }
  std::shared_ptr<ZunoCaptchaView> captchaView() const { return captchaView_; }
  std::shared_ptr<ui::Label> tipLab() const { return tipLab_; }
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView() const { return indicatorView_; }
  std::shared_ptr<ui::Button> agreementTip() const { return agreementTip_; }
  std::shared_ptr<ui::View> pickerView() const { return pickerView_; }
  std::shared_ptr<ui::PickerView> selectPickerView() const { return selectPickerView_; }
  std::shared_ptr<ui::View> countryItemView() const { return countryItemView_; }
  std::shared_ptr<ui::View> fieldItemView() const { return fieldItemView_; }
  std::shared_ptr<ui::Button> countryButton() const { return countryButton_; }
  std::shared_ptr<ui::Label> countryNameLab() const { return countryNameLab_; }
  std::shared_ptr<ui::Label> countryNumLab() const { return countryNumLab_; }
  std::shared_ptr<ui::TextField> numberField() const { return numberField_; }
  std::shared_ptr<ui::Button> getValidateCodeBtn() const { return getValidateCodeBtn_; }

 private:
  void leftNavButtonWithOutSideRegister();
  void setBusy(bool busy);
  void sendCode(const std::string& captcha);
  std::weak_ptr<ZunoRegisterViewController> weakSelf();

  bool isReSetPWD_ = false;
  bool isiPone4_ = false;
  bool isPickerShow_ = false;
  int64_t countryID_ = kDefaultCountryID;
  std::shared_ptr<ZunoCaptchaView> captchaView_;
  std::shared_ptr<ui::Label> tipLab_;
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
  std::shared_ptr<ui::Button> agreementTip_;
  std::shared_ptr<ui::View> pickerView_;
  std::shared_ptr<ui::PickerView> selectPickerView_;
  std::shared_ptr<ui::ImageView> countryShadowsView_;
  std::shared_ptr<ui::View> countryItemView_;
  std::shared_ptr<ui::Button> countryButton_;
  std::shared_ptr<ui::ImageView> countryArrowShadowsView_;
  std::shared_ptr<ui::Label> countryNameLab_;
  std::shared_ptr<ui::ImageView> fieldShadowsView_;
  std::shared_ptr<ui::View> fieldItemView_;
  std::shared_ptr<ui::Label> countryNumLab_;
  std::shared_ptr<ui::TextField> numberField_;
  std::shared_ptr<ui::Button> getValidateCodeBtn_;
};
