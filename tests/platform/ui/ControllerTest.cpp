#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

std::vector<std::string> gLog;

class LoggingController : public ViewController {
 public:
  explicit LoggingController(std::string name) : name_(std::move(name)) {}
  void loadView() override {
    gLog.push_back(name_ + ".loadView");
    ViewController::loadView();
  }
  void viewDidLoad() override { gLog.push_back(name_ + ".viewDidLoad"); }
  void viewWillAppear(bool) override { gLog.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { gLog.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { gLog.push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { gLog.push_back(name_ + ".didDisappear"); }
  void didReceiveMemoryWarning() override { gLog.push_back(name_ + ".memoryWarning"); }

 private:
  std::string name_;
};

class ControllerTest : public ::testing::Test {
 protected:
  base::ScopedManualClock clock;
  std::shared_ptr<Window> window = std::make_shared<Window>();
  void SetUp() override { gLog.clear(); }
  void TearDown() override { window->setHidden(true); }
};

TEST_F(ControllerTest, ViewLoadsLazilyOnce) {
  auto vc = std::make_shared<LoggingController>("a");
  EXPECT_FALSE(vc->isViewLoaded());
  auto v = vc->view();
  EXPECT_EQ(vc->view(), v);
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.loadView", "a.viewDidLoad"}));
  EXPECT_EQ(v->viewController(), vc.get());
  EXPECT_EQ(v->nextResponder(), vc.get());
}

TEST_F(ControllerTest, WindowRootAppearsWhenMadeVisible) {
  auto vc = std::make_shared<LoggingController>("root");
  window->setRootViewController(vc);
  EXPECT_EQ(gLog, (std::vector<std::string>{"root.loadView", "root.viewDidLoad"}));
  window->makeKeyAndVisible();
  EXPECT_EQ(Window::keyWindow(), window);
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(gLog.back(), "root.didAppear");
  EXPECT_EQ(vc->view()->frame(), window->bounds());
  auto windows = Window::windows();
  EXPECT_NE(std::find(windows.begin(), windows.end(), window), windows.end());
  // Replacing the root takes the old one away.
  gLog.clear();
  window->setRootViewController(std::make_shared<LoggingController>("next"));
  EXPECT_EQ(gLog,
            (std::vector<std::string>{"root.willDisappear", "root.didDisappear", "next.loadView",
                                      "next.viewDidLoad", "next.willAppear", "next.didAppear"}));
  EXPECT_EQ(vc->view()->superview(), nullptr);
}

TEST_F(ControllerTest, PresentAndDismissWithTransitions) {
  auto root = std::make_shared<LoggingController>("root");
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  for (auto style : {ModalTransitionStyle::CoverVertical, ModalTransitionStyle::CrossDissolve,
                     ModalTransitionStyle::FlipHorizontal}) {
    gLog.clear();
    auto modal = std::make_shared<LoggingController>("modal");
    modal->setModalTransitionStyle(style);
    bool presented = false, dismissed = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_TRUE(modal->isBeingPresented());
    EXPECT_FALSE(presented);
    clock.advance(ViewController::kPresentationDuration + 0.05);
    EXPECT_TRUE(presented);
    EXPECT_EQ(gLog, (std::vector<std::string>{"modal.loadView", "modal.viewDidLoad",
                                              "modal.willAppear", "root.willDisappear",
                                              "modal.didAppear", "root.didDisappear"}));
    // Full screen: the covered view leaves the window.
    EXPECT_EQ(root->view()->window(), nullptr);
    EXPECT_EQ(modal->view()->window(), window.get());
    EXPECT_EQ(modal->view()->presentationFrame(), window->bounds());

    gLog.clear();
    modal->dismissViewController(true, [&] { dismissed = true; });
    EXPECT_EQ(root->view()->window(), window.get());
    clock.advance(ViewController::kPresentationDuration + 0.05);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(gLog, (std::vector<std::string>{"modal.willDisappear", "root.willAppear",
                                              "modal.didDisappear", "root.didAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
  }
}

// A screen covered by a full-screen one lets its large pictures go (a background is as big as the
// screen) and takes them again when it comes back; a small icon stays.
TEST_F(ControllerTest, ACoveredScreensLargePicturesLetGoAndComeBack) {
  auto root = std::make_shared<LoggingController>("root");
  auto background = std::make_shared<ImageView>(gfx::Image::named("login_background", 2));
  auto icon = std::make_shared<ImageView>(gfx::Image::named("login_avatar", 2));
  ASSERT_TRUE(background->image() && icon->image());
  const gfx::Size size = background->image()->size();
  EXPECT_EQ(background->image()->namedAs(), "login_background");
  EXPECT_TRUE(background->image()->withScale(1)->namedAs().empty());
  root->view()->addSubview(background);
  root->view()->addSubview(icon);
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  std::weak_ptr<const gfx::Image> shown = background->image();
  const gfx::ImagePtr iconImage = icon->image();

  auto modal = std::make_shared<LoggingController>("modal");
  root->presentViewController(modal, false);
  ASSERT_EQ(root->view()->window(), nullptr);
  EXPECT_TRUE(shown.expired()) << "the covered screen's background stays decoded";
  EXPECT_EQ(icon->image(), iconImage);
  EXPECT_EQ(background->intrinsicContentSize(), size);
  // Asked for meanwhile, it is there (and let go again after).
  ASSERT_TRUE(background->image());
  EXPECT_EQ(background->image()->size(), size);
  EXPECT_TRUE(shown.expired());

  modal->dismissViewController(false);
  ASSERT_EQ(root->view()->window(), window.get());
  const gfx::ImagePtr back = background->image();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), size);
  EXPECT_EQ(background->image(), back) << "kept again while on screen";
  // A picture set while it was away is the one kept.
  root->presentViewController(modal, false);
  background->setImage(nullptr);
  modal->dismissViewController(false);
  EXPECT_EQ(background->image(), nullptr);
}

TEST_F(ControllerTest, DismissingBeforeTheSlideInEndsKeepsThePresenterOnScreen) {
  auto root = std::make_shared<LoggingController>("root");
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto modal = std::make_shared<LoggingController>("modal");
  root->presentViewController(modal, true);
  clock.advance(ViewController::kPresentationDuration / 3);
  root->dismissViewController(true);
  clock.advance(ViewController::kPresentationDuration * 2 + 0.05);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(root->view()->window(), window.get());
  EXPECT_EQ(modal->view()->superview(), nullptr);
}

TEST_F(ControllerTest, OverFullScreenKeepsThePresenterAndUnanimatedIsImmediate) {
  auto root = std::make_shared<LoggingController>("root");
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  gLog.clear();
  auto overlay = std::make_shared<LoggingController>("overlay");
  overlay->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  bool done = false;
  root->presentViewController(overlay, false, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(root->view()->window(), window.get());
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "root.willDisappear"), 0);
  // Presenting again from the root stacks on top of what is presented.
  auto second = std::make_shared<LoggingController>("second");
  root->presentViewController(second, false);
  EXPECT_EQ(overlay->presentedViewController(), second);
  // Dismissing from the root takes both away.
  root->dismissViewController(false);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(overlay->presentedViewController(), nullptr);
  EXPECT_EQ(second->view()->superview(), nullptr);
}

TEST_F(ControllerTest, NavigationPushPopAndAppearanceOrder) {
  auto first = std::make_shared<LoggingController>("first");
  first->setTitle("一");
  auto nav = NavigationController::make(first);
  EXPECT_EQ(first->navigationController(), nav.get());  // linked before the view loads
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "一");
  EXPECT_EQ(gLog.back(), "first.didAppear");

  gLog.clear();
  auto second = std::make_shared<LoggingController>("second");
  second->setTitle("二");
  nav->pushViewController(second, true);
  EXPECT_EQ(nav->topViewController(), second);
  EXPECT_TRUE(nav->isTransitioning());
  clock.advance(NavigationController::kTransitionDuration + 0.05);
  EXPECT_FALSE(nav->isTransitioning());
  EXPECT_EQ(gLog, (std::vector<std::string>{"second.loadView", "second.viewDidLoad",
                                            "first.willDisappear", "second.willAppear",
                                            "first.didDisappear", "second.didAppear"}));
  EXPECT_EQ(first->view()->superview(), nullptr);
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "二");
  ASSERT_TRUE(nav->navigationBar()->backButton()->superview());

  // The back button pops.
  gLog.clear();
  nav->navigationBar()->backButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
  clock.advance(NavigationController::kTransitionDuration + 0.05);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(gLog, (std::vector<std::string>{"second.willDisappear", "first.willAppear",
                                            "second.didDisappear", "first.didAppear"}));
  EXPECT_EQ(second->parentViewController(), nullptr);
  EXPECT_EQ(nav->popViewController(true), nullptr);  // never pops the root

  // A push during a push finishes the first at once.
  auto third = std::make_shared<LoggingController>("third");
  nav->pushViewController(second, true);
  nav->pushViewController(third, true);
  clock.advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 3u);
  EXPECT_EQ(third->view()->window(), window.get());
  EXPECT_EQ(second->view()->window(), nullptr);
  auto popped = nav->popToRootViewController(false);
  EXPECT_EQ(popped.size(), 2u);
  EXPECT_EQ(first->view()->window(), window.get());
  EXPECT_EQ(third->view()->window(), nullptr);
}

