#include "account/ZunoSettingPassWordViewController.h"

#include "account/ZunoPhoneFormKit.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Screen.h"
#include "service/ZunoApi.h"

namespace {
constexpr size_t kNickMin = 3, kNickMax = 30, kPasswordMin = 6, kPasswordMax = 16;
}  // namespace

ZunoSettingPassWordViewController::ZunoSettingPassWordViewController() {
  setTitle("设置密码");
}

std::shared_ptr<ZunoSettingPassWordViewController>
ZunoSettingPassWordViewController::initWithTelNum(const std::string& telNum,
                                                  int64_t country,
                                                  const std::string& captcha) {
  auto screen = std::make_shared<ZunoSettingPassWordViewController>();
  screen->telNum_ = telNum;
  screen->countryID_ = country;
  screen->captcha_ = captcha;
  return screen;
}

std::weak_ptr<ZunoSettingPassWordViewController> ZunoSettingPassWordViewController::weakSelf() {
  return std::static_pointer_cast<ZunoSettingPassWordViewController>(shared_from_this());
}

void ZunoSettingPassWordViewController::loadView() {
  gfx::Rect b = ui::Screen::main().bounds();
  auto root = ui::View::make(b);
  root->setBackgroundColor(ZunoPhoneFormKit::kBackground);
  setView(root);
  setEdgesForExtendedLayout(ui::RectEdgeNone);
  const double w = b.size.width;
  auto box = ZunoPhoneFormKit::makeTwoFieldBox(*root, 20, "昵称（3-30个字符）", "6-16位密码");
  infoInputView_ = box.box;
  infoInputShadowsView_ = box.shadows;
  nickNameField_ = box.first;
  passWordField_ = box.second;
  nickNameField_->setReturnKeyType(ui::ReturnKeyType::Next);
  passWordField_->setSecureTextEntry(true);
  tipLab_ = ZunoPhoneFormKit::makeTipLabel({15, 116, w - 30, 20});
  root->addSubview(tipLab_);
  completeBtn_ = ZunoPhoneFormKit::makeWideButton({15, 144, w - 30, 44}, "完成");
  root->addSubview(completeBtn_);
  indicatorView_ =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
  indicatorView_->setCenter(completeBtn_->center());
  root->addSubview(indicatorView_);
}

void ZunoSettingPassWordViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  auto weak = weakSelf();
  indicatorView_->setHidden(true);
  ZunoPhoneFormKit::setBackgrounds(*completeBtn_, ZunoPhoneFormKit::kButtonBlue,
                                   ZunoPhoneFormKit::kDisabledBlue);
  ZunoPhoneFormKit::finishBox(
      {infoInputView_, infoInputShadowsView_, nickNameField_, passWordField_}, kSeparator,
      kOutline);
  completeBtn_->setEnabled(false);
  if (ZunoPhoneFormKit::isThreePointFiveInch()) {
    ui::View::animate(0.3, base::bindWeak(weak, [](ZunoSettingPassWordViewController& self) {
                        gfx::Rect f = self.completeBtn_->frame();
                        f.origin.y -= 4;
                        self.completeBtn_->setFrame(f);
                      }));
  }
  nickNameField_->setDelegate(weak);
  passWordField_->setDelegate(weak);
  ZunoPhoneFormKit::clearTipOnEdit(tipLab_, {nickNameField_, passWordField_});
  ZunoPhoneFormKit::tellOverLength(tipLab_, nickNameField_, kNickMax, kNickTooLongText);
  ZunoPhoneFormKit::tellOverLength(tipLab_, passWordField_, kPasswordMax, kPasswordTooLongText);
  completeBtn_->addAction(
      base::bindWeak(weak, [](ZunoSettingPassWordViewController& self, ui::Control&,
                              uint32_t) { self.onClickcompleteBtn(); }),
      ui::ControlEventTouchUpInside);
}

void ZunoSettingPassWordViewController::viewDidAppear(bool animated) {
  (void)animated;
  nickNameField_->becomeFirstResponder();
}

bool ZunoSettingPassWordViewController::shouldChangeCharactersInRange(
    ui::TextField& field,
    gfx::TextRange range,
    const std::string& replacement) {
  // Every change is taken, pasted text whole: the limits gate the button, so a text beyond them
  // is never cut into one the user did not type.
  std::string text = ZunoPhoneFormKit::textAfterChange(field, range, replacement);
  if (&field == nickNameField_.get()) {
    completeBtn_->setEnabled(
        ZunoPhoneFormKit::lengthWithin(text, kNickMin, kNickMax) &&
        ZunoPhoneFormKit::lengthWithin(passWordField_->text(), kPasswordMin, kPasswordMax));
  } else if (&field == passWordField_.get()) {
    completeBtn_->setEnabled(
        ZunoPhoneFormKit::lengthWithin(text, kPasswordMin, kPasswordMax) &&
        ZunoPhoneFormKit::lengthWithin(nickNameField_->text(), kNickMin, kNickMax));
  }
  return true;
}

bool ZunoSettingPassWordViewController::textFieldShouldReturn(ui::TextField& field) {
  if (&field == nickNameField_.get())
    onNextToPassword();
  else if (&field == passWordField_.get())
    ZunoPhoneFormKit::submitOnReturn(*completeBtn_, [this] { onClickcompleteBtn(); });
  return true;
}

void ZunoSettingPassWordViewController::onNextToPassword() {
  passWordField_->becomeFirstResponder();
}

void ZunoSettingPassWordViewController::onClickcompleteBtn() {
  BASE_DCHECK_MAIN_THREAD();
  if (sending_)
    return;
  sending_ = true;
  std::string tel = telNum_, nick = nickNameField_->text(), password = passWordField_->text(),
              captcha = captcha_;
  int64_t country = countryID_;
  ZunoPhoneFormKit::run<ZunoSettingPassWordViewController>(
      weakSelf(),
      [tel, nick, password, country, captcha] {
        return ZunoApi::registerByTel(tel, nick, password, country, captcha);
      },
      &ZunoSettingPassWordViewController::onRegisterByTelReturn);
}

void ZunoSettingPassWordViewController::onRegisterByTelReturn(const ZunoStatus& status) {
  BASE_DCHECK_MAIN_THREAD();
  sending_ = false;
  if (status.errorType != 0) {
    ZunoPhoneFormKit::showFailure(*tipLab_, status.allmsg.value_or(""), false);
    return;
  }
  ZunoPhoneFormKit::finishWithNewPassword(*this, telNum_, passWordField_->text(), "注册成功");
}
