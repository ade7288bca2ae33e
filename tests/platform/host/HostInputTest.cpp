#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Timer.h"
#include "platform/host/Host.h"
#include "platform/host/InputRouter.h"
#include "platform/host/SdlClipboard.h"
#include "platform/host/Viewport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "tests/platform/host/DummyDesktop.h"

namespace {

using hosttest::key;
using hosttest::mouse;
using hosttest::push;
using hosttest::pushQuit;
using hosttest::text;

constexpr double kEps = 1e-6;

TEST(Viewport, FitsTheDisplayKeepingTheAspectAndNeverEnlarging) {
  struct Case {
    gfx::Size content, usable;
    double scale;
  };
  const std::vector<Case> cases = {
      {{750, 1334}, {1280, 1024 - 48}, (1024 - 48) / 1334.0},  // a 1280 x 1024 desktop
      {{750, 1334}, {2560, 1600}, 1.0},                        // room to spare: not enlarged
      {{1334, 750}, {1280, 976}, 1280 / 1334.0},               // landscape: the width decides
      {{750, 1334}, {0, 0}, 1.0},                              // nothing known: as it is
      {{750, 1334}, {10, 10}, 0.1},                            // never vanishingly small
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(host::Viewport::fitScale(c.content, c.usable), c.scale, kEps)
        << c.usable.width << "x" << c.usable.height;
  }
}

TEST(Viewport, MapsWindowPositionsToScreenPointsThroughScaleAndBars) {
  struct Case {
    gfx::Size window;
    gfx::Point position;
    gfx::Point expected;  // in points of a 375 x 667 screen at 2x
  };
  const std::vector<Case> cases = {
      {{750, 1334}, {200, 144}, {100, 72}},  // one to one
      {{375, 667}, {100, 72}, {100, 72}},    // half size
      {{1375, 667}, {600, 72}, {100, 72}},   // wider window: bars of 500 on each side
      {{375, 1667}, {100, 572}, {100, 72}},  // taller window: bars of 500 above and below
      {{1375, 667}, {10, 10}, {0, 10}},      // on the left bar: the picture's edge
  };
  for (const auto& c : cases) {
    host::Viewport viewport({750, 1334}, c.window);
    const gfx::Point p = viewport.toScreenPoint(c.position, 2);
    EXPECT_NEAR(p.x, c.expected.x, kEps) << c.window.width << "x" << c.window.height;
    EXPECT_NEAR(p.y, c.expected.y, kEps) << c.window.width << "x" << c.window.height;
  }
}

SDL_Event resized(int w, int h) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = w;
  e.window.data2 = h;
  return e;
}

// A dialog-like view that takes Escape.
// A dialog whose cancel counts the Escapes that reach it.
class Dialog : public ui::View {
 public:
  explicit Dialog(const gfx::Rect& frame) : ui::View(frame) {
    setCancel([this] { ++escapes; });
  }
  int escapes = 0;
};

// A window with a button and two fields, fed through the router as the host feeds it.
class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Screen::main().reset();
    window = std::make_shared<ui::Window>();
    auto root = std::make_shared<ui::ViewController>();
    button = ui::Button::make();
    button->setFrame({50, 50, 100, 44});
    button->addAction([this](ui::Control&, uint32_t) { ++taps; }, ui::ControlEventTouchUpInside);
    root->view()->addSubview(button);
    first = std::make_shared<ui::TextField>(gfx::Rect{50, 150, 120, 30});
    second = std::make_shared<ui::TextField>(gfx::Rect{50, 200, 120, 30});
    root->view()->addSubview(second);  // tree order differs from reading order on purpose
    root->view()->addSubview(first);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    if (ui::Responder* r = ui::Responder::currentFirstResponder())
      r->resignFirstResponder();
    window->setHidden(true);
  }

  void feed(std::initializer_list<SDL_Event> events) {
    for (const auto& e : events)
      EXPECT_TRUE(router.handle(e));
  }
  void click(gfx::Point windowPixel) {
    feed({mouse(SDL_MOUSEBUTTONDOWN, int(windowPixel.x), int(windowPixel.y)),
          mouse(SDL_MOUSEBUTTONUP, int(windowPixel.x), int(windowPixel.y))});
  }

  base::ScopedManualClock clock;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::Button> button;
  std::shared_ptr<ui::TextField> first, second;
  int taps = 0;
  // The window opened fitted to a 1280 x 1024 desktop.
  host::InputRouter router{host::Viewport({750, 1334}, {549, 976})};
};

