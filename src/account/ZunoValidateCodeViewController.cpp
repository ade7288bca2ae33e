/*
 * Builds the SMS-code screen in code and drives it from weakly bound button, field and timer
 * callbacks. loadView must run before viewDidLoad, which reads and repositions the views made
 * there. The resend countdown is shared state: retryDuration_ holds the seconds left and timer_
 * holds the one repeating timer, which startCountdown replaces and stopCountdown drops. Resend and
 * check requests go through ZunoPhoneFormKit::run, which calls back onsendCaptchaReturn or
 * oncheckCaptchaReturn; their checks expect the main thread. A checked code pushes the reset or
 * the password screen.
 */
#include "account/ZunoValidateCodeViewController.h"

#include "account/ZNUIImageKit.h"
#include "account/ZunoPhoneFormKit.h"
#include "account/ZunoResetPWDViewController.h"
#include "account/ZunoSettingPassWordViewController.h"
#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"
#include "service/ZunoApi.h"

namespace {

// For example, 59 gives "59秒后可重发".
std::string countdownTitle(int64_t seconds) {
  return std::to_string(seconds) + "秒后可重发";
}

}  // namespace

ZunoValidateCodeViewController::ZunoValidateCodeViewController() {
  setTitle("验证手机号");
}

ZunoValidateCodeViewController::~ZunoValidateCodeViewController() {
  stopCountdown();
}

// Only isBindPhone_ is set here, so isReSetPWD_ stays false: requests send reset 0, and a good
// code leads to the password-setting screen.
std::shared_ptr<ZunoValidateCodeViewController>
ZunoValidateCodeViewController::initWithTelNumBindPhone(const std::string& telNum,
                                                        int64_t country,
                                                        const std::string& countryNum,
                                                        bool isBindPhone) {
  // make_shared is required because weakSelf calls shared_from_this, which only works on a screen
  // owned by a shared_ptr.
  auto screen = std::make_shared<ZunoValidateCodeViewController>();
  screen->telNum_ = telNum;
  screen->countryID_ = country;
  screen->countryNum_ = countryNum;
  screen->isBindPhone_ = isBindPhone;
  return screen;
}

// Identical to the registration route except that isReSetPWD_ is set, which turns the requests'
// reset argument to 1 and routes a good code to the reset screen.
std::shared_ptr<ZunoValidateCodeViewController>
ZunoValidateCodeViewController::initWithTelNumReSetPWD(const std::string& telNum,
                                                       int64_t country,
                                                       const std::string& countryNum,
                                                       bool isReSetPWD) {
  auto screen = std::make_shared<ZunoValidateCodeViewController>();
  screen->telNum_ = telNum;
  screen->countryID_ = country;
  screen->countryNum_ = countryNum;
  screen->isReSetPWD_ = isReSetPWD;
  return screen;
}

std::weak_ptr<ZunoValidateCodeViewController> ZunoValidateCodeViewController::weakSelf() {
  return std::static_pointer_cast<ZunoValidateCodeViewController>(shared_from_this());
}

