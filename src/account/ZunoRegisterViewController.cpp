/*
 * Runs the first screen of the phone flows, in a registration or a password-reset flavour chosen
 * at creation: a country picker, a number field and a button that asks for an SMS code.
 * Registration first checks the number with checkTelephoneNumber and then sends the code request;
 * reset sends the request at once. Every call runs through ZunoPhoneFormKit::run, and its status
 * comes back on the main thread; setBusy locks the button and the field in the meantime. A -105
 * status opens the captcha, whose typed text resends the request, and success pushes the code
 * screen of the matching flavour.
 */
#include "account/ZunoRegisterViewController.h"

#include "account/ZNUIImageKit.h"
#include "account/ZunoAgreementViewController.h"
#include "account/ZunoPhoneFormKit.h"
#include "account/ZunoValidateCodeViewController.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "service/ZunoApi.h"
#include "uikit/ZunoImageTint.h"

namespace {

// Height of the country row and the number row; the 3.5-inch layout and the outlines are derived
// from it.
constexpr double kRowHeight = 44;
// The agreement notice; viewDidLoad tints its last four characters, from offset 17, in blue.
constexpr const char* kAgreementNotice = "点击\"获取验证码\"按钮，即表示同意注册协议";

// Moves a view vertically, keeping its x position and its size.
void setTop(ui::View& view, double y) {
  gfx::Rect f = view.frame();
  f.origin.y = y;
  view.setFrame(f);
}

}  // namespace

ZunoRegisterViewController::ZunoRegisterViewController() {
  setTitle("注册账号");
}

// The same screen as registration, retitled and flagged: the flag hides the agreement notice,
// skips the number check, sends the code request with reset 1 and pushes the reset code screen.
std::shared_ptr<ZunoRegisterViewController> ZunoRegisterViewController::initWithReSetPWD() {
  auto screen = std::make_shared<ZunoRegisterViewController>();
  screen->setTitle("重置密码");
  screen->isReSetPWD_ = true;
  return screen;
}

std::weak_ptr<ZunoRegisterViewController> ZunoRegisterViewController::weakSelf() {
  return std::static_pointer_cast<ZunoRegisterViewController>(shared_from_this());
}

const std::vector<ZunoRegisterViewController::Country>& ZunoRegisterViewController::countryTable() {
  // Sets the picker order; each code is parsed by std::stoll into countryID_, and each name is
  // shown and is the key into dialCodes().
  static const std::vector<Country> table = {
      {"1", "中国大陆"}, {"5", "香港"},     {"2", "澳门特区"},  {"3", "台湾"},    {"4", "美国"},
      {"10", "日本"},    {"7", "澳大利亚"}, {"9", "加拿大"},    {"11", "新加坡"}, {"8", "法国"},
      {"6", "比利时"},   {"12", "韩国"},    {"13", "马来西亚"},
  };
  return table;
}

const std::map<std::string, std::string>& ZunoRegisterViewController::dialCodes() {
  // Has an entry for every name in countryTable(), so didSelectRow's at() always finds one; 美国 and
  // 加拿大 both dial +1.
  static const std::map<std::string, std::string> codes = {
      {"中国大陆", "+86"}, {"香港", "+852"}, {"澳门特区", "+853"}, {"台湾", "+886"},
      {"美国", "+1"},      {"日本", "+81"},  {"澳大利亚", "+61"},  {"加拿大", "+1"},
      {"新加坡", "+65"},   {"法国", "+33"},  {"比利时", "+32"},    {"韩国", "+82"},
      {"马来西亚", "+60"},
  };
  return codes;
}