TEST_F(RouterTest, ClicksLandOnWhatTheyPointAtAtAnyWindowSize) {
  // The button's centre (100, 72) at the fitted scale.
  const double s = router.viewport().scale();
  click({100 * 2 * s, 72 * 2 * s});
  EXPECT_EQ(taps, 1);
  // Resized wider than the phone's shape: the picture is centred between bars.
  feed({resized(1200, 976)});
  const gfx::Rect picture = router.viewport().pictureRect();
  EXPECT_GT(picture.x(), 0);
  click({picture.x() + 100 * 2 * s, picture.y() + 72 * 2 * s});
  EXPECT_EQ(taps, 2);
  // Where the button was before the resize there is now the bar: no tap.
  click({100 * 2 * s, 72 * 2 * s});
  EXPECT_EQ(taps, 2);
  // Grown to twice the picture: clicks scale with it.
  feed({resized(1500, 2668)});
  click({100 * 2 * 2, 72 * 2 * 2});
  EXPECT_EQ(taps, 3);
}

TEST_F(RouterTest, WheelTurnsReachTheViewUnderThePointer) {
  struct WheelView : ui::View {
    bool scrollWheel(gfx::Point point, double delta) override {
      at = point;
      total += delta;
      return true;
    }
    gfx::Point at;
    double total = 0;
  };
  auto wheel = std::make_shared<WheelView>();
  wheel->setFrame({200, 300, 100, 100});
  window->rootViewController()->view()->addSubview(wheel);
  const double s = router.viewport().scale();
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 2;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.mouseX = int(250 * 2 * s);
  e.wheel.mouseY = int(350 * 2 * s);
  feed({e});
  EXPECT_EQ(wheel->total, 2);
  EXPECT_NEAR(wheel->at.x, 50, 1);
  EXPECT_NEAR(wheel->at.y, 50, 1);
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // natural scrolling turns the other way
  feed({e});
  EXPECT_EQ(wheel->total, 0);
}

// One notch of an X wheel, as the desktop delivers it (SDL's y of 1 or -1 for buttons 4 and 5),
// shows on whatever lies under the pointer: a slider of steps whose owner snaps it moves one
// step, a continuous slider moves its thumb, a picker turns one row.
TEST_F(RouterTest, OneXWheelNotchMovesSlidersAndPickers) {
  class Rows : public ui::PickerViewDataSource {
   public:
    int64_t numberOfComponents(ui::PickerView&) override { return 1; }
    int64_t numberOfRows(ui::PickerView&, int64_t) override { return 5; }
  };
  auto root = window->rootViewController()->view();
  auto stepped = std::make_shared<ui::Slider>(gfx::Rect{20, 250, 300, 31});
  stepped->setMaximumValue(2);
  stepped->setStep(1);
  stepped->addAction(
      [](ui::Control& sender, uint32_t) {
        auto& slider = static_cast<ui::Slider&>(sender);
        slider.setValue(std::floor(slider.value() + 0.5));
      },
      ui::ControlEventValueChanged);
  auto continuous = std::make_shared<ui::Slider>(gfx::Rect{20, 300, 300, 31});
  auto picker = std::make_shared<ui::PickerView>(gfx::Rect{0, 400, 375, 216});
  auto rows = std::make_shared<Rows>();
  picker->setDataSource(rows);
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{stepped, continuous, picker})
    root->addSubview(view);
  const double s = router.viewport().scale();
  auto notch = [&](const ui::View& view, int y) {
    const gfx::Point p = view.convertPointTo(view.bounds().center(), nullptr);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.preciseY = float(y);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = int(p.x * 2 * s);
    e.wheel.mouseY = int(p.y * 2 * s);
    feed({e});
  };
  notch(*stepped, 1);  // away from the user: up
  EXPECT_EQ(stepped->value(), 1);
  notch(*stepped, -1);
  EXPECT_EQ(stepped->value(), 0);
  const double thumb = continuous->thumbRect().midX();
  notch(*continuous, 1);
  EXPECT_GT(continuous->value(), 0);
  EXPECT_GE(continuous->thumbRect().midX() - thumb, 4) << "the thumb moves visibly";
  notch(*picker, -1);  // towards the user: the next row
  EXPECT_EQ(picker->selectedRow(0), 1);
  notch(*picker, 1);
  EXPECT_EQ(picker->selectedRow(0), 0);
}

