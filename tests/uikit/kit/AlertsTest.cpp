/*
 * Checks the live room's image alert, text alert and toast cards: their sizes on several screens
 * and orientations, which block each button calls and when, and how Return and Escape act on them.
 * Each test builds a `KitTestEnvironment` with a window and a clock that only moves on `advance`,
 * so animation timings can be checked to a few hundredths of a second. `drain` lets any remaining
 * animations finish before removal is checked. Orientation is set on `ui::Screen::main()` and put
 * back to portrait at the end of each pass.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/ZunoPrepareDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "tests/uikit/kit/KitTestEnvironment.h"
#include "uikit/ZunoAlertView.h"
#include "uikit/ZunoImageAlertView.h"
#include "uikit/ZunoStringExtension.h"
#include "uikit/ZunoTextToast.h"
#include "uikit/ZunoToastView.h"

namespace {

// Sends the touch-up-inside event that the cards' buttons and the log-out box act on.
void tap(const std::shared_ptr<ui::Button>& button) {
  button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
}

// ---- Image alert

struct ImageAlertCase {
  // Screen size, whether to rotate to landscape, alert type, and the expected card size, bottom
  // bar height and picture height.
  gfx::Size screen;
  bool landscape;
  int64_t type;
  gfx::Size card;
  double bar;
  double image;
};

TEST(ImageAlert, SizesInPortraitAndLandscape) {
  // In portrait, the card is the screen width minus 60 and the picture is the card width minus 80.
  // The heights add up as 61 bar + 12 + 35 label + 12 + picture + 25: for example,
  // 61+12+35+12+180+25 = 325. In landscape on 568 points, the card width is 568 × 0.6 = 340.8 and
  // 45+12+35+12+151+25 = 280.
  const ImageAlertCase cases[] = {
      {{320, 568}, false, ZunoImageAlertView::kLogoutType, {260, 325}, 61, 180},
      {{375, 667}, false, ZunoImageAlertView::kLogoutType, {315, 380}, 61, 235},
      {{320, 568}, true, ZunoImageAlertView::kLogoutType, {340.8, 280}, 45, 151},
  };
  for (const auto& c : cases) {
    KitTestEnvironment env(c.screen);
    if (c.landscape)
      ui::Screen::main().setOrientation(ui::InterfaceOrientation::LandscapeRight);
    auto alert = ZunoImageAlertView::make({"断开直播", "继续直播"}, "", "live_stop_tip", c.type);
    ASSERT_TRUE(alert);
    EXPECT_DOUBLE_EQ(alert->bottomViewHeight(), c.bar);
    EXPECT_NEAR(alert->alertImageHeight(), c.image, 1e-9);
    EXPECT_NEAR(alert->contentViewSize().width, c.card.width, 1e-9);
    EXPECT_NEAR(alert->contentViewSize().height, c.card.height, 1e-9);
    EXPECT_NEAR(alert->contentView()->bounds().width(), c.card.width, 1e-9);
    // The log-out type's label has a fixed height of 35 because it holds the checkbox rather than
    // a message.
    EXPECT_DOUBLE_EQ(alert->tipsLbl()->bounds().height(), 35);
    EXPECT_DOUBLE_EQ(alert->bottomView()->frame().height(), c.bar);
    // The image sits 12 pt above the label, which sits 12 pt above the bar.
    const gfx::Rect label = alert->tipsLbl()->frame();
    const gfx::Rect image = alert->tipsImageView()->frame();
    // For the first case, the label ends at 325 − 61 − 12 = 252. It starts 35 higher at 217, so
    // the picture must end at 205.
    EXPECT_NEAR(label.maxY(), c.card.height - c.bar - 12, 1e-9);
    EXPECT_NEAR(image.maxY(), label.y() - 12, 1e-9);
    EXPECT_NEAR(image.width(), c.image, 1e-9);
    ui::Screen::main().setOrientation(ui::InterfaceOrientation::Portrait);
  }
}

TEST(ImageAlert, MessageHeightSizesThePortraitCard) {
  KitTestEnvironment env({320, 568});
  const std::string message = "网络不给力，直播可能会卡顿，确定要继续直播吗？换个网络试试看吧";
  // Type 7 is not the log-out type, so the label shows the message, its measured height replaces
  // the fixed 35, and no checkbox is made.
  auto alert = ZunoImageAlertView::make({"好的"}, message, "", 7);
  const double h =
      ZunoStringExtension::sizeWithFont(message, gfx::Font::systemFont(16), 230.0).height;
  EXPECT_GT(h, 20);
  EXPECT_DOUBLE_EQ(alert->tipMessageHeight(), h);
  // The same stack as the log-out card, with the measured message height in place of the label's
  // 35 points.
  EXPECT_DOUBLE_EQ(alert->contentViewSize().height, 61 + 12 + h + 12 + 180 + 25);
  // A name that names no image leaves the image area empty, laid out all the same.
  EXPECT_EQ(alert->tipsImageView()->image(), nullptr);
  EXPECT_EQ(alert->logoutBtn(), nullptr);
  EXPECT_EQ(alert->tag(), 7);
}

TEST(ImageAlert, ButtonPaths) {
  // The titles, the number of buttons expected, which one to tap, and how many times the option
  // and cancel blocks should have run.
  struct Case {
    std::vector<std::string> titles;
    size_t buttons;
    int tapIndex;
    int option, cancel;
  };
  // A single button counts as cancel. With two buttons, the first calls the option block and the
  // second calls cancel. A third title is dropped, leaving two buttons.
  const Case cases[] = {
      {{"知道了"}, 1, 0, 0, 1},
      {{"断开", "继续"}, 2, 0, 1, 0},
      {{"断开", "继续"}, 2, 1, 0, 1},
      {{"断开", "继续", "第三个"}, 2, 1, 0, 1},
  };
  for (const auto& c : cases) {
    KitTestEnvironment env({320, 568});
    auto alert = ZunoImageAlertView::make(c.titles, "提示", "", 42);
    int option = 0, cancel = 0;
    int64_t seen = 0;
    bool onScreenDuringBlock = false;
    // The block may show the next alert of the type at once (a push that fails again, however
    // fast): the one whose button was pressed no longer stands for it.
    bool standsForTypeDuringBlock = true;
    // Records, at the moment the block runs, whether the alert is still attached and whether it
    // still counts as the one shown for type 42.
    auto block = [&](int& count, int64_t type) {
      ++count;
      seen = type;
      onScreenDuringBlock = alert->superview() != nullptr;
      standsForTypeDuringBlock = ZunoImageAlertView::isShownIn(*env.window(), 42);
    };
    alert->setAlertOptionBlock([&](int64_t type) { block(option, type); });
    alert->setAlertCancelBlock([&](int64_t type) { block(cancel, type); });
    EXPECT_FALSE(ZunoImageAlertView::isShownIn(*env.window(), 42));
    alert->showInView();
    EXPECT_EQ(alert->superview(), env.window());
    EXPECT_TRUE(ZunoImageAlertView::isShownIn(*env.window(), 42));
    EXPECT_FALSE(alert->isLeaving());
    // Half a second is long enough for the show animation to reach an identity transform and a
    // fully opaque backdrop.
    env.advance(0.5);
    EXPECT_TRUE(alert->contentView()->presentationTransform().isIdentity());
    EXPECT_DOUBLE_EQ(alert->backView()->presentationAlpha(), 1);
    auto buttons = alert->buttons();
    ASSERT_EQ(buttons.size(), c.buttons);
    // A lone button fills the whole bottom bar; two buttons sit edge to edge with no gap.
    if (c.buttons == 1)
      EXPECT_EQ(buttons[0]->frame(), alert->bottomView()->bounds());
    else
      EXPECT_DOUBLE_EQ(buttons[0]->frame().maxX(), buttons[1]->frame().x());
    // Unlike the text alert, the image alert runs its block during the tap itself: the counts are
    // checked with no time advanced.
    tap(buttons[static_cast<size_t>(c.tapIndex)]);
    EXPECT_EQ(option, c.option);
    EXPECT_EQ(cancel, c.cancel);
    EXPECT_EQ(seen, 42);
    EXPECT_TRUE(onScreenDuringBlock);
    // The alert stops standing for its type before the block runs, so a block that shows another
    // alert of the same type is not treated as a duplicate.
    EXPECT_FALSE(standsForTypeDuringBlock);
    EXPECT_TRUE(alert->isLeaving());
    // The alert leaves its superview after a fade of about 0.3 seconds.
    env.advance(0.31);
    EXPECT_EQ(alert->superview(), nullptr);
  }
}

TEST(ImageAlert, NoBlocksOnlyDismissesAndEmptyTitlesAreRefused) {
  KitTestEnvironment env;
  // With no titles there is no button to close the card, so `make` returns null instead of
  // building one.
  EXPECT_EQ(ZunoImageAlertView::make({}, "无按钮", "", 1), nullptr);
  auto alert = ZunoImageAlertView::make({"好"}, "", "", 1);
  alert->showInView();
  env.advance(0.5);
  tap(alert->buttons()[0]);
  env.advance(0.31);
  EXPECT_EQ(alert->superview(), nullptr);
}

TEST(ImageAlert, LogoutCheckboxPersistsEveryTap) {
  KitTestEnvironment env({320, 568});
  // The shared config is set beforehand, so the checkbox has to take its first state from the
  // store.
  ZunoLiveConfig::sharedConfig().setIsLogoutSelected(true);
  auto alert = ZunoImageAlertView::make({"断开直播", "继续直播"}, "", "live_stop_tip",
                                        ZunoImageAlertView::kLogoutType);
  auto box = alert->logoutBtn();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isSelected());
  EXPECT_EQ(box->superview(), alert->tipsLbl());
  EXPECT_EQ(box->frame(), alert->tipsLbl()->bounds());
  EXPECT_EQ(box->title(), ZunoImageAlertView::kLogoutTitle);
  EXPECT_NE(box->image(ui::ControlStateNormal), nullptr);
  EXPECT_NE(box->image(ui::ControlStateSelected), nullptr);
  EXPECT_EQ(alert->tipsLbl()->text(), "");
  EXPECT_EQ(alert->tag(), ZunoImageAlertView::kLogoutType);

  // Each tap flips the box and writes the store at once. Three taps starting from true leave it
  // false.
  tap(box);
  EXPECT_FALSE(box->isSelected());
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().isLogoutSelected());
  tap(box);
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().isLogoutSelected());
  tap(box);
  // The store has it at once, whatever happens to the alert next.
  alert->dismiss();
  env.advance(0.5);
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().isLogoutSelected());

  // The next alert of that type starts from the store.
  auto next = ZunoImageAlertView::make({"断开直播"}, "", "", ZunoImageAlertView::kLogoutType);
  EXPECT_FALSE(next->logoutBtn()->isSelected());
}

// Every tip the rooms and the prepare screen show, with the longest texts they show, is read
// whole on the phone screens: the card grows to its message in portrait, and in landscape the
// picture gives the message the room it needs.
TEST(ImageAlert, EveryTipShowsItsWholeMessage) {
  // The tip texts the rooms and the prepare screen use, including a reason string long enough to
  // stretch the cut-off tip.
  const std::string messages[] = {
      ZunoPrepareDefaults::liveCutDownTip(),
      ZunoPrepareDefaults::liveCutDownTipWithReason("直播内容违反社区规定且多次警告无效"),
      ZunoPrepareDefaults::liveLockTip(),
      ZunoPrepareDefaults::needRealnameAuthenticationTip(),
      ZunoPrepareDefaults::needOpenLiveRoomTip(),
      ZunoPrepareDefaults::needBindPhoneNumberTip(),
      ZunoPrepareDefaults::liveNetworkViaWWAN(),
      "断网惹QAQ连上网再开播吧~",
  };
  struct Screen {
    gfx::Size size;
    bool landscape;
  };
  // Three phone sizes, each in portrait and in landscape.
  const Screen screens[] = {{{320, 568}, false}, {{375, 667}, false}, {{414, 736}, false},
                            {{320, 568}, true},  {{375, 667}, true},  {{414, 736}, true}};
  for (const auto& screen : screens) {
    KitTestEnvironment env(screen.size);
    if (screen.landscape)
      ui::Screen::main().setOrientation(ui::InterfaceOrientation::LandscapeRight);
    for (const auto& message : messages) {
      SCOPED_TRACE(std::to_string(screen.size.width) + (screen.landscape ? " landscape " : " ") +
                   message);
      auto alert =
          ZunoImageAlertView::make({"关闭直播", "继续直播"}, message, "live_cutOff_tip", 5);
      const auto label = alert->tipsLbl();
      EXPECT_EQ(label->text(), message);
      EXPECT_TRUE(label->drawsWholeText());
      // The picture, the message and the bar one below the other inside the card.
      const gfx::Rect image = alert->tipsImageView()->frame();
      EXPECT_GE(image.y(), 0);
      // In landscape the picture shrinks to make room for the message, but this check keeps it
      // above 60 points.
      EXPECT_GT(image.height(), 60) << "the picture still says what the tip is about";
      EXPECT_LE(image.maxY(), label->frame().y());
      EXPECT_LE(label->frame().maxY(), alert->bottomView()->frame().y());
      // The stacked card must still fit within the screen's height.
      EXPECT_LE(alert->contentViewSize().height, ui::Screen::main().bounds().height());
    }
    // The stop alert's log-out box.
    auto stop = ZunoImageAlertView::make({"断开直播", "继续直播"}, "", "live_stop_tip",
                                         ZunoImageAlertView::kLogoutType);
    // The box's title label only gets its final bounds after layout, so layout is forced before
    // the width is read.
    stop->layoutIfNeeded();
    const auto box = stop->logoutBtn()->titleLabel();
    EXPECT_GT(box->bounds().width(), 100);
    EXPECT_TRUE(box->drawsWholeText());
    ui::Screen::main().setOrientation(ui::InterfaceOrientation::Portrait);
  }
}

// The prepare screen's probation toast, its two lines whole on the narrowest phone.
TEST(TextToast, TheProbationToastIsReadWhole) {
  KitTestEnvironment env({320, 568});
  auto toast =
      ZunoTextToast::show(*env.window(), "您的试用期还有365天到期\n实名认证后可永久直播", 4.0);
  EXPECT_TRUE(toast->label()->drawsWholeText());
  EXPECT_GT(toast->label()->bounds().height(), 2 * 16);
  // The toast's bezel must end within the 320-point width of the screen.
  EXPECT_LE(toast->bezel()->frame().maxX(), 320);
}

// Even on a 100 × 120 screen that cannot fit the texts, every derived width and height stays at
// zero or above.
TEST(ImageAlert, TinyScreenGivesNoNegativeSizes) {
  for (bool landscape : {false, true}) {
    KitTestEnvironment env({100, 120});
    if (landscape)
      ui::Screen::main().setOrientation(ui::InterfaceOrientation::LandscapeRight);
    auto alert = ZunoImageAlertView::make({"好"}, "一段放不下的提示文字", "", 3);
    EXPECT_GE(alert->alertImageHeight(), 0);
    EXPECT_GE(alert->tipMessageHeight(), 0);
    EXPECT_GE(alert->contentViewSize().width, 0);
    EXPECT_GE(alert->contentViewSize().height, 0);
    EXPECT_GE(alert->tipsLbl()->bounds().width(), 0);
    EXPECT_GE(alert->tipsImageView()->bounds().width(), 0);
    auto toast = ZunoToastView::makeWithText("很长很长的提示");
    EXPECT_GE(toast->contentView()->bounds().width(), 0);
    EXPECT_GE(toast->textViewSize().width, 0);
    ui::Screen::main().setOrientation(ui::InterfaceOrientation::Portrait);
  }
}

// ---- Text alert

TEST(TextAlert, CardWidthFollowsTheScreen) {
  struct Case {
    gfx::Size screen;
    bool landscape;
    double width;
  };
  // The width stays at 270 on the smaller phones and in both landscape cases. The larger portrait
  // screens get 72% of their width: 414 × 0.72 = 298.08 and 768 × 0.72 = 552.96.
  const Case cases[] = {
      {{320, 568}, false, 270},    {{375, 667}, false, 270},     {{320, 568}, true, 270},
      {{414, 736}, false, 298.08}, {{768, 1024}, false, 552.96}, {{375, 667}, true, 270},
  };
  for (const auto& c : cases) {
    KitTestEnvironment env(c.screen);
    if (c.landscape)
      ui::Screen::main().setOrientation(ui::InterfaceOrientation::LandscapeRight);
    auto alert = ZunoAlertView::make({"确定"}, "群号123456已复制到剪贴板", 1);
    ASSERT_TRUE(alert);
    EXPECT_NEAR(alert->contentWidth(), c.width, 1e-9);
    // The message is measured with an 18-point system font, 26 points narrower than the card. The
    // card's height is that message height plus 113.
    const double message =
        ZunoStringExtension::sizeWithFont(alert->message(), gfx::Font::systemFont(18), c.width - 26)
            .height;
    EXPECT_DOUBLE_EQ(alert->contentMessageHeight(), message);
    EXPECT_DOUBLE_EQ(alert->contentHeight(), message + 113);
    EXPECT_NEAR(alert->contentView()->bounds().width(), c.width, 1e-9);
    // The card is centred within the alert, and the alert covers the window.
    EXPECT_EQ(alert->contentView()->center(), alert->bounds().center());
    ui::Screen::main().setOrientation(ui::InterfaceOrientation::Portrait);
  }
}

TEST(TextAlert, BuiltInvisibleAndBlocksRunAfterTheFade) {
  KitTestEnvironment env;
  // `make` attaches the alert to the window straight away, with a transparent backdrop and the
  // card scaled to 0.0001, so `showInView` only has to animate it.
  auto alert = ZunoAlertView::make({"确定"}, "提示", 9);
  // Attached at once, invisible, covering the window.
  EXPECT_EQ(alert->superview(), env.window());
  EXPECT_EQ(alert->frame(), env.window()->bounds());
  EXPECT_DOUBLE_EQ(alert->backView()->alpha(), 0);
  EXPECT_NEAR(alert->contentView()->transform().a, 0.0001, 1e-12);

  int option = 0, cancel = 0;
  double cancelAt = -1;
  bool inWindow = false;
  double cardScale = 1;
  alert->setAlertOptionBlock([&](int64_t) { ++option; });
  // Captures the time, whether the alert is still attached, and the card's scale at the moment the
  // block runs. These show that the block comes at the end of the fade, not at the tap.
  alert->setAlertCancelBlock([&](int64_t type) {
    ++cancel;
    EXPECT_EQ(type, 9);
    cancelAt = base::Clock::current().monotonic();
    inWindow = alert->superview() != nullptr;
    cardScale = alert->contentView()->presentationTransform().a;
  });
  alert->showInView();
  env.advance(0.4);
  EXPECT_TRUE(alert->contentView()->presentationTransform().isIdentity());
  EXPECT_DOUBLE_EQ(alert->backView()->presentationAlpha(), 1);

  auto buttons = alert->buttons();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->frame(), alert->bottomView()->bounds());
  const double start = base::Clock::current().monotonic();
  // No block runs for 0.29 seconds after the tap. By 0.31 the cancel block has run once, about 0.3
  // seconds after the tap. The alert is still in the window with the card shrunk back to 0.0001,
  // and it is removed only once `drain` lets everything finish.
  tap(buttons[0]);
  EXPECT_EQ(cancel, 0);
  env.advance(0.29);
  EXPECT_EQ(cancel, 0);
  env.advance(0.02);
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(option, 0);
  EXPECT_NEAR(cancelAt - start, 0.3, 0.02);
  EXPECT_TRUE(inWindow);
  EXPECT_NEAR(cardScale, 0.0001, 1e-9);
  env.drain();
  EXPECT_EQ(alert->superview(), nullptr);
}

TEST(TextAlert, TwoButtonsAndRefusedEmptyTitles) {
  KitTestEnvironment env;
  // A refused alert leaves nothing behind in the window.
  EXPECT_EQ(ZunoAlertView::make({}, "没有按钮", 1), nullptr);
  EXPECT_EQ(env.window()->subviews().size(), 0u);
  // Three titles give two buttons, and the first title becomes the option button.
  auto alert = ZunoAlertView::make({"提交", "取消", "多余"}, "确认提交认证信息？", 1);
  int option = 0, cancel = 0;
  alert->setAlertOptionBlock([&](int64_t) { ++option; });
  alert->setAlertCancelBlock([&](int64_t) { ++cancel; });
  alert->showInView();
  env.advance(0.4);
  auto buttons = alert->buttons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0]->title(), "提交");
  tap(buttons[0]);
  env.advance(0.4);
  EXPECT_EQ(option, 1);
  EXPECT_EQ(cancel, 0);

  // No blocks: a tap only dismisses.
  auto bare = ZunoAlertView::make({"确定"}, "", 2);
  bare->showInView();
  env.advance(0.4);
  tap(bare->buttons()[0]);
  env.advance(0.4);
  EXPECT_EQ(bare->superview(), nullptr);
}

// ---- Toast card

TEST(ToastCard, SizesAndTimings) {
  KitTestEnvironment env({320, 568});
  // The text is two lines separated by `\n`, measured with a 16-point system font at a width of
  // 250.
  auto toast = ZunoToastView::makeWithText("收益详情仅能查询3个月内的数据\n收益按天结算");
  const gfx::Size text =
      ZunoStringExtension::sizeWithFont(toast->toastText(), gfx::Font::systemFont(16), 250.0);
  EXPECT_EQ(toast->textViewSize(), text);
  EXPECT_DOUBLE_EQ(toast->contentViewHeight(), text.height + 60);
  // On the 320-point screen the card is 290 wide, leaving 20 points of text inset on each side.
  // Its height is the text height plus 60, and it is centred 20 points above the middle: 568 / 2 −
  // 20 = 264.
  EXPECT_DOUBLE_EQ(toast->contentView()->bounds().width(), 290);
  EXPECT_DOUBLE_EQ(toast->contentView()->bounds().height(), text.height + 60);
  EXPECT_EQ(toast->contentView()->center(), (gfx::Point{160, 264}));
  EXPECT_EQ(toast->textLabel()->bounds().size, text);
  EXPECT_EQ(toast->superview(), env.window());

  // After `showInView`, the card stays at scale 0.0001 for about 0.2 seconds, is animating by
  // 0.21, and reaches identity with an opaque backdrop by 0.66.
  toast->showInView();
  env.advance(0.19);
  EXPECT_NEAR(toast->contentView()->presentationTransform().a, 0.0001, 1e-9);
  env.advance(0.02);
  EXPECT_TRUE(toast->contentView()->isAnimating());
  env.advance(0.45);
  EXPECT_TRUE(toast->contentView()->presentationTransform().isIdentity());
  EXPECT_DOUBLE_EQ(toast->backView()->presentationAlpha(), 1);

  // A tap on the card starts a dismissal of about 0.3 seconds. The toast is still in the window at
  // 0.29.
  toast->tapView();
  env.advance(0.29);
  EXPECT_EQ(toast->superview(), env.window());
  env.advance(0.02);
  env.drain();
  EXPECT_EQ(toast->superview(), nullptr);
}

TEST(ToastCard, AttributedTextIsMeasuredFromItsPlainString) {
  KitTestEnvironment env({320, 568});
  gfx::AttributedString text("要到13级才能开通粉丝勋章哦~\n加油");
  // A 30-point bold run over part of the text leaves the measured size unchanged, because sizing
  // is worked out from the plain string.
  text.setFont({2, 3}, gfx::Font::boldSystemFont(30));
  text.setForegroundColor({2, 3}, gfx::Color::rgb(255, 188, 111));
  auto rich = ZunoToastView::makeWithAttributedText(text);
  auto plain = ZunoToastView::makeWithText(text.string());
  EXPECT_TRUE(rich->isAttributed());
  EXPECT_FALSE(plain->isAttributed());
  EXPECT_EQ(rich->textViewSize(), plain->textViewSize());
  EXPECT_DOUBLE_EQ(rich->contentViewHeight(), plain->contentViewHeight());
}

// ---- Keys at a desktop

// Return and Escape close a card that one tap answers, as the tap does, once however often
// they come; between the two buttons of an alert Return does not choose and Escape takes the
// cancel button; the card keeps Return from what lies under it.
TEST(CardKeys, ReturnAndEscapeCloseACardThatOneTapAnswers) {
  // Each case gives the card kind, which key is pressed, and whether the card should close. Empty
  // titles mean the toast card.
  struct Case {
    const char* name;
    std::vector<std::string> titles;  // empty: the toast card
    bool escape;
    bool closes;
    bool image = false;  // the alert with a tip picture (the room's stop alert is one)
  };
  // Only the two-button alerts ignore Return. Escape closes every kind of card.
  const Case cases[] = {
      {"one-button alert, Return", {"确定"}, false, true},
      {"one-button alert, Escape", {"确定"}, true, true},
      {"toast card, Return", {}, false, true},
      {"toast card, Escape", {}, true, true},
      {"two-button alert, Return", {"取消", "绑定手机"}, false, false},
      {"two-button alert, Escape", {"取消", "绑定手机"}, true, true},
      {"one-button picture alert, Return", {"知道了"}, false, true, true},
      {"one-button picture alert, Escape", {"知道了"}, true, true, true},
      {"two-button picture alert, Return", {"断开直播", "继续直播"}, false, false, true},
      {"two-button picture alert, Escape", {"断开直播", "继续直播"}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitTestEnvironment env;
    // A screen under the card whose focused field would take Return.
    auto field = std::make_shared<ui::TextField>(gfx::Rect{10, 100, 200, 30});
    env.window()->addSubview(field);
    int returnsUnder = 0;
    field->addAction([&](ui::Control&, uint32_t) { ++returnsUnder; },
                     ui::ControlEventEditingDidEndOnExit);
    ASSERT_TRUE(field->becomeFirstResponder());
    int option = 0, cancel = 0;
    std::shared_ptr<ui::View> card;
    if (c.titles.empty()) {
      auto toast = ZunoToastView::makeWithText("收益按天结算");
      toast->showInView();
      card = toast;
    } else if (c.image) {
      auto alert = ZunoImageAlertView::make(c.titles, "", "live_stop_tip", 1);
      alert->setAlertOptionBlock([&](int64_t) { ++option; });
      alert->setAlertCancelBlock([&](int64_t) { ++cancel; });
      alert->showInView();
      card = alert;
    } else {
      auto alert = ZunoAlertView::make(c.titles, "群号已复制到剪贴板", 1);
      alert->setAlertOptionBlock([&](int64_t) { ++option; });
      alert->setAlertCancelBlock([&](int64_t) { ++cancel; });
      alert->showInView();
      card = alert;
    }
    env.advance(1);
    // The key is sent twice, 0.1 seconds apart. The expected counts of at most one show that a
    // second key during the fade answers nothing more.
    for (int i = 0; i < 2; ++i) {
      if (c.escape)
        env.window()->sendKeyCommand(ui::KeyCommand::Escape);
      else
        env.window()->sendReturn();
      env.advance(0.1);
    }
    env.advance(1);
    env.drain();
    EXPECT_EQ(card->superview() == nullptr, c.closes);
    EXPECT_EQ(returnsUnder, 0);
    EXPECT_EQ(option, 0);
    // A closing alert reports cancel exactly once. The option block never runs from a key, and the
    // toast has no blocks.
    EXPECT_EQ(cancel, !c.titles.empty() && c.closes ? 1 : 0);
    field->resignFirstResponder();
    // Removed explicitly so that a card left open does not carry over into the next case.
    card->removeFromSuperview();
  }
}

// Over a pushed page whose field has the typing, Escape closes the card (the cancel of an alert
// of two buttons) and only the card: the page and its field's text and typing stay. The next
// Escape, with nothing over the page, goes back from it.
TEST(CardKeys, EscapeClosesTheCardAndNotThePageUnderIt) {
  // The case name, and a function that shows the card and counts its cancels.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<ui::View>(int& cancels)> show;
  };
  const Case cases[] = {
      {"two-button alert",
       [](int& cancels) {
         auto alert = ZunoAlertView::make({"取消", "绑定手机"}, "请先绑定手机", 1);
         alert->setAlertCancelBlock([&cancels](int64_t) { ++cancels; });
         alert->showInView();
         return std::static_pointer_cast<ui::View>(alert);
       }},
      {"picture alert",
       [](int& cancels) {
         auto alert = ZunoImageAlertView::make({"断开直播", "继续直播"}, "", "live_stop_tip", 1);
         alert->setAlertCancelBlock([&cancels](int64_t) { ++cancels; });
         alert->showInView();
         return std::static_pointer_cast<ui::View>(alert);
       }},
      {"toast card",
       [](int& cancels) {
         ++cancels;  // a card has no cancel of its own to tell of
         auto toast = ZunoToastView::makeWithText("收益按天结算");
         toast->showInView();
         return std::static_pointer_cast<ui::View>(toast);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitTestEnvironment env;
    // A root page with a second page pushed on top, so a stray Escape would have a page to go back
    // from.
    auto nav = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    env.window()->setRootViewController(nav);
    auto page = std::make_shared<ui::ViewController>();
    nav->pushViewController(page, false);
    auto field = std::make_shared<ui::TextField>(gfx::Rect{10, 100, 200, 30});
    page->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setText("写了一半");
    int cancels = 0;
    auto card = c.show(cancels);
    env.advance(1);
    // `sendKeyCommand` returns true because the card handled the key.
    EXPECT_TRUE(env.window()->sendKeyCommand(ui::KeyCommand::Escape));
    env.advance(1);
    env.drain();
    EXPECT_FALSE(card->superview()) << "the card stayed";
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(nav->topViewController(), page) << "the page under the card went";
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "写了一半");
    // With the card gone, the same key now goes back from the pushed page, leaving only the root.
    EXPECT_TRUE(env.window()->sendKeyCommand(ui::KeyCommand::Escape));
    env.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    field->resignFirstResponder();
  }
}

}  // namespace