// The interface file's layout, built in code: the country row, the number row, the tip, the
// code button with its spinner, the agreement notice, and the picker container below the view.
void ZunoRegisterViewController::loadView() {
  gfx::Rect b = ui::Screen::main().bounds();
  auto root = ui::View::make(b);
  root->setBackgroundColor(ZunoPhoneFormKit::kBackground);
  setView(root);
  setEdgesForExtendedLayout(ui::RectEdgeNone);
  const double w = b.size.width;

  // The country row sits at 20, the number row at 84 (20 + 44 + 20), the tip at 134 and the button
  // at 160; on a 3.5-inch screen viewDidLoad moves all of these except the tip.
  countryItemView_ = ui::View::make({0, 20, w, kRowHeight});
  countryItemView_->setBackgroundColor(gfx::Color::whiteColor());
  root->addSubview(countryItemView_);
  countryShadowsView_ = std::make_shared<ui::ImageView>(gfx::Rect{0, 20, w, kRowHeight});
  root->addSubview(countryShadowsView_);
  auto countryTitle = std::make_shared<ui::Label>(gfx::Rect{15, 0, 90, kRowHeight});
  countryTitle->setText("国家和地区");
  countryTitle->setFont(gfx::Font::systemFont(15));
  countryItemView_->addSubview(countryTitle);
  countryNameLab_ = std::make_shared<ui::Label>(gfx::Rect{110, 0, w - 150, kRowHeight});
  countryNameLab_->setText("中国大陆");
  countryNameLab_->setFont(gfx::Font::systemFont(15));
  countryNameLab_->setTextColor(gfx::Color::rgb(51, 51, 51));
  countryItemView_->addSubview(countryNameLab_);
  countryArrowShadowsView_ = std::make_shared<ui::ImageView>(gfx::Rect{w - 25, 14, 8, 16});
  countryItemView_->addSubview(countryArrowShadowsView_);
  // An untitled button over the whole country row, added after the row, takes taps anywhere on it.
  countryButton_ = ui::Button::make();
  countryButton_->setFrame({0, 20, w, kRowHeight});
  root->addSubview(countryButton_);

  fieldItemView_ = ui::View::make({0, 84, w, kRowHeight});
  fieldItemView_->setBackgroundColor(gfx::Color::whiteColor());
  root->addSubview(fieldItemView_);
  fieldShadowsView_ = std::make_shared<ui::ImageView>(gfx::Rect{0, 84, w, kRowHeight});
  root->addSubview(fieldShadowsView_);
  countryNumLab_ = std::make_shared<ui::Label>(gfx::Rect{15, 0, 60, kRowHeight});
  // Starts out matching the default country; didSelectRow rewrites both labels together.
  countryNumLab_->setText("+86");
  countryNumLab_->setFont(gfx::Font::systemFont(15));
  fieldItemView_->addSubview(countryNumLab_);
  numberField_ = ZunoPhoneFormKit::makeField({80, 0, w - 95, kRowHeight}, "请输入手机号");
  numberField_->setKeyboardType(ui::KeyboardType::NumberPad);
  fieldItemView_->addSubview(numberField_);

  tipLab_ = ZunoPhoneFormKit::makeTipLabel({15, 134, w - 30, 20});
  root->addSubview(tipLab_);
  getValidateCodeBtn_ = ZunoPhoneFormKit::makeWideButton({15, 160, w - 30, 44}, "获取验证码");
  root->addSubview(getValidateCodeBtn_);
  // Centred on the button; setBusy shows it while a request runs.
  indicatorView_ =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
  indicatorView_->setCenter(getValidateCodeBtn_->center());
  root->addSubview(indicatorView_);
  agreementTip_ = ui::Button::make();
  agreementTip_->setFrame({15, 214, w - 30, 20});
  root->addSubview(agreementTip_);

  // Starts just below the screen; showPicker slides it up by its own height.
  pickerView_ = ui::View::make({0, b.size.height, w, kPickerHeight});
  pickerView_->setBackgroundColor(gfx::Color::whiteColor());
  selectPickerView_ = std::make_shared<ui::PickerView>(gfx::Rect{0, 0, w, kPickerHeight});
  pickerView_->addSubview(selectPickerView_);
  // Escape puts the picker away again, as a second tap on the country row does.
  pickerView_->setCancel(
      base::bindWeak(weakSelf(), [](ZunoRegisterViewController& self) { self.hidePicker(); }));
  root->addSubview(pickerView_);
}

void ZunoRegisterViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  auto weak = weakSelf();
  indicatorView_->setHidden(true);

  gfx::Rect p = pickerView_->frame();
  // Places the picker below the loaded view's bottom edge, whatever height the view turned out to
  // have.
  p.origin.y = view()->frame().size.height;
  pickerView_->setFrame(p);

  // Compact layout with 10-point gaps: rows at 10 and 64, the button at 118 (64 + 44 + 10) and the
  // notice at 170 (118 + 44 + 8). The tip stays where it was, because isiPone4_ is passed as the
  // compact flag and failures there go to the HUD.
  if (ZunoPhoneFormKit::isThreePointFiveInch()) {
    isiPone4_ = true;
    ui::View::animate(0.3, 0, ui::AnimationOptions::None,
                      base::bindWeak(weak, [](ZunoRegisterViewController& self) {
                        setTop(*self.countryItemView_, 10);
                        setTop(*self.countryShadowsView_, 10);
                        setTop(*self.countryButton_, 10);
                        double numberTop = 10 + self.countryItemView_->frame().size.height + 10;
                        setTop(*self.fieldItemView_, numberTop);
                        setTop(*self.fieldShadowsView_, numberTop);
                        setTop(*self.getValidateCodeBtn_,
                               self.fieldShadowsView_->frame().maxY() + 10);
                        self.indicatorView_->setCenter(self.getValidateCodeBtn_->center());
                        setTop(*self.agreementTip_, self.getValidateCodeBtn_->frame().maxY() + 8);
                      }));
  }

  // The outlines are drawn from the rows' sizes, which the compact move leaves unchanged.
  countryShadowsView_->setImage(ZNUIImageKit::imageOfTopAndBottomRectWithSize(
      countryItemView_->frame().size, kRowLineGrey, std::nullopt));
  countryArrowShadowsView_->setImage(ZNUIImageKit::imageOfArrowWithSize(
      countryArrowShadowsView_->frame(), kArrowGrey, std::nullopt));
  fieldShadowsView_->setImage(ZNUIImageKit::imageOfTopAndBottomRectWithSize(
      fieldItemView_->frame().size, kRowLineGrey, std::nullopt));

  ZunoPhoneFormKit::setBackgrounds(*getValidateCodeBtn_, ZunoPhoneFormKit::kButtonBlue,
                                   ZunoPhoneFormKit::kDisabledBlue);
  // The button stays off until an edit makes the number acceptable for the chosen dial code.
  getValidateCodeBtn_->setEnabled(false);

  // The default country also keeps holdsInput() false until another country is picked.
  countryID_ = kDefaultCountryID;
  selectPickerView_->setDataSource(weak);
  selectPickerView_->setDelegate(weak);
  numberField_->setDelegate(weak);
  ZunoPhoneFormKit::clearTipOnEdit(tipLab_, {numberField_});

  // Only registration shows the tappable notice, which pushes the agreement screen.
  if (!isReSetPWD_) {
    agreementTip_->setHidden(false);
    gfx::AttributedString notice(kAgreementNotice);
    notice.setFont({0, notice.length()}, gfx::Font::systemFont(12));
    notice.setForegroundColor({0, notice.length()}, kNoticeGrey);
    // Offset 17 with length 4 covers the last four characters of kAgreementNotice.
    notice.setForegroundColor({17, 4}, ZunoPhoneFormKit::kButtonBlue);
    agreementTip_->setAttributedTitle(notice);
  } else {
    agreementTip_->setHidden(true);
  }

  countryButton_->addAction(base::bindWeak(weak, [](ZunoRegisterViewController& self, ui::Control&,
                                                    uint32_t) { self.onClickCountryBtn(); }),
                            ui::ControlEventTouchUpInside);
  getValidateCodeBtn_->addAction(
      base::bindWeak(weak, [](ZunoRegisterViewController& self, ui::Control&,
                              uint32_t) { self.onClickgetValidateCodeBtn(); }),
      ui::ControlEventTouchUpInside);
  agreementTip_->addAction(base::bindWeak(weak, [](ZunoRegisterViewController& self, ui::Control&,
                                                   uint32_t) { self.onClickagreementTip(); }),
                           ui::ControlEventTouchUpInside);

  leftNavButtonWithOutSideRegister();
}