TEST_F(RouterTest, TabMovesTheFocusInReadingOrderAndWraps) {
  feed({key(SDLK_TAB)});  // nothing focused: the first field in reading order
  EXPECT_TRUE(first->isFirstResponder());
  feed({key(SDLK_TAB)});
  EXPECT_TRUE(second->isFirstResponder());
  feed({key(SDLK_TAB)});
  EXPECT_TRUE(first->isFirstResponder());
  feed({key(SDLK_TAB, KMOD_LSHIFT)});
  EXPECT_TRUE(second->isFirstResponder());
  feed({key(SDLK_TAB, KMOD_RSHIFT)});
  EXPECT_TRUE(first->isFirstResponder());
}

TEST_F(RouterTest, ArrowsHomeAndEndMoveTheCaretWhereTypingGoes) {
  first->becomeFirstResponder();
  feed({text("abc"), key(SDLK_LEFT), key(SDLK_LEFT), text("X")});
  EXPECT_EQ(first->text(), "aXbc");
  feed({key(SDLK_HOME), text("<"), key(SDLK_END), text(">")});
  EXPECT_EQ(first->text(), "<aXbc>");
  // Backspace takes the character before the caret, not the last one.
  feed({key(SDLK_LEFT), key(SDLK_BACKSPACE)});
  EXPECT_EQ(first->text(), "<aXb>");
  // A character outside the Basic Multilingual Plane is stepped over whole.
  feed({key(SDLK_END), text("😀"), key(SDLK_LEFT), text("|")});
  EXPECT_EQ(first->text(), "<aXb>|😀");
  feed({key(SDLK_RIGHT), key(SDLK_RIGHT), text("!")});
  EXPECT_EQ(first->text(), "<aXb>|😀!");
}

