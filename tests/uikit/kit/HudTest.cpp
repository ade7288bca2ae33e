#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Keyboard.h"
#include "tests/uikit/kit/KitTestEnvironment.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoCommonMethods.h"

namespace {

std::shared_ptr<ProgressHUD> hud() {
  return ProgressHUD::shared();
}

bool shown() {
  return hud()->alpha() == 1;
}

gfx::Size measured(const std::string& text) {
  gfx::TextLayout layout(text, gfx::Font::boldSystemFont(12));
  layout.setMaxSize({200, 300});
  return layout.size();
}

void postKeyboard(const char* name, double height, double duration) {
  const gfx::Rect screen = ui::Screen::main().bounds();
  base::Value info = base::Value::dictionary();
  info.set(ui::kKeyboardFrameEndUserInfoKey,
           ui::Keyboard::rectValue({0, screen.height() - height, screen.width(), height}));
  info.set(ui::kKeyboardAnimationDurationUserInfoKey, duration);
  base::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

TEST(HudTimedHide, DelayGrowsWithTheTextLength) {
  struct Case {
    std::optional<std::string> text;
    double hidesAfter;
  };
  const std::string twentyFive(25, 'x');
  const Case cases[] = {
      {std::nullopt, 1.0},
      {twentyFive, 2.0},
      {"网络错误", 1.16},  // four UTF-16 units
      {"😀", 1.08},         // one character, two UTF-16 units
  };
  for (const Case& c : cases) {
    KitTestEnvironment env;
    ProgressHUD::showError(c.text);
    env.advance(c.hidesAfter - 0.01);
    EXPECT_TRUE(shown()) << c.hidesAfter;
    ASSERT_NE(hud()->hud(), nullptr);
    // The hide starts when the delay ends and takes the 0.15 s fade.
    env.advance(0.01 + ProgressHUD::kAnimationDuration + 0.01);
    EXPECT_FALSE(shown()) << c.hidesAfter;
    EXPECT_EQ(hud()->hud(), nullptr);
  }
}

TEST(HudBox, IsAWhiteRoundedBoxWithoutAnOutline) {
  KitTestEnvironment env;
  ProgressHUD::show("加载");
  auto box = hud()->hud();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->backgroundColor(), gfx::Color::whiteColor());
  EXPECT_DOUBLE_EQ(box->cornerRadius(), 10);
  EXPECT_TRUE(box->clipsToBounds());
  EXPECT_DOUBLE_EQ(box->borderWidth(), 0);
}

// What is drawn, pixel by pixel: the box is white right up to its top edge, and nothing of the
// toolbar it is made of shows above it, over a background that would show any line.
TEST(HudBox, DrawsNoLineAlongItsTopEdge) {
  KitTestEnvironment env;
  const gfx::Color background = gfx::Color::rgb(40, 173, 228);
  env.window()->setBackgroundColor(background);
  ProgressHUD::show("加载");
  env.advance(ProgressHUD::kAnimationDuration + 0.05);
  const gfx::Rect box = hud()->hud()->frame();
  auto picture = env.window()->snapshotImage();
  ASSERT_TRUE(picture);
  const double scale = picture->scale();
  const int left = static_cast<int>((box.minX() + 12) * scale);
  const int right = static_cast<int>((box.maxX() - 12) * scale);
  // The first whole pixel row of the box, and the last whole one above it.
  const int top = static_cast<int>(std::ceil(box.minY() * scale - 1e-9));
  const int above = static_cast<int>(std::floor(box.minY() * scale + 1e-9)) - 1;
  auto near = [](gfx::Color a, gfx::Color b) {
    return std::abs(a.red() - b.red()) < 0.02 && std::abs(a.green() - b.green()) < 0.02 &&
           std::abs(a.blue() - b.blue()) < 0.02;
  };
  int stray = 0;
  for (int x = left; x < right; ++x) {
    for (int y = top; y < top + static_cast<int>(2 * scale); ++y)
      stray += !near(picture->pixelAt(x, y), gfx::Color::whiteColor());
    stray += !near(picture->pixelAt(x, above), background);
  }
  EXPECT_EQ(stray, 0) << "box top at pixel row " << top;
}

TEST(HudSize, BoxFollowsTheMeasuredText) {
  KitTestEnvironment env;
  ProgressHUD::showError(std::nullopt);
  EXPECT_EQ(hud()->hud()->bounds().size, (gfx::Size{147, 71}));
  EXPECT_TRUE(hud()->label()->isHidden());
  EXPECT_EQ(hud()->label()->frame(), gfx::Rect());

  ProgressHUD::show("好");
  const gfx::Size one = measured("好");
  EXPECT_EQ(hud()->hud()->bounds().size, (gfx::Size{147, one.height + 50}));
  EXPECT_DOUBLE_EQ(hud()->label()->bounds().width(), 147);
  EXPECT_EQ(hud()->label()->center(), (gfx::Point{73.5, 50}));

  const std::string longer = "A long message that wraps onto more than one line in the box";
  ProgressHUD::show(longer);
  const gfx::Size m = measured(longer);
  ASSERT_GT(m.width + 24, 147);
  EXPECT_DOUBLE_EQ(hud()->hud()->bounds().width(), m.width + 24);
  EXPECT_DOUBLE_EQ(hud()->hud()->bounds().height(), m.height + 50);
  EXPECT_DOUBLE_EQ(hud()->label()->bounds().width(), m.width);
  EXPECT_EQ(hud()->spinner()->center(), (gfx::Point{(m.width + 24) / 2, 25}));
  EXPECT_EQ(hud()->image()->center(), (gfx::Point{(m.width + 24) / 2, 25}));
  EXPECT_EQ(hud()->spinner()->bounds().size, (gfx::Size{17, 17}));
}

// The longest texts the rooms and the prepare screen put in the HUD are read whole: wrapped in
// the box, below its mark.
TEST(HudSize, LongTextsAreShownWhole) {
  KitTestEnvironment env;
  for (const char* text :
       {"请在“设置-隐私-麦克风”选项中开启麦克风", "标题可能不符合相关法律法规和政策，请修改"}) {
    SCOPED_TRACE(text);
    ProgressHUD::showError(std::string(text));
    const auto label = hud()->label();
    ASSERT_GT(measured(text).height, measured("好").height) << "a text of more than one line";
    EXPECT_TRUE(label->drawsWholeText());
    const gfx::Rect box = hud()->hud()->bounds();
    EXPECT_GE(label->frame().y(), hud()->image()->frame().maxY());
    EXPECT_LE(label->frame().maxY(), box.maxY());
    EXPECT_LE(label->frame().maxX(), box.maxX());
  }
}

TEST(HudPosition, FollowsTheKeyboard) {
  KitTestEnvironment env({320, 568});
  ProgressHUD::show("载入中");
  EXPECT_EQ(hud()->hud()->center(), (gfx::Point{160, 284}));

  for (const char* name : {ui::kKeyboardWillShowNotification, ui::kKeyboardDidShowNotification}) {
    postKeyboard(ui::kKeyboardWillHideNotification, 216, 0);
    postKeyboard(name, 216, 0.25);
    EXPECT_EQ(hud()->hud()->center(), (gfx::Point{160, 176})) << name;
    env.advance(0.125);
    const double midway = hud()->hud()->presentationCenter().y;
    EXPECT_LT(midway, 284) << name;
    EXPECT_GT(midway, 176) << name;
    env.advance(0.2);
    EXPECT_EQ(hud()->hud()->presentationCenter(), (gfx::Point{160, 176})) << name;
  }
  postKeyboard(ui::kKeyboardWillHideNotification, 216, 0.25);
  env.advance(0.3);
  EXPECT_EQ(hud()->hud()->center(), (gfx::Point{160, 284}));

  // A message made while the keyboard is up starts above it.
  ui::Keyboard::shared().show();
  env.advance(1);
  ProgressHUD::dismissWithoutAnimation();
  ProgressHUD::show("再来");
  EXPECT_EQ(hud()->hud()->center(), (gfx::Point{160, 176}));
  ui::Keyboard::shared().hide();
  env.advance(1);
}

TEST(HudStates, PopInReplaceClearAndHide) {
  KitTestEnvironment env;
  ProgressHUD::show("加载");
  auto box = hud()->hud();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->superview(), env.window());
  EXPECT_TRUE(shown());
  // Pop-in: from 1.4 times its size, transparent, to its size over 0.15 s.
  EXPECT_NEAR(box->presentationTransform().a, 1.4, 1e-9);
  EXPECT_NEAR(box->presentationAlpha(), 0, 1e-9);
  EXPECT_TRUE(hud()->spinner()->isAnimating());
  env.advance(ProgressHUD::kAnimationDuration);
  EXPECT_TRUE(box->presentationTransform().isIdentity());
  EXPECT_DOUBLE_EQ(box->presentationAlpha(), 1);

