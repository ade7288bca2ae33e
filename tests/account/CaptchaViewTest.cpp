/*
 * Tests the captcha dialog against the simulated site. Showing it attaches it to the key window
 * and loads one picture, and closing it detaches it and empties the field. An empty submit is
 * refused, a typed text goes to the delegate, and cancel tells the delegate and closes. A later
 * picture load wins over a slower earlier one. The rendering matches reference pictures, also when
 * the dialog opens over the progress HUD. Each test gets a new key window with a bare root
 * controller and a dialog whose delegate records what it is told.
 */
#include <gtest/gtest.h>

#include "account/ZunoCaptchaView.h"
#include "app/ZunoWindow.h"
#include "platform/gfx/ImageCompare.h"
#include "tests/app/ZunoShellTestSite.h"
#include "tests/support/ReferencePicture.h"
#include "uikit/ProgressHUD.h"

namespace {

// Records each submitted text in order and counts cancels; the third-party refresh call is
// ignored.
class RecordingOwner : public ZunoCaptchaViewDelegate {
 public:
  void didDoneCaptchaInput(const std::string& text) override { submitted.push_back(text); }
  void refreshWith3rd() override {}
  void clickCancelAction() override { ++cancels; }
  std::vector<std::string> submitted;
  int cancels = 0;
};

class CaptchaViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test at once when the simulated site failed to start, printing the site's error.
    ASSERT_TRUE(site_.started()) << site_.error();
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
    window_->setRootViewController(std::make_shared<ui::ViewController>());
    // The window is key and visible before any show, which the first test expects the dialog to
    // attach to.
    window_->makeKeyAndVisible();
    captcha_ = std::make_shared<ZunoCaptchaView>(ui::Screen::main().bounds());
    captcha_->setDelegate(owner_);
  }
  // Closes the dialog even when a test stopped midway; the first test shows that closing an
  // already closed dialog changes nothing.
  void TearDown() override { captcha_->close(); }

  bool loaded() const { return !captcha_->isLoading(); }

  ZunoShellTestSite site_;
  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<ZunoCaptchaView> captcha_;
  std::shared_ptr<RecordingOwner> owner_ = std::make_shared<RecordingOwner>();
};

TEST_F(CaptchaViewTest, ShowAttachesToTheWindowOnceAndCloseEmptiesTheField) {
  captcha_->show();
  EXPECT_EQ(captcha_->superview().get(), window_.get());
  EXPECT_TRUE(captcha_->isShow());
  EXPECT_EQ(captcha_->loadCount(), 1u);
  // loadCount staying at 1 shows that a second show neither reattaches nor fetches another
  // picture.
  captcha_->show();  // nothing changes, nothing reloads
  EXPECT_EQ(captcha_->loadCount(), 1u);
  // The card's centre x is 62.5 + 250 / 2 = 187.5.
  EXPECT_EQ(captcha_->cardView()->frame(), gfx::Rect(62.5, 96, 250, 210));

  captcha_->captchaField()->setText("ab");
  captcha_->close();
  EXPECT_FALSE(captcha_->isShow());
  EXPECT_FALSE(captcha_->superview());
  EXPECT_EQ(captcha_->captchaField()->text(), "");
  captcha_->close();  // a closed dialog stays closed
  // Reopening resets the tip to the default prompt in black, whatever the last close left.
  captcha_->show();
  EXPECT_EQ(captcha_->tipLab()->text(), "输入验证码");
  EXPECT_EQ(captcha_->tipLab()->textColor(), gfx::Color::blackColor());
}

TEST_F(CaptchaViewTest, EmptySubmitIsRefusedThenATextIsHandedOver) {
  captcha_->show();
  captcha_->onClickDone();
  EXPECT_EQ(captcha_->tipLab()->text(), "验证码不能为空");
  EXPECT_EQ(captcha_->tipLab()->textColor(), ZunoCaptchaView::kErrorRed);
  EXPECT_TRUE(captcha_->doneBtn()->isEnabled());
  // The tip shakes, as ZunoSnake does to a view; the button stays enabled so the anchor can type
  // and retry.
  EXPECT_TRUE(captcha_->tipLab()->isAnimating());  // the shake
  EXPECT_TRUE(owner_->submitted.empty());

  captcha_->captchaField()->setText("k7m2");
  // Calls the field delegate directly, as Return would.
  captcha_->textFieldShouldReturn(*captcha_->captchaField());  // the return key submits
  EXPECT_EQ(owner_->submitted, std::vector<std::string>{"k7m2"});
  EXPECT_EQ(captcha_->tipLab()->text(), "提交中...");
  EXPECT_EQ(captcha_->tipLab()->textColor(), ZunoCaptchaView::kErrorRed);
  // The button is off while the text is being submitted.
  EXPECT_FALSE(captcha_->doneBtn()->isEnabled());

  // showWithTitle only changes the tip, turning it blue; refresh is what enables the button again.
  captcha_->showWithTitle("验证码错误");  // the tip only; the button stays off
  EXPECT_EQ(captcha_->tipLab()->textColor(), ZunoCaptchaView::kBlue);
  EXPECT_FALSE(captcha_->doneBtn()->isEnabled());
  captcha_->refresh();
  EXPECT_TRUE(captcha_->doneBtn()->isEnabled());
}