// A screen that hides the navigation bar while it shows (a header of its own), as a user
// centre does, and shows it again for the pages pushed over it.
class BarlessController : public ViewController {
 public:
  void viewDidLoad() override { setEdgesForExtendedLayout(RectEdgeNone); }
  void viewWillAppear(bool animated) override {
    navigationController()->setNavigationBarHidden(true, animated);
  }
  void viewWillDisappear(bool animated) override {
    navigationController()->setNavigationBarHidden(false, animated);
  }
};

TEST_F(ControllerTest, PagesSitBelowTheBarThatTheAppearanceCallbacksLeaveAfterPushAndPop) {
  auto centre = std::make_shared<BarlessController>();
  auto nav = NavigationController::make(centre);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  EXPECT_EQ(centre->view()->frame().y(), 0);
  const double below = NavigationBar::kHeight + NavigationController::kStatusBarHeight;
  // The window is drawn (and laid out) on every frame while the slides run.
  auto slide = [&] {
    for (int i = 0; i < 10; ++i) {
      clock.advance((NavigationController::kTransitionDuration + 0.05) / 10);
      window->layoutIfNeeded();
    }
  };
  for (int visit = 0; visit < 2; ++visit) {
    auto page = std::make_shared<ViewController>();
    page->setEdgesForExtendedLayout(RectEdgeNone);
    nav->pushViewController(page, true);
    slide();
    EXPECT_EQ(page->view()->frame(), (gfx::Rect{0, below, 375, 667 - below}))
        << "a page pushed over the barless screen, visit " << visit;
    nav->popViewController(true);
    slide();
    EXPECT_EQ(centre->view()->frame(), (gfx::Rect{0, 0, 375, 667}))
        << "the barless screen after a pop, visit " << visit;
  }
}