// The interface file's layout, built in code.
void ZunoValidateCodeViewController::loadView() {
  // Frames stack down a 15-point margin on each side: caption at y 16, number at 36, field at 70,
  // retry at 122, next at 160, tip at 212.
  gfx::Rect b = ui::Screen::main().bounds();
  auto root = ui::View::make(b);
  root->setBackgroundColor(ZunoPhoneFormKit::kBackground);
  setView(root);
  setEdgesForExtendedLayout(ui::RectEdgeNone);
  const double w = b.size.width;

  auto sentTo = std::make_shared<ui::Label>(gfx::Rect{15, 16, w - 30, 18});
  sentTo->setText("验证码短信已发送至");
  sentTo->setFont(gfx::Font::systemFont(13));
  sentTo->setTextColor(gfx::Color::rgb(140, 140, 140));
  root->addSubview(sentTo);
  numLab_ = std::make_shared<ui::Label>(gfx::Rect{15, 36, w - 30, 22});
  numLab_->setFont(gfx::Font::systemFont(17));
  numLab_->setTextColor(gfx::Color::rgb(51, 51, 51));
  root->addSubview(numLab_);

  // The white image view lies under the field with the same frame; viewDidLoad gives it the
  // outline image.
  codeFieldShadowsView_ = std::make_shared<ui::ImageView>(gfx::Rect{15, 70, w - 30, 44});
  codeFieldShadowsView_->setBackgroundColor(gfx::Color::whiteColor());
  root->addSubview(codeFieldShadowsView_);
  codeField_ = ZunoPhoneFormKit::makeField({15, 70, w - 30, 44}, "请输入短信验证码");
  codeField_->setKeyboardType(ui::KeyboardType::NumberPad);
  // An empty 12-point left view keeps the typed digits off the outline's edge.
  codeField_->setLeftView(ui::View::make({0, 0, 12, 44}));
  root->addSubview(codeField_);

  retryBtn_ = ui::Button::make();
  // The right edge lands at w - 15, the same as the field's right edge.
  retryBtn_->setFrame({w - 15 - 130, 122, 130, 30});
  retryBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
  retryBtn_->titleLabel()->setFont(gfx::Font::systemFont(14));
  root->addSubview(retryBtn_);

  nextBtn_ = ZunoPhoneFormKit::makeWideButton({15, 160, w - 30, 44}, "下一步");
  root->addSubview(nextBtn_);
  indicatorView_ =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
  // The spinner is centred on the button once here, so any later move of the button must recentre
  // it.
  indicatorView_->setCenter(nextBtn_->center());
  root->addSubview(indicatorView_);
  tipLab_ = ZunoPhoneFormKit::makeTipLabel({15, 212, w - 30, 20});
  root->addSubview(tipLab_);
}

void ZunoValidateCodeViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  auto weak = weakSelf();
  indicatorView_->setHidden(true);
  numLab_->setText(countryNum_ + " " + telNum_);

  // On the small screen the field and its shadow shrink to 35 points and the buttons close up:
  // retry goes to 70 + 35 + 8 = 113 and next to 113 + 30 + 4 = 147.
  if (ZunoPhoneFormKit::isThreePointFiveInch()) {
    isiPone4_ = true;
    ui::View::animate(0.3, base::bindWeak(weak, [](ZunoValidateCodeViewController& self) {
                        for (auto* v : {static_cast<ui::View*>(self.codeField_.get()),
                                        static_cast<ui::View*>(self.codeFieldShadowsView_.get())}) {
                          gfx::Rect f = v->frame();
                          f.size.height = 35;
                          v->setFrame(f);
                        }
                        gfx::Rect r = self.retryBtn_->frame();
                        r.origin.y = self.codeField_->frame().maxY() + 8;
                        self.retryBtn_->setFrame(r);
                        gfx::Rect n = self.nextBtn_->frame();
                        n.origin.y = r.maxY() + 4;
                        self.nextBtn_->setFrame(n);
                        self.indicatorView_->setCenter(self.nextBtn_->center());
                      }));
  }

  // The outline is sized from the field's frame as it reads at this point, after any resize above.
  codeFieldShadowsView_->setImage(
      ZNUIImageKit::imageOfRectWithSize(codeField_->frame().size, kOutline, std::nullopt));
  ZunoPhoneFormKit::setBackgrounds(*nextBtn_, ZunoPhoneFormKit::kButtonBlue,
                                   ZunoPhoneFormKit::kDisabledBlue);
  // Next stays off until shouldChangeCharactersInRange sees text in the field.
  nextBtn_->setEnabled(false);
  codeField_->setDelegate(weak);
  ZunoPhoneFormKit::clearTipOnEdit(tipLab_, {codeField_});

  retryBtn_->addAction(base::bindWeak(weak, [](ZunoValidateCodeViewController& self, ui::Control&,
                                               uint32_t) { self.onClickretryBtn(); }),
                       ui::ControlEventTouchUpInside);
  nextBtn_->addAction(base::bindWeak(weak, [](ZunoValidateCodeViewController& self, ui::Control&,
                                              uint32_t) { self.onClickNextBtn(); }),
                      ui::ControlEventTouchUpInside);

  // Nothing is sent on load; the caption shows 60 and the first tick comes a second later.
  startCountdown(false);
}