TEST_F(CaptchaViewTest, CancelTellsTheOwnerAndCloses) {
  captcha_->show();
  captcha_->onClickClose();
  EXPECT_EQ(owner_->cancels, 1);
  EXPECT_FALSE(captcha_->isShow());
}

// The first picture is delayed 0.8 s, and refresh asks for another before it arrives. The test
// then waits until both requests were made and loading ended.
TEST_F(CaptchaViewTest, ANewLoadWinsOverASlowerEarlierOne) {
  // The first picture comes late; "换一张" asks again before it lands.
  site_.http().script(
      "GET", "/account/captcha",
      sitesim::Reply::bytes(sitesim::CaptchaSite::drawPng("old1"), "image/png").delayed(0.8));
  captcha_->show();
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return site_.http().requestsTo("/account/captcha").size() == 1; }));
  captcha_->refresh();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return loaded() && site_.http().requestsTo("/account/captcha").size() == 2;
  })) << "loading "
      << captcha_->isLoading() << " requests "
      << site_.http().requestsTo("/account/captcha").size();
  // Give the stale reply every chance to land.
  base::RunLoop::main().runUntil([] { return false; }, 1.2);
  auto requests = site_.http().requestsTo("/account/captcha");
  std::optional<std::string> cookie;
  // Takes the first cookie any captcha request carried.
  for (const auto& r : requests)
    if (!cookie)
      cookie = r.cookie(sitesim::CaptchaSite::kCookieName);
  // The expected text is the site's answer for that cookie. Without a cookie it is the last answer
  // the site drew.
  auto expectedText = cookie ? sitesim::CaptchaSite::textForCookie(*cookie) : std::nullopt;
  ASSERT_TRUE(expectedText || site_.state().captchaAnswer.size());
  std::string text = expectedText ? *expectedText : site_.state().captchaAnswer;
  auto png = sitesim::CaptchaSite::drawPng(text);
  // drawPng returns its bytes in a string; they are reinterpreted as bytes for decoding.
  auto expected = gfx::Image::decode(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
  auto shown = captcha_->captchaImgView()->image();
  ASSERT_TRUE(shown && expected);
  // A pixel mismatch means the 0.8 s reply overwrote the newer picture.
  EXPECT_TRUE(gfx::ImageCompare::compare(*shown, *expected)) << "the stale picture replaced it";
}

TEST_F(CaptchaViewTest, DialogMatchesItsReferencePicture) {
  // A fixed picture text keeps the rendering the same on every run.
  site_.http().script("GET", "/account/captcha",
                      sitesim::Reply::bytes(sitesim::CaptchaSite::drawPng("k7m2"), "image/png"));
  captcha_->show();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return loaded(); }));
  EXPECT_TRUE(matchesReference(*window_, "tests/account/reference/captcha.png"));
}

// A spinner up when the dialog opens (the login's "登录中") lies under the dialog, whose card
// hides it: the picture, "换一张" and the field stay clear, without a line across them.
TEST_F(CaptchaViewTest, ADialogShownOverAHudLiesAboveItAndMatchesItsPicture) {
  site_.http().script("GET", "/account/captcha",
                      sitesim::Reply::bytes(sitesim::CaptchaSite::drawPng("k7m2"), "image/png"));
  ProgressHUD::show("登录中");
  auto box = ProgressHUD::shared()->hud();
  ASSERT_TRUE(box);
  // The HUD's box must already sit in the window for the ordering checks below.
  ASSERT_EQ(box->superview().get(), window_.get());
  captcha_->show();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return loaded(); }));
  auto order = window_->subviews();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.back(), captcha_) << "the dialog is the topmost view";
  // A screen added afterwards goes under both, the dialog still on top.
  auto later = std::make_shared<ui::View>(ui::Screen::main().bounds());
  window_->addSubview(later);
  order = window_->subviews();
  EXPECT_EQ(order.back(), captcha_);
  EXPECT_EQ(order[order.size() - 2], box);
  later->removeFromSuperview();
  EXPECT_TRUE(
      testsupport::settlesToReference(*window_, "tests/account/reference/captcha_over_hud.png"));
  // Removes the shared HUD at once so it does not carry over into the next test.
  ProgressHUD::dismissWithoutAnimation();
}

}  // namespace