TEST_F(ControllerTest, MemoryWarningsReachEveryControllerOnScreen) {
  auto first = std::make_shared<LoggingController>("first");
  auto nav = NavigationController::make(first);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  first->presentViewController(std::make_shared<LoggingController>("modal"), false);
  gLog.clear();
  Application::shared().receiveMemoryWarning();
  EXPECT_EQ(gLog, (std::vector<std::string>{"first.memoryWarning", "modal.memoryWarning"}));
}

TEST_F(ControllerTest, EdgeSwipePopsUnlessSwitchedOff) {
  auto first = std::make_shared<LoggingController>("first");
  auto nav = std::make_shared<NavigationController>(first);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  nav->pushViewController(std::make_shared<LoggingController>("second"), false);
  auto swipe = [&](double startX) {
    window->sendTouch(TouchPhase::Began, {startX, 300});
    for (int i = 1; i <= 10; ++i) {
      clock.advance(0.016);
      window->sendTouch(TouchPhase::Moved, {startX + i * 20.0, 300});
    }
    window->sendTouch(TouchPhase::Ended, {startX + 200, 300});
    clock.advance(1);
  };
  nav->interactivePopGestureRecognizer()->setEnabled(false);
  swipe(5);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  nav->interactivePopGestureRecognizer()->setEnabled(true);
  swipe(100);  // not from the edge
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  swipe(5);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// A screen that counts the Returns it is offered.
class TwoRows : public PickerViewDataSource {
 public:
  int64_t numberOfComponents(PickerView&) override { return 1; }
  int64_t numberOfRows(PickerView&, int64_t) override { return 2; }
};

class ReturnCounter : public ViewController {
 public:
  int returns = 0;
  bool insertNewline() override {
    ++returns;
    return true;
  }
};

// Escape with nothing focused reaches the navigation presented in front, which goes back from a
// pushed page as that page's back button does (its own left button, or the back button it draws
// in its own view, when it has one); at the root without one it does nothing. A page that holds
// what the user typed or picked is never left by Escape: the typing ends and the page stays.
// Return with nothing focused goes to the screen in front.
TEST_F(ControllerTest, EscapeGoesBackFromAPushedPageUnlessItHoldsInputAndReturnReachesTheFront) {
  enum class Back { Pop, BarButton, DrawnInPage };
  enum class Input { None, Typed, SetByThePage, PickedByHand, TypedThenCleared };
  struct Case {
    const char* name;
    int pushed;
    Back back;
    Input input;
    size_t depthAfter;
    int ownBackPresses;
  };
  const Case cases[] = {
      {"a pushed page goes back", 1, Back::Pop, Input::None, 1, 0},
      {"two pushed pages go back one", 2, Back::Pop, Input::None, 2, 0},
      {"a page's own back button is pressed", 1, Back::BarButton, Input::None, 2, 1},
      {"a back button drawn in the page is pressed", 1, Back::DrawnInPage, Input::None, 2, 1},
      {"the first page's back button drawn in it", 0, Back::DrawnInPage, Input::None, 1, 1},
      {"at the root nothing happens", 0, Back::Pop, Input::None, 1, 0},
      {"typing keeps a pushed page", 1, Back::Pop, Input::Typed, 2, 0},
      {"typing keeps it from its own back button", 1, Back::BarButton, Input::Typed, 2, 0},
      {"typing keeps the first page", 0, Back::DrawnInPage, Input::Typed, 1, 0},
      {"a picker turned by hand keeps it", 1, Back::Pop, Input::PickedByHand, 2, 0},
      {"text the page set is no input", 1, Back::Pop, Input::SetByThePage, 1, 0},
      {"typing taken back is no input", 1, Back::Pop, Input::TypedThenCleared, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto under = std::make_shared<ReturnCounter>();
    auto screen = std::make_shared<Window>();
    screen->setRootViewController(under);
    screen->makeKeyAndVisible();
    auto nav = NavigationController::make(std::make_shared<LoggingController>("root"));
    under->presentViewController(nav, false);
    int presses = 0;
    for (int i = 0; i < c.pushed; ++i)
      nav->pushViewController(std::make_shared<LoggingController>("page"), false);
    auto page = nav->topViewController();
    auto back = std::make_shared<Control>(gfx::Rect{0, 0, 44, 44});
    back->addAction([&](Control&, uint32_t) { ++presses; }, ControlEventTouchUpInside);
    if (c.back == Back::BarButton) {
      page->navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    } else if (c.back == Back::DrawnInPage) {
      page->view()->addSubview(back);
      page->navigationItem().setBackControl(back);
    }
    auto field = std::make_shared<TextField>(gfx::Rect{20, 100, 200, 30});
    page->view()->addSubview(field);
    auto picker = std::make_shared<PickerView>(gfx::Rect{0, 300, 320, 160});
    auto rows = std::make_shared<TwoRows>();
    picker->setDataSource(rows);
    page->view()->addSubview(picker);
    clock.advance(1);
    switch (c.input) {
      case Input::None:
        break;
      case Input::Typed:
      case Input::TypedThenCleared:
        ASSERT_TRUE(field->becomeFirstResponder());
        screen->sendText("13912345678");
        if (c.input == Input::TypedThenCleared) {
          for (int i = 0; i < 11; ++i)
            screen->sendBackspace();
        }
        break;
      case Input::SetByThePage:
        field->setText("demo_anchor");
        break;
      case Input::PickedByHand: {
        const gfx::Point below = picker->convertPointTo({160, 150}, nullptr);
        screen->sendTouch(TouchPhase::Began, below);
        screen->sendTouch(TouchPhase::Ended, below);
        ASSERT_EQ(picker->selectedRow(0), 1);
        break;
      }
    }
    EXPECT_EQ(screen->frontViewController(), nav);
    EXPECT_EQ(screen->sendKeyCommand(KeyCommand::Escape),
              c.pushed > 0 || c.back == Back::DrawnInPage || c.input != Input::None);
    clock.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), c.depthAfter);
    EXPECT_EQ(presses, c.ownBackPresses);
    EXPECT_FALSE(field->isFirstResponder()) << "Escape did not end the typing";
    if (c.input == Input::Typed) {
      EXPECT_EQ(field->text(), "13912345678");
      // The page's own back button still leaves.
      back->sendActionsForControlEvents(ControlEventTouchUpInside);
      EXPECT_EQ(presses, 1);
    }
    under->dismissViewController(false);
    clock.advance(1);
    EXPECT_EQ(screen->frontViewController(), under);
    screen->sendReturn();
    EXPECT_EQ(under->returns, 1);
    screen->setHidden(true);
  }
}