// Both normal and disabled states get the caption, so it shows whether or not the button is on.
void ZunoValidateCodeViewController::setRetryTitle(const std::string& title, gfx::Color color) {
  retryBtn_->setTitle(title);
  retryBtn_->setTitle(title, ui::ControlStateDisabled);
  retryBtn_->setTitleColor(color);
  retryBtn_->setTitleColor(color, ui::ControlStateDisabled);
}

void ZunoValidateCodeViewController::startCountdown(bool tickNow) {
  // Stopping first keeps a single timer running, however often a countdown is restarted.
  stopCountdown();
  retryDuration_ = kRetryDuration;
  setRetryTitle(countdownTitle(retryDuration_), kCountingTitle);
  retryBtn_->setEnabled(false);
  timer_ = base::Timer::scheduled(
      1.0, true, base::bindWeak(weakSelf(), [](ZunoValidateCodeViewController& self, base::Timer&) {
        self.timerFireMethod();
      }));
  // After a resend the first tick runs at once, so the caption goes from 60 straight to 59.
  if (tickNow)
    timerFireMethod();
}

void ZunoValidateCodeViewController::stopCountdown() {
  if (timer_)
    timer_->invalidate();
  timer_.reset();
}

// Starting from 60, the sixtieth tick reaches 0 and swaps the caption for the resend one.
void ZunoValidateCodeViewController::timerFireMethod() {
  BASE_DCHECK_MAIN_THREAD();
  --retryDuration_;
  setRetryTitle(countdownTitle(retryDuration_), kCountingTitle);
  // A failed resend reply re-enables the button mid-count; each tick turns it off again.
  retryBtn_->setEnabled(false);
  // Testing below 1 rather than equal to 0 also ends a count that has gone past zero.
  if (retryDuration_ < 1) {
    stopCountdown();
    retryBtn_->setEnabled(true);
    setRetryTitle("重发验证码", kReadyTitle);
  }
}

void ZunoValidateCodeViewController::sendCode(const std::string& captcha) {
  // The request captures copies, not the screen, which the weak pointer may already have let go.
  std::string tel = telNum_;
  int64_t country = countryID_;
  int64_t reset = isReSetPWD_ ? 1 : 0;
  ZunoPhoneFormKit::run<ZunoValidateCodeViewController>(
      weakSelf(),
      [tel, country, reset, captcha] { return ZunoApi::sendCaptcha(tel, country, reset, captcha); },
      &ZunoValidateCodeViewController::onsendCaptchaReturn);
}

void ZunoValidateCodeViewController::onClickretryBtn() {
  BASE_DCHECK_MAIN_THREAD();
  // Held off until onsendCaptchaReturn, so a second tap cannot send twice.
  retryBtn_->setEnabled(false);
  sendCode("");
}

void ZunoValidateCodeViewController::didDoneCaptchaInput(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  retryBtn_->setEnabled(false);
  sendCode(text);
}