  // Replaced in place: same box, spinner stops, image shows, no second pop-in.
  ProgressHUD::showSuccess("成功");
  EXPECT_EQ(hud()->hud(), box);
  EXPECT_FALSE(hud()->spinner()->isAnimating());
  EXPECT_TRUE(hud()->spinner()->isHidden());
  EXPECT_FALSE(hud()->image()->isHidden());
  EXPECT_NE(hud()->image()->image(), nullptr);
  EXPECT_DOUBLE_EQ(box->presentationAlpha(), 1);
  EXPECT_FALSE(box->isAnimating());
  // The success's timed hide (1.08 s) removes it.
  env.advance(1.08 + ProgressHUD::kAnimationDuration + 0.01);
  EXPECT_FALSE(shown());
  EXPECT_EQ(box->superview(), nullptr);

  // Cleared: views gone but still "shown"; the next message appears at once.
  ProgressHUD::show("A");
  env.advance(0.2);
  ProgressHUD::dismissWithoutAnimation();
  EXPECT_EQ(hud()->hud(), nullptr);
  EXPECT_TRUE(shown());
  ProgressHUD::show("B");
  ASSERT_TRUE(hud()->hud());
  EXPECT_FALSE(hud()->hud()->isAnimating());
  EXPECT_DOUBLE_EQ(hud()->hud()->presentationAlpha(), 1);
  // ...and dismiss animates it out and ends hidden.
  ProgressHUD::dismiss();
  env.advance(0.05);
  EXPECT_LT(hud()->hud()->presentationAlpha(), 1);
  env.advance(0.2);
  EXPECT_FALSE(shown());
  EXPECT_EQ(hud()->hud(), nullptr);