// Return that nothing focused took goes on from the navigation in front to its top page, so a
// pushed form hears it once its typing has ended; a field with the typing takes it first, and
// while a push slides no page does.
TEST_F(ControllerTest, ReturnWithNothingFocusedReachesTheTopPageOfTheNavigationInFront) {
  auto under = std::make_shared<ReturnCounter>();
  window->setRootViewController(under);
  window->makeKeyAndVisible();
  auto first = std::make_shared<ReturnCounter>();
  auto nav = NavigationController::make(first);
  under->presentViewController(nav, false);
  clock.advance(1);
  EXPECT_TRUE(window->sendKeyCommand(KeyCommand::Return));
  EXPECT_EQ(first->returns, 1);

  auto pushed = std::make_shared<ReturnCounter>();
  nav->pushViewController(pushed, true);
  EXPECT_FALSE(window->sendKeyCommand(KeyCommand::Return)) << "a page heard Return mid-slide";
  clock.advance(1);
  EXPECT_TRUE(window->sendKeyCommand(KeyCommand::Return));
  EXPECT_EQ(pushed->returns, 1);

  auto field = std::make_shared<TextField>(gfx::Rect{20, 100, 200, 30});
  pushed->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(window->sendKeyCommand(KeyCommand::Return));
  EXPECT_EQ(pushed->returns, 1) << "the page heard a Return its field took";
  EXPECT_EQ(first->returns, 1);
  EXPECT_EQ(under->returns, 0);
}