void ZunoRegisterViewController::viewWillAppear(bool animated) {
  if (auto* nav = navigationController())
    nav->setNavigationBarHidden(false, animated);
}

void ZunoRegisterViewController::viewDidAppear(bool animated) {
  (void)animated;
  numberField_->becomeFirstResponder();
}

bool ZunoRegisterViewController::holdsInput() const {
  // A picked country other than the default counts as input, just as typed text does.
  return ui::ViewController::holdsInput() || countryID_ != kDefaultCountryID;
}

void ZunoRegisterViewController::leftNavButtonWithOutSideRegister() {
  // A back arrow tinted white; pressing it dismisses the whole flow, not just this screen.
  auto image = ZunoImageTint::imageWithTintColor(
      gfx::Image::named("login_back", ui::Screen::main().scale()), gfx::Color::whiteColor());
  auto item = ui::BarButtonItem::withImage(
      image, base::bindWeak(weakSelf(), [](ZunoRegisterViewController& self, ui::BarButtonItem&) {
        self.closeSelf();
      }));
  navigationItem().setLeftBarButtonItem(item);
}

void ZunoRegisterViewController::closeSelf() {
  BASE_DCHECK_MAIN_THREAD();
  ZunoPhoneFormKit::dismissFlow(*this);
}

void ZunoRegisterViewController::onClickCountryBtn() {
  BASE_DCHECK_MAIN_THREAD();
  // The keyboard goes first, whether the picker opens or closes.
  numberField_->resignFirstResponder();
  if (isPickerShow_)
    hidePicker();
  else
    showPicker();
}

void ZunoRegisterViewController::showPicker() {
  // isPickerShow_ flips only when the slide finishes, so these guards go by the finished state.
  if (isPickerShow_)
    return;
  auto weak = weakSelf();
  ui::View::animate(0.2,
                    base::bindWeak(weak,
                                   [](ZunoRegisterViewController& self) {
                                     gfx::Rect f = self.pickerView_->frame();
                                     // Brings the picker's bottom edge level with the view's
                                     // bottom edge.
                                     f.origin.y = self.view()->frame().size.height - f.size.height;
                                     self.pickerView_->setFrame(f);
                                   }),
                    base::bindWeak(weak, [](ZunoRegisterViewController& self, bool) {
                      self.isPickerShow_ = true;
                    }));
}

void ZunoRegisterViewController::hidePicker() {
  if (!isPickerShow_)
    return;
  auto weak = weakSelf();
  ui::View::animate(0.2,
                    base::bindWeak(weak,
                                   [](ZunoRegisterViewController& self) {
                                     setTop(*self.pickerView_, self.view()->frame().size.height);
                                   }),
                    base::bindWeak(weak, [](ZunoRegisterViewController& self, bool) {
                      self.isPickerShow_ = false;
                    }));
}

bool ZunoRegisterViewController::textFieldShouldBeginEditing(ui::TextField& field) {
  (void)field;
  // Typing and the picker are not shown together: starting to edit puts the picker away.
  hidePicker();
  return true;
}

bool ZunoRegisterViewController::textFieldShouldReturn(ui::TextField& field) {
  // Return submits only when the button is on, so an unacceptable number is never sent this way.
  if (&field == numberField_.get())
    ZunoPhoneFormKit::submitOnReturn(*getValidateCodeBtn_, [this] { onClickgetValidateCodeBtn(); });
  return true;
}