// The editing keys of a desktop in a field: a selection made with Ctrl+A or Shift and the caret
// keys is what typing, a paste, Backspace, Delete, a copy and a cut work on.
TEST_F(RouterTest, EditingKeysSelectReplaceDeleteCopyAndCut) {
  const SDL_Event ctrlA = key(SDLK_a, KMOD_LCTRL), shiftLeft = key(SDLK_LEFT, KMOD_LSHIFT);
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::string text;
    std::string board;  // the pasteboard afterwards; it holds "board" before
    bool secure = false;
    size_t maxLength = 0;
  };
  const std::vector<Case> cases = {
      {"Ctrl+A, then typing replaces the whole title",
       {text("我的直播间"), ctrlA, text("新")},
       "新",
       "board"},
      {"Shift+Home selects back to the start",
       {text("abcd"), key(SDLK_LEFT), key(SDLK_HOME, KMOD_LSHIFT), text("X")},
       "Xd",
       "board"},
      {"Shift+End selects on to the end",
       {text("abcd"), key(SDLK_HOME), key(SDLK_RIGHT), key(SDLK_END, KMOD_RSHIFT), text("X")},
       "aX",
       "board"},
      {"Shift+Left twice, then Backspace takes both",
       {text("abcd"), shiftLeft, shiftLeft, key(SDLK_BACKSPACE)},
       "ab",
       "board"},
      {"Shift+Right back over the selection shrinks it",
       {text("abcd"), key(SDLK_HOME), key(SDLK_RIGHT, KMOD_LSHIFT), key(SDLK_RIGHT, KMOD_LSHIFT),
        shiftLeft, text("X")},
       "Xbcd",
       "board"},
      {"Left ends a selection at its start, Right at its end",
       {text("abcd"), shiftLeft, shiftLeft, key(SDLK_LEFT), text("<"), key(SDLK_RIGHT, KMOD_LSHIFT),
        key(SDLK_RIGHT), text(">")},
       "ab<c>d",
       "board"},
      {"Home and End end a selection",
       {text("abc"), ctrlA, key(SDLK_END), text("!"), ctrlA, key(SDLK_HOME), text("¡")},
       "¡abc!",
       "board"},
      {"Delete removes forward, nothing at the end",
       {text("abcd"), key(SDLK_HOME), key(SDLK_DELETE), key(SDLK_DELETE), key(SDLK_END),
        key(SDLK_DELETE)},
       "cd",
       "board"},
      {"Delete removes a character outside the Basic Multilingual Plane whole",
       {text("a😀b"), key(SDLK_HOME), key(SDLK_RIGHT), key(SDLK_DELETE)},
       "ab",
       "board"},
      {"Delete removes the selection",
       {text("abcd"), shiftLeft, shiftLeft, key(SDLK_DELETE)},
       "ab",
       "board"},
      {"Ctrl+C copies the selection; a paste replaces the selection",
       {text("abc"), shiftLeft, key(SDLK_c, KMOD_LCTRL), key(SDLK_HOME),
        key(SDLK_RIGHT, KMOD_LSHIFT), key(SDLK_v, KMOD_LCTRL)},
       "cbc",
       "c"},
      {"Ctrl+X cuts; pasting twice brings it back twice",
       {text("直播"), ctrlA, key(SDLK_x, KMOD_LCTRL), key(SDLK_v, KMOD_LCTRL),
        key(SDLK_v, KMOD_LCTRL)},
       "直播直播",
       "直播"},
      {"Ctrl+Insert copies, Shift+Delete cuts",
       {text("ab"), ctrlA, key(SDLK_INSERT, KMOD_LCTRL), key(SDLK_END), text("c"), shiftLeft,
        key(SDLK_DELETE, KMOD_LSHIFT)},
       "ab",
       "c"},
      {"a copy or cut of nothing selected leaves the pasteboard",
       {text("ab"), key(SDLK_c, KMOD_LCTRL), key(SDLK_x, KMOD_LCTRL)},
       "ab",
       "board"},
      {"a, c and x without Ctrl are only typing",
       {text("ab"), key(SDLK_a), key(SDLK_c), key(SDLK_x), text("c")},
       "abc",
       "board"},
      {"a password is neither copied nor cut",
       {text("secret"), ctrlA, key(SDLK_c, KMOD_LCTRL), key(SDLK_x, KMOD_LCTRL)},
       "secret",
       "board",
       true},
      {"the selection makes room for a paste at the field's bound",
       {text("abcdef"), ctrlA, key(SDLK_v, KMOD_LCTRL)},
       "board",
       "board",
       false,
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Pasteboard::general().setString("board");
    first->setText("");
    first->setSecureTextEntry(c.secure);
    first->setMaxLength(c.maxLength);
    ASSERT_TRUE(first->becomeFirstResponder());
    for (const SDL_Event& e : c.events)
      feed({e});
    EXPECT_EQ(first->text(), c.text);
    EXPECT_EQ(ui::Pasteboard::general().string(), c.board);
    first->resignFirstResponder();
  }
}