class LandscapeController : public ViewController {
 public:
  uint32_t supportedInterfaceOrientations() const override {
    return InterfaceOrientationMaskAllButUpsideDown;
  }
};

TEST_F(ControllerTest, RotationFollowsWhatTheRootSupports) {
  auto portraitOnly = std::make_shared<ViewController>();
  window->setRootViewController(portraitOnly);
  window->makeKeyAndVisible();
  EXPECT_FALSE(Screen::main().rotate());
  EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::Portrait);
  auto nav = std::make_shared<NavigationController>(std::make_shared<LandscapeController>());
  window->setRootViewController(nav);
  int notes = 0;
  base::ObserverToken token(base::NotificationCenter::defaultCenter(),
                            base::NotificationCenter::defaultCenter().addObserver(
                                &notes, kDeviceOrientationDidChangeNotification, nullptr,
                                [&](const base::Notification&) { ++notes; }));
  EXPECT_TRUE(Screen::main().rotate());
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(window->bounds().size, (gfx::Size{667, 375}));
  window->layoutIfNeeded();
  EXPECT_EQ(nav->view()->frame().size, (gfx::Size{667, 375}));
  EXPECT_EQ(nav->navigationBar()->frame().width(), 667);
  EXPECT_TRUE(Screen::main().rotate());
  EXPECT_EQ(window->bounds().size, (gfx::Size{375, 667}));
  Screen::main().reset();
}

class LandscapeOnlyController : public ViewController {
 public:
  uint32_t supportedInterfaceOrientations() const override {
    return InterfaceOrientationMaskLandscape;
  }
  InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return InterfaceOrientation::LandscapeRight;
  }
};