void ZunoValidateCodeViewController::onsendCaptchaReturn(const ZunoStatus& status) {
  BASE_DCHECK_MAIN_THREAD();
  // Re-enabled first for every outcome; on success startCountdown turns it off again.
  retryBtn_->setEnabled(true);
  if (status.errorType == 0) {
    if (captchaView_ && captchaView_->isShow())
      captchaView_->close();
    startCountdown(true);
    return;
  }
  // -105 is the server asking for a captcha before it resends.
  if (status.apiCode == -105) {
    ZunoPhoneFormKit::answerCaptchaDemand(captchaView_, weakSelf());
    return;
  }
  // A reply without a message shows empty text.
  std::string text = status.allmsg.value_or("");
  ZunoPhoneFormKit::showFailure(*tipLab_, text, false);
  if (captchaView_ && captchaView_->isShow())
    captchaView_->showWithTitle(text);
}

void ZunoValidateCodeViewController::onClickNextBtn() {
  BASE_DCHECK_MAIN_THREAD();
  // Return with an empty field sends nothing.
  if (codeField_->text().empty())
    return;
  // Field and button stay off with the spinner running until oncheckCaptchaReturn, so the checked
  // text cannot change.
  codeField_->setEnabled(false);
  nextBtn_->setEnabled(false);
  indicatorView_->setHidden(false);
  indicatorView_->startAnimating();
  std::string tel = telNum_;
  std::string code = codeField_->text();
  int64_t country = countryID_;
  int64_t reset = isReSetPWD_ ? 1 : 0;
  ZunoPhoneFormKit::run<ZunoValidateCodeViewController>(
      weakSelf(),
      [tel, code, country, reset] { return ZunoApi::checkCaptcha(tel, code, country, reset); },
      &ZunoValidateCodeViewController::oncheckCaptchaReturn);
}

void ZunoValidateCodeViewController::oncheckCaptchaReturn(const ZunoStatus& status) {
  BASE_DCHECK_MAIN_THREAD();
  indicatorView_->stopAnimating();
  indicatorView_->setHidden(true);
  // The form is restored before branching, so both failure and success leave it usable.
  nextBtn_->setEnabled(true);
  codeField_->setEnabled(true);
  if (status.errorType != 0) {
    ZunoPhoneFormKit::showFailure(*tipLab_, status.allmsg.value_or(""), false);
    // A wrong code is mended where it was typed.
    codeField_->becomeFirstResponder();
    return;
  }
  // The field was locked during the request, so this is the text the server checked.
  std::string code = codeField_->text();
  if (isReSetPWD_)
    ZunoPhoneFormKit::push(*this, ZunoResetPWDViewController::initWithTelNum(telNum_, code));
  else
    ZunoPhoneFormKit::push(
        *this, ZunoSettingPassWordViewController::initWithTelNum(telNum_, countryID_, code));
}

void ZunoValidateCodeViewController::viewDidAppear(bool animated) {
  (void)animated;
  codeField_->becomeFirstResponder();
}

bool ZunoValidateCodeViewController::textFieldShouldReturn(ui::TextField& field) {
  // Only Return in the code field submits, and submitOnReturn is given the next button, whose
  // state it receives.
  if (&field == codeField_.get())
    ZunoPhoneFormKit::submitOnReturn(*nextBtn_, [this] { onClickNextBtn(); });
  return true;
}

bool ZunoValidateCodeViewController::insertNewline() {
  BASE_DCHECK_MAIN_THREAD();
  // Returns false, touching no view, before the view has been loaded.
  return isViewLoaded() &&
         ZunoPhoneFormKit::submitOnReturn(*nextBtn_, [this] { onClickNextBtn(); });
}

bool ZunoValidateCodeViewController::shouldChangeCharactersInRange(ui::TextField& field,
                                                                   gfx::TextRange range,
                                                                   const std::string& replacement) {
  // Tracks the text as it will be after the edit: deleting the last digit turns next off, typing
  // the first turns it on.
  nextBtn_->setEnabled(!ZunoPhoneFormKit::textAfterChange(field, range, replacement).empty());
  return true;
}

void ZunoValidateCodeViewController::clickCancelAction() {
  BASE_DCHECK_MAIN_THREAD();
  codeField_->becomeFirstResponder();
}