  // Dismissing while hidden does nothing.
  ProgressHUD::dismiss();
  env.advance(0.5);
  EXPECT_FALSE(shown());
}

// A site's message may quote a push address: every kind of message shows it masked, the
// words around it as they came.
TEST(HudText, AnAddressInAMessageIsShownMasked) {
  const std::string said =
      "推流失败 rtmp://u:hunter3pw@127.0.0.1:1/live/SECRETKEY123?tok=t，请重试";
  const std::string shownText = "推流失败 rtmp://****@127.0.0.1:1/live/****，请重试";
  const std::vector<void (*)(std::optional<std::string>)> kinds = {
      &ProgressHUD::show, &ProgressHUD::showSuccess, &ProgressHUD::showError};
  for (auto show : kinds) {
    KitTestEnvironment env;
    show(said);
    ASSERT_TRUE(hud()->label());
    EXPECT_EQ(hud()->label()->text(), shownText);
    ProgressHUD::dismissWithoutAnimation();
  }
}

TEST(HudStates, EarlierTimedHideAlsoHidesALaterMessage) {
  KitTestEnvironment env;
  ProgressHUD::showError("第一");  // hides at 1.08 s
  env.advance(0.5);
  ProgressHUD::show("第二条消息还在进行");  // no hide of its own
  env.advance(0.6);
  env.advance(ProgressHUD::kAnimationDuration + 0.01);
  EXPECT_FALSE(shown());
}

TEST(HudInteraction, DimmingViewOnlyAtAttachment) {
  KitTestEnvironment env;
  ProgressHUD::show("可以点", true);
  auto box = hud()->hud();
  EXPECT_EQ(hud()->background(), nullptr);
  // Already on screen: the flag waits for the next attachment.
  ProgressHUD::show("不能点", false);
  EXPECT_EQ(hud()->hud(), box);
  EXPECT_EQ(hud()->background(), nullptr);
  EXPECT_EQ(box->superview(), env.window());
  ProgressHUD::dismiss();
  env.advance(0.3);

  ProgressHUD::showError("不能点", false);
  auto dim = hud()->background();
  ASSERT_TRUE(dim);
  EXPECT_EQ(dim->superview(), env.window());
  EXPECT_EQ(hud()->hud()->superview(), dim);
  EXPECT_EQ(dim->frame(), env.window()->frame());
  EXPECT_EQ(dim->backgroundColor(), gfx::Color::blackColor().withAlpha(0.2));
  env.advance(2);
  EXPECT_EQ(dim->superview(), nullptr);
  EXPECT_EQ(hud()->background(), nullptr);
}

TEST(HudWindow, MadeBeforeAnyWindowStillShowsLater) {
  KitTestEnvironment env({375, 667}, false);
  auto instance = ProgressHUD::shared();
  EXPECT_EQ(instance->hudWindow(), nullptr);
  auto window = env.makeKeyWindow();
  ProgressHUD::show("窗口来了");
  EXPECT_EQ(instance->hudWindow(), window);
  EXPECT_EQ(instance->hud()->superview(), window);
}

TEST(HudWindow, NoWindowAtAllFailsQuietly) {
  KitTestEnvironment env({375, 667}, false);
  ProgressHUD::showError("没人看");
  EXPECT_EQ(hud()->hud()->superview(), nullptr);
  env.advance(2);
  EXPECT_FALSE(shown());
}

TEST(NetworkCheck, ShowsTheErrorEveryTimeItAnswersNo) {
  KitTestEnvironment env;
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(true);
  EXPECT_TRUE(ZunoCommonMethods::checkHasReachableNetwork());
  EXPECT_FALSE(shown());

  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(false);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(ZunoCommonMethods::checkHasReachableNetwork());
    ASSERT_TRUE(shown());
    EXPECT_EQ(hud()->label()->text(), "无网络连接");
    EXPECT_FALSE(hud()->image()->isHidden());
    env.advance(2);
    EXPECT_FALSE(shown());
  }
}

TEST(NetworkCheck, BackgroundCallerGetsTheHudOnTheMainThread) {
  KitTestEnvironment env;
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(false);
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = ZunoCommonMethods::checkHasReachableNetwork() ? 1 : 0; });
  worker.join();
  EXPECT_EQ(answer.load(), 0);
  // Nothing was touched from the worker; the main queue shows it.
  EXPECT_FALSE(shown());
  ASSERT_TRUE(base::RunLoop::main().runUntil([] { return shown(); }, 5));
  EXPECT_EQ(hud()->label()->text(), "无网络连接");
}

}  // namespace