TEST_F(ControllerTest, FullScreenPresentationTurnsToWhatItSupportsAndDismissalTurnsBackOnce) {
  int turns = 0;
  base::ObserverToken token(base::NotificationCenter::defaultCenter(),
                            base::NotificationCenter::defaultCenter().addObserver(
                                &turns, kDeviceOrientationDidChangeNotification, nullptr,
                                [&](const base::Notification&) { ++turns; }));
  auto room = std::make_shared<LandscapeOnlyController>();
  Screen::main().setOrientation(InterfaceOrientation::LandscapeRight);
  window->setRootViewController(room);
  window->makeKeyAndVisible();
  turns = 0;

  // A portrait-only screen over a landscape one: turned before it is laid out.
  auto centre = std::make_shared<ViewController>();
  room->presentViewController(centre, true);
  EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::Portrait);
  EXPECT_EQ(turns, 1);
  clock.advance(ViewController::kPresentationDuration + 0.05);
  EXPECT_EQ(centre->view()->frame(), (gfx::Rect{0, 0, 375, 667}));
  // Something shown over it but not full screen (an alert) leaves the orientation alone.
  auto alert = std::make_shared<LandscapeOnlyController>();
  alert->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  centre->presentViewController(alert, false);
  EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::Portrait);
  alert->dismissViewController(false);
  // The device's turn follows the screen on top, not the root under it.
  EXPECT_FALSE(Screen::main().rotate());
  EXPECT_EQ(turns, 1);

  centre->dismissViewController(true);
  EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::LandscapeRight);
  EXPECT_EQ(turns, 2);
  clock.advance(ViewController::kPresentationDuration + 0.05);
  EXPECT_EQ(room->view()->frame(), (gfx::Rect{0, 0, 667, 375}));

  // Two turning screens dismissed together: one turn back, straight to where it stood.
  auto first = std::make_shared<ViewController>();
  room->presentViewController(first, false);
  auto second = std::make_shared<LandscapeOnlyController>();
  first->presentViewController(second, false);
  EXPECT_EQ(turns, 4);
  EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::LandscapeRight);
  room->dismissViewController(false);
  EXPECT_EQ(turns, 4) << "a turn to portrait and back on the way";
  EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::LandscapeRight);

  // A presenter that no longer supports where the interface stands is turned to what it does
  // (the same routine a screen uses when it becomes the root after a log-out).
  auto login = std::make_shared<ViewController>();
  EXPECT_TRUE(login->turnToSupportedOrientation());
  EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::Portrait);
  EXPECT_FALSE(login->turnToSupportedOrientation());
  Screen::main().reset();
}

class RecordingDelegate : public ApplicationDelegate {
 public:
  std::vector<std::string> calls;
  bool didFinishLaunching(Application&, const base::Value&) override {
    calls.push_back("launch");
    return true;
  }
  void didBecomeActive(Application&) override { calls.push_back("active"); }
  void willResignActive(Application&) override { calls.push_back("resign"); }
  void didEnterBackground(Application&) override { calls.push_back("background"); }
  void willEnterForeground(Application&) override { calls.push_back("foreground"); }
  void willTerminate(Application&) override { calls.push_back("terminate"); }
};

TEST(ApplicationTest, TheIdleTimerObserverHearsEachChangeOnce) {
  auto& app = Application::shared();
  app.reset();
  std::vector<bool> heard;
  app.setIdleTimerObserver([&](bool disabled) { heard.push_back(disabled); });
  for (bool disabled : {true, true, false, false, true})
    app.setIdleTimerDisabled(disabled);
  EXPECT_EQ(heard, (std::vector<bool>{false, true, false, true})) << "the current value first";
  app.reset();
  app.setIdleTimerDisabled(true);
  EXPECT_EQ(heard.size(), 4u) << "reset removes the observer";
  app.reset();
}

TEST(ApplicationTest, LifeCycleOrderAndURLs) {
  auto& app = Application::shared();
  app.reset();
  auto delegate = std::make_shared<RecordingDelegate>();
  app.setDelegate(delegate);
  std::vector<std::string> notes;
  base::ObserverToken token(
      base::NotificationCenter::defaultCenter(),
      base::NotificationCenter::defaultCenter().addObserver(
          &notes, "", &app, [&](const base::Notification& n) { notes.push_back(n.name); }));
  app.launch();
  app.enterBackground();
  app.becomeActive();
  app.terminate();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"launch", "active", "resign", "background",
                                                       "foreground", "active", "terminate"}));
  EXPECT_EQ(notes.front(), kApplicationDidFinishLaunchingNotification);
  EXPECT_EQ(notes.back(), kApplicationWillTerminateNotification);

  std::vector<std::string> launched;
  app.setURLOpener([&](const std::string& url) {
    launched.push_back(url);
    return true;
  });
  EXPECT_TRUE(app.openURL("https://example.com/a?b=1"));
  EXPECT_FALSE(app.canOpenURL("weixin://app"));
  EXPECT_FALSE(app.openURL("weixin://app"));
  app.registerInstalledScheme("weixin");
  EXPECT_TRUE(app.canOpenURL("WeiXin://app"));
  EXPECT_FALSE(app.openURL("not a url"));
  EXPECT_FALSE(app.openURL("file:///etc/passwd"));
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.com/a?b=1"}));
  app.reset();
}