bool ZunoRegisterViewController::insertNewline() {
  BASE_DCHECK_MAIN_THREAD();
  // Return with no field typing does the same; before the view loads, the button does not exist.
  return isViewLoaded() && ZunoPhoneFormKit::submitOnReturn(
                               *getValidateCodeBtn_, [this] { onClickgetValidateCodeBtn(); });
}

bool ZunoRegisterViewController::shouldChangeCharactersInRange(ui::TextField& field,
                                                               gfx::TextRange range,
                                                               const std::string& replacement) {
  if (&field == numberField_.get()) {
    std::string digits;
    // Checks byte by byte: digits are kept, spaces and hyphens are dropped, and any other byte,
    // including any byte of a non-ASCII character, refuses the whole change. An empty replacement
    // (a deletion) passes through unchanged.
    for (char c : replacement) {
      if (c >= '0' && c <= '9')
        digits += c;
      else if (c != ' ' && c != '-')
        return false;
    }
    // The limit is checked on the text with the separators already dropped.
    if (base::Text::utf16Length(ZunoPhoneFormKit::textAfterChange(field, range, digits)) >
        kMaxNumberDigits)
      return false;
    // A number pasted with its groups' separators goes in without them.
    if (digits != replacement) {
      // The field takes the cleaned text itself, and returning false stops the original
      // replacement. Example: pasting "12-34 56" inserts "123456".
      field.replaceRange(range, digits);
      return false;
    }
  }
  std::string text = ZunoPhoneFormKit::textAfterChange(field, range, replacement);
  // The rule follows the dial-code label: +86 needs exactly 11 UTF-16 units, so ten digits keep
  // the button off and the eleventh turns it on; any other code needs only a non-empty number.
  bool enabled = countryNumLab_->text() == "+86" ? ZunoPhoneFormKit::lengthWithin(text, 11, 11)
                                                 : !text.empty();
  getValidateCodeBtn_->setEnabled(enabled);
  return true;
}

int64_t ZunoRegisterViewController::numberOfComponents(ui::PickerView& picker) {
  (void)picker;
  return 1;
}

int64_t ZunoRegisterViewController::numberOfRows(ui::PickerView& picker, int64_t component) {
  (void)picker;
  (void)component;
  return static_cast<int64_t>(countryTable().size());
}

std::optional<std::string> ZunoRegisterViewController::titleForRow(ui::PickerView& picker,
                                                                   int64_t row,
                                                                   int64_t component) {
  (void)picker;
  (void)component;
  // Rows outside the table have no title.
  if (row < 0 || row >= static_cast<int64_t>(countryTable().size()))
    return std::nullopt;
  return countryTable()[static_cast<size_t>(row)].name;
}

void ZunoRegisterViewController::didSelectRow(ui::PickerView& picker,
                                              int64_t row,
                                              int64_t component) {
  (void)picker;
  (void)component;
  if (row < 0 || row >= static_cast<int64_t>(countryTable().size()))
    return;
  const Country& country = countryTable()[static_cast<size_t>(row)];
  // Example: the row 日本 sets countryID_ to 10 and the labels to 日本 and +81.
  countryID_ = std::stoll(country.code);
  countryNameLab_->setText(country.name);
  countryNumLab_->setText(dialCodes().at(country.name));
}

void ZunoRegisterViewController::setBusy(bool busy) {
  // While busy, the button and the field are both off, so neither a press, nor Return, nor an edit
  // can start a second request or change the number while one is on its way.
  indicatorView_->setHidden(!busy);
  if (busy)
    indicatorView_->startAnimating();
  else
    indicatorView_->stopAnimating();
  getValidateCodeBtn_->setEnabled(!busy);
  numberField_->setEnabled(!busy);
}