TEST_F(RouterTest, PasteTakesTheDesktopClipboardOrThePasteboard) {
  testsupport::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  ui::Pasteboard::general().setDesktopClipboard(std::make_shared<host::SdlClipboard>());
  first->becomeFirstResponder();
  // Nothing on the desktop clipboard: the app's own pasteboard.
  SDL_SetClipboardText("");
  ui::Pasteboard::general().setString("own");
  feed({key(SDLK_v, KMOD_LCTRL)});
  EXPECT_EQ(first->text(), "own");
  // The desktop's text wins, on one line; Shift+Insert pastes as well.
  ASSERT_EQ(SDL_SetClipboardText("two\nlines"), 0) << SDL_GetError();
  feed({key(SDLK_INSERT, KMOD_LSHIFT)});
  EXPECT_EQ(first->text(), "owntwo lines");
  EXPECT_EQ(ui::Pasteboard::general().string(), "two\nlines");
  // A plain "v" and a plain Insert are no paste.
  feed({key(SDLK_v), key(SDLK_INSERT)});
  EXPECT_EQ(first->text(), "owntwo lines");
  // Another program's picture (no text there now) pastes nothing, not the app's older copy.
  ui::Pasteboard::general().setString("own");
  ASSERT_EQ(SDL_SetClipboardText(""), 0) << SDL_GetError();
  feed({key(SDLK_v, KMOD_LCTRL)});
  EXPECT_EQ(first->text(), "owntwo lines");
  EXPECT_EQ(ui::Pasteboard::general().string(), std::nullopt);
  ui::Pasteboard::general().setDesktopClipboard(nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Asking the pasteboard reads nothing from the desktop: another program's copy is taken in
// when the desktop says its clipboard changed, and counted once.
TEST_F(RouterTest, TheDesktopsCopyIsTakenInWhenTheDesktopSaysItChanged) {
  testsupport::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  auto& board = ui::Pasteboard::general();
  board.setDesktopClipboard(std::make_shared<host::SdlClipboard>());
  board.setString("own");
  const int64_t count = board.changeCount();
  ASSERT_EQ(SDL_SetClipboardText("elsewhere"), 0) << SDL_GetError();
  EXPECT_EQ(board.string(), "own");
  EXPECT_EQ(board.changeCount(), count);
  SDL_Event changed{};
  changed.type = SDL_CLIPBOARDUPDATE;
  feed({changed, changed});
  EXPECT_EQ(board.string(), "elsewhere");
  EXPECT_EQ(board.changeCount(), count + 1);
  board.setDesktopClipboard(nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(RouterTest, LongTextScrollsSoTheCaretStaysVisible) {
  first->becomeFirstResponder();
  feed({text("a fairly long line of text "), text("that is wider than the field")});
  EXPECT_EQ(first->text(), "a fairly long line of text that is wider than the field");
  const gfx::Rect room = first->textRect();
  EXPECT_GT(first->textScrollOffset(), 0);
  EXPECT_LE(first->caretRect().maxX(), room.maxX() + kEps);
  feed({key(SDLK_HOME)});
  EXPECT_DOUBLE_EQ(first->textScrollOffset(), 0);
  EXPECT_NEAR(first->caretRect().x(), room.x(), kEps);
  feed({key(SDLK_END)});
  EXPECT_GT(first->textScrollOffset(), 0);
  EXPECT_LE(first->caretRect().maxX(), room.maxX() + kEps);
}

// The window's close button ends the run unless the application keeps the window open to ask
// first; what it answers is asked at every press.
TEST_F(RouterTest, TheCloseButtonEndsTheRunOnlyWhereTheApplicationLetsIt) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(router.handle(quit)) << "no handler: the window closes";
  int asked = 0;
  bool letClose = false;
  ui::Application::shared().setCloseRequestHandler([&] {
    ++asked;
    return letClose;
  });
  EXPECT_TRUE(router.handle(quit)) << "kept open";
  letClose = true;
  EXPECT_FALSE(router.handle(quit)) << "let close";
  EXPECT_EQ(asked, 2);
  ui::Application::shared().setCloseRequestHandler(nullptr);
  EXPECT_FALSE(router.handle(quit));
  EXPECT_EQ(asked, 2);
}

TEST_F(RouterTest, EscapeReachesTheDialogOnTopEvenWithoutFocus) {
  auto dialog = std::make_shared<Dialog>(window->bounds());
  window->addSubview(dialog);
  feed({key(SDLK_ESCAPE)});
  EXPECT_EQ(dialog->escapes, 1);
  // With a field inside the dialog focused, it travels up the chain to the dialog.
  auto field = std::make_shared<ui::TextField>(gfx::Rect{10, 10, 100, 30});
  dialog->addSubview(field);
  field->becomeFirstResponder();
  feed({key(SDLK_ESCAPE)});
  EXPECT_EQ(dialog->escapes, 2);
  // Tab stays inside the dialog that holds the focus.
  feed({key(SDLK_TAB)});
  EXPECT_TRUE(field->isFirstResponder());
  dialog->removeFromSuperview();
  feed({key(SDLK_ESCAPE)});
  EXPECT_EQ(dialog->escapes, 2);
}

// The whole windowed run on SDL's dummy desktop (1024 x 768): the window opens fitted to it
// with the phone's shape, and a click computed for that size hits the button.
class FitShell : public ui::ApplicationDelegate {
 public:
  ~FitShell() override {
    if (timer)
      timer->invalidate();
  }
  std::shared_ptr<ui::Window> main;
  std::shared_ptr<base::Timer> timer;
  int taps = 0, step = 0;
  int width = 0, height = 0;

  bool didFinishLaunching(ui::Application&, const base::Value&) override {
    main = std::make_shared<ui::Window>();
    auto root = std::make_shared<ui::ViewController>();
    auto button = ui::Button::make();
    button->setFrame({50, 50, 100, 44});
    button->addAction([this](ui::Control&, uint32_t) { ++taps; }, ui::ControlEventTouchUpInside);
    root->view()->addSubview(button);
    main->setRootViewController(root);
    main->makeKeyAndVisible();
    timer = base::Timer::scheduled(0.1, true, [this](base::Timer&) { tick(); });
    return true;
  }
  void tick() {
    if (step++ == 0) {
      SDL_Window* w = SDL_GetWindowFromID(1);
      ASSERT_TRUE(w);
      SDL_GetWindowSize(w, &width, &height);
      host::Viewport viewport({750, 1334}, {double(width), double(height)});
      const double s = viewport.scale();
      push(mouse(SDL_MOUSEBUTTONDOWN, int(100 * 2 * s), int(72 * 2 * s)));
      push(mouse(SDL_MOUSEBUTTONUP, int(100 * 2 * s), int(72 * 2 * s)));
      return;
    }
    pushQuit();
    timer->invalidate();
  }
};

TEST(HostWindow, OpensFittedToTheDisplayWithThePhonesShape) {
  hosttest::DummyDesktop desktop;
  auto& app = ui::Application::shared();
  auto shell = std::make_shared<FitShell>();
  app.setDelegate(shell);
  host::Options options;
  options.maxSeconds = 5.0;
  EXPECT_EQ(host::run(app, options), 0);
  EXPECT_LE(shell->height, 768 - 48);
  EXPECT_GT(shell->height, 600);
  EXPECT_NEAR(double(shell->width) / shell->height, 750.0 / 1334.0, 0.01);
  EXPECT_EQ(shell->taps, 1);
  shell->main->setHidden(true);
}

}  // namespace