// An application taken over from (the program's entry names its own class) stays reachable but
// runs no app: a delegate it kept would keep its windows and their timers going, acting on the
// new application's windows.
TEST(ApplicationTest, AnApplicationTakenOverFromLetsGoOfItsDelegate) {
  Application& before = Application::shared();
  auto delegate = std::make_shared<RecordingDelegate>();
  before.setDelegate(delegate);
  const std::weak_ptr<RecordingDelegate> held = delegate;
  delegate.reset();
  Application& after = Application::makeShared<Application>();
  EXPECT_NE(&after, &before);
  EXPECT_EQ(&Application::shared(), &after);
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(before.delegate(), nullptr);
  EXPECT_EQ(after.delegate(), nullptr);
}

// A page's field that counts the Returns it hears.
class ReturnListener : public TextFieldDelegate {
 public:
  int returns = 0;
  bool textFieldShouldReturn(TextField&) override {
    ++returns;
    return true;
  }
};

// A navigation that counts the keys offered to it, the window's front controller: past a
// cover, nothing the page lies in may hear of a key.
class HearingNavigation : public NavigationController {
 public:
  using NavigationController::NavigationController;
  int heard = 0;
  bool handleKeyCommand(KeyCommand command) override {
    ++heard;
    return NavigationController::handleKeyCommand(command);
  }
};

// A key goes first to what is on top, found by where it lies. Over a pushed page whose field has
// the typing, whatever lies over the page takes every key and no key reaches the page or its
// field: the page is not popped, the caret does not move, Return is not the field's, Tab stays
// within what is on top, and Escape runs its cancel once (one without a cancel keeps Escape from
// the page all the same). What lies over the page: a view given a cancel that the page shows in
// its own tree (a picker, a panel), or one over the whole screen that the window holds above the
// page, given a cancel or not (a dialog). Hidden, slid out of sight or gone, it covers nothing
// and the page has the keys again.
TEST_F(ControllerTest, WhatLiesOverThePageTakesTheKeysBeforeThePageUnderIt) {
  struct Kind {
    const char* name;
    bool inThePage;  // else the window holds it above the page
    bool cancel;
    bool wholeScreen;
  };
  const Kind kinds[] = {
      {"a picker the page shows", true, true, false},
      {"a dialog over the window", false, true, true},
      {"a dialog over the window without a cancel", false, false, true},
  };
  struct PutAway {
    const char* name;
    std::function<void(View& cover)> act;
  };
  const PutAway putAways[] = {
      {"removed", [](View& cover) { cover.removeFromSuperview(); }},
      {"hidden", [](View& cover) { cover.setHidden(true); }},
      {"slid out of sight",
       [](View& cover) { cover.setTransform(gfx::AffineTransform::translation(0, 2000)); }},
  };
  for (const Kind& kind : kinds) {
    for (const PutAway& putAway : putAways) {
      SCOPED_TRACE(std::string(kind.name) + ", " + putAway.name);
      auto screen = std::make_shared<Window>();
      auto root = std::make_shared<LoggingController>("root");
      auto nav = std::make_shared<HearingNavigation>(root);
      nav->addChildViewController(root);
      screen->setRootViewController(nav);
      screen->makeKeyAndVisible();
      auto page = std::make_shared<LoggingController>("page");
      nav->pushViewController(page, false);
      auto field = std::make_shared<TextField>(gfx::Rect{20, 100, 200, 30});
      auto listener = std::make_shared<ReturnListener>();
      field->setDelegate(listener);
      page->view()->addSubview(field);
      ASSERT_TRUE(field->becomeFirstResponder());
      field->setText("abc");
      const size_t caret = field->caretPosition();

      // Two text inputs of its own, and a cancel or none.
      int cancels = 0;
      const gfx::Rect whole = screen->bounds();
      auto cover = std::make_shared<View>(
          kind.wholeScreen ? whole : gfx::Rect{0, whole.height() - 216, whole.width(), 216});
      if (kind.cancel)
        cover->setCancel([&] { ++cancels; });
      std::shared_ptr<TextField> inputs[2];
      for (int i = 0; i < 2; ++i) {
        inputs[i] = std::make_shared<TextField>(gfx::Rect{20, 10.0 + 40 * i, 200, 30});
        cover->addSubview(inputs[i]);
      }
      if (kind.inThePage)
        page->view()->addSubview(cover);
      else
        screen->addSubview(cover);
      EXPECT_EQ(screen->topCover(), cover);

      EXPECT_EQ(screen->sendKeyCommand(KeyCommand::Escape), kind.cancel);
      EXPECT_EQ(cancels, kind.cancel ? 1 : 0);
      EXPECT_FALSE(screen->sendKeyCommand(KeyCommand::Left));
      EXPECT_EQ(field->caretPosition(), caret) << "the caret under the cover moved";
      screen->sendText("x");
      EXPECT_EQ(field->text(), "abc") << "typing reached the field under the cover";
      screen->sendBackspace();
      EXPECT_EQ(field->text(), "abc") << "a backspace reached the field under the cover";
      screen->sendReturn();
      EXPECT_EQ(listener->returns, 0) << "Return reached the field under the cover";
      clock.advance(1);
      EXPECT_EQ(nav->viewControllers().size(), 2u) << "the page under the cover was popped";
      EXPECT_EQ(field->text(), "abc");
      EXPECT_EQ(nav->heard, 0) << "a key the cover did not take went on to the page's navigation";
      // Tab goes to the cover's own inputs, and Escape typed there is still the cover's.
      EXPECT_TRUE(screen->sendKeyCommand(KeyCommand::Tab));
      EXPECT_TRUE(inputs[0]->isFirstResponder());
      EXPECT_TRUE(screen->sendKeyCommand(KeyCommand::Tab));
      EXPECT_TRUE(inputs[1]->isFirstResponder());
      screen->sendText("yz");
      screen->sendBackspace();
      EXPECT_EQ(inputs[1]->text(), "y") << "the cover's own input took no typing";
      screen->sendKeyCommand(KeyCommand::Escape);
      EXPECT_EQ(cancels, kind.cancel ? 2 : 0);
      clock.advance(1);
      EXPECT_EQ(nav->viewControllers().size(), 2u);

      putAway.act(*cover);
      EXPECT_EQ(screen->topCover(), nullptr);
      EXPECT_TRUE(field->becomeFirstResponder());
      screen->sendReturn();
      EXPECT_EQ(listener->returns, 1);
      field->setText("");
      EXPECT_TRUE(screen->sendKeyCommand(KeyCommand::Escape));
      clock.advance(1);
      EXPECT_EQ(cancels, kind.cancel ? 2 : 0);
      EXPECT_EQ(nav->viewControllers().size(), 1u) << "Escape did not reach the page again";
      screen->setHidden(true);
    }
  }
}