void ZunoRegisterViewController::onClickgetValidateCodeBtn() {
  BASE_DCHECK_MAIN_THREAD();
  if (numberField_->text().empty())
    return;
  setBusy(true);
  if (isReSetPWD_) {
    // Like every other passport call, off the main thread: the screen stays responsive while
    // the request waits for its time-out.
    sendCode("");
    return;
  }
  // The number and the country are copied now, on the main thread; the call runs later on the
  // background queue.
  std::string tel = numberField_->text();
  int64_t country = countryID_;
  ZunoPhoneFormKit::run<ZunoRegisterViewController>(
      weakSelf(), [tel, country] { return ZunoApi::checkTelephoneNumber(tel, country); },
      &ZunoRegisterViewController::oncheckTelephoneNumberReturn);
}

void ZunoRegisterViewController::sendCode(const std::string& captcha) {
  std::string tel = numberField_->text();
  int64_t country = countryID_;
  // The flag goes to the API as 1 or 0; `captcha` is empty on the first send and holds the typed
  // text after a -105 demand.
  int64_t reset = isReSetPWD_ ? 1 : 0;
  ZunoPhoneFormKit::run<ZunoRegisterViewController>(
      weakSelf(),
      [tel, country, reset, captcha] { return ZunoApi::sendCaptcha(tel, country, reset, captcha); },
      &ZunoRegisterViewController::onsendCaptchaReturn);
}

void ZunoRegisterViewController::oncheckTelephoneNumberReturn(const ZunoStatus& status) {
  BASE_DCHECK_MAIN_THREAD();
  // A refused number ends the attempt here: the lock comes off and the field takes typing again.
  if (status.errorType != 0) {
    setBusy(false);
    ZunoPhoneFormKit::showFailure(*tipLab_, status.allmsg.value_or(""), isiPone4_);
    numberField_->becomeFirstResponder();
    return;
  }
  if (numberField_->text().empty())
    return;
  // A number accepted for registration goes on to the code request, and the screen stays busy
  // until that request answers.
  sendCode("");
}

void ZunoRegisterViewController::onsendCaptchaReturn(const ZunoStatus& status) {
  BASE_DCHECK_MAIN_THREAD();
  // Every answer ends the busy state, whatever follows it.
  setBusy(false);
  if (status.errorType == 0) {
    // A captcha that led to this success is closed before the next screen is pushed.
    if (captchaView_ && captchaView_->isShow())
      captchaView_->close();
    // The last argument is the reset flag, true only for the reset flavour; the number, the
    // country id and the dial code travel with it.
    std::shared_ptr<ZunoValidateCodeViewController> next =
        isReSetPWD_ ? ZunoValidateCodeViewController::initWithTelNumReSetPWD(
                          numberField_->text(), countryID_, countryNumLab_->text(), true)
                    : ZunoValidateCodeViewController::initWithTelNumBindPhone(
                          numberField_->text(), countryID_, countryNumLab_->text(), false);
    ZunoPhoneFormKit::push(*this, next);
    return;
  }
  if (status.apiCode == -105) {
    // The dialog is kept in captchaView_, and its typed text comes back through
    // didDoneCaptchaInput.
    ZunoPhoneFormKit::answerCaptchaDemand(captchaView_, weakSelf());
    return;
  }
  // An absent message shows as empty text.
  std::string text = status.allmsg.value_or("");
  ZunoPhoneFormKit::showFailure(*tipLab_, text, isiPone4_);
  // The number is typed again where it was typed, unless the captcha waits for its text.
  if (captchaView_ && captchaView_->isShow())
    captchaView_->showWithTitle(text);
  else
    numberField_->becomeFirstResponder();
}

void ZunoRegisterViewController::didDoneCaptchaInput(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  // Resends the code request for the same number and country, now with the typed captcha.
  sendCode(text);
}

void ZunoRegisterViewController::onClickagreementTip() {
  BASE_DCHECK_MAIN_THREAD();
  // Pushed within the flow's stack, so its back button returns here.
  ZunoPhoneFormKit::push(*this, std::make_shared<ZunoAgreementViewController>());
}

void ZunoRegisterViewController::clickCancelAction() {
  BASE_DCHECK_MAIN_THREAD();
  // A cancelled captcha hands the typing back to the number field.
  numberField_->becomeFirstResponder();
}