// What the window holds above the page but leaves part of the screen to (a passing message in a
// box of its own) lies over nothing: the hand reaches the page beside it, and so do the keys.
TEST_F(ControllerTest, AViewAboveThePageThatLeavesPartOfTheScreenLetsTheKeysThrough) {
  auto screen = std::make_shared<Window>();
  auto nav = NavigationController::make(std::make_shared<LoggingController>("root"));
  screen->setRootViewController(nav);
  screen->makeKeyAndVisible();
  auto field = std::make_shared<TextField>(gfx::Rect{20, 100, 200, 30});
  nav->topViewController()->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  auto box = std::make_shared<View>(gfx::Rect{100, 300, 175, 60});
  screen->addSubview(box);
  EXPECT_EQ(screen->topCover(), nullptr);
  screen->sendText("ok");
  EXPECT_EQ(field->text(), "ok");
  screen->setHidden(true);
}

// A presented screen covers the one it is presented over: a key it does not take goes no
// further, so Escape on a presented flow's first page never pops the page under it.
TEST_F(ControllerTest, AKeyAPresentedScreenDoesNotTakeStopsThere) {
  auto screen = std::make_shared<Window>();
  auto under = NavigationController::make(std::make_shared<LoggingController>("root"));
  screen->setRootViewController(under);
  screen->makeKeyAndVisible();
  under->pushViewController(std::make_shared<LoggingController>("page"), false);
  auto flow = NavigationController::make(std::make_shared<LoggingController>("flow"));
  under->presentViewController(flow, false);
  clock.advance(1);
  EXPECT_FALSE(screen->sendKeyCommand(KeyCommand::Escape));
  clock.advance(1);
  EXPECT_EQ(under->viewControllers().size(), 2u);
  EXPECT_EQ(under->presentedViewController(), flow);
  // Its first page's own close button is what Escape presses.
  int closes = 0;
  auto close = std::make_shared<Control>(gfx::Rect{0, 0, 44, 44});
  close->addAction([&](Control&, uint32_t) { ++closes; }, ControlEventTouchUpInside);
  flow->topViewController()->navigationItem().setLeftBarButtonItem(
      BarButtonItem::withCustomView(close));
  EXPECT_TRUE(screen->sendKeyCommand(KeyCommand::Escape));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(under->viewControllers().size(), 2u);
  screen->setHidden(true);
}

}  // namespace
}  // namespace ui
