#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

class LimitingDelegate : public TextFieldDelegate {
 public:
  size_t maxUnits = 5;
  std::vector<std::pair<gfx::TextRange, std::string>> asked;
  int returns = 0;
  bool shouldChangeCharactersInRange(TextField& field,
                                     gfx::TextRange range,
                                     const std::string& replacement) override {
    asked.emplace_back(range, replacement);
    // The usual length limit in UTF-16 units.
    const size_t now = base::Text::utf16Length(field.text());
    return now - range.length + base::Text::utf16Length(replacement) <= maxUnits;
  }
  bool textFieldShouldReturn(TextField& field) override {
    ++returns;
    field.resignFirstResponder();
    return false;
  }
};

class TextInputTest : public ::testing::Test {
 protected:
  base::ScopedManualClock clock;
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::vector<std::pair<std::string, base::Value>> notes;
  base::ObserverToken token;
  void SetUp() override {
    window->makeKeyAndVisible();
    auto& center = base::NotificationCenter::defaultCenter();
    token = base::ObserverToken(
        center, center.addObserver(this, "", nullptr, [this](const base::Notification& n) {
          if (n.name.rfind("Keyboard", 0) == 0)
            notes.emplace_back(n.name, n.userInfo);
        }));
  }
  void TearDown() override {
    window->endEditing(true);
    clock.advance(1);
    window->setHidden(true);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& [name, info] : notes) {
      if (name.find("ChangeFrame") == std::string::npos)
        out.push_back(name);
    }
    return out;
  }
};

TEST_F(TextInputTest, FirstResponderShowsAndHidesTheKeyboard) {
  auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
  window->addSubview(field);
  EXPECT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(field->isEditing());
  EXPECT_TRUE(Keyboard::shared().isVisible());
  ASSERT_EQ(names(), std::vector<std::string>{kKeyboardWillShowNotification});
  const base::Value& info = notes.back().second;
  EXPECT_EQ(info[kKeyboardAnimationDurationUserInfoKey].doubleValue(), 0.25);
  EXPECT_EQ(Keyboard::rectFromValue(info[kKeyboardFrameEndUserInfoKey]),
            (gfx::Rect{0, 667 - 216, 375, 216}));
  EXPECT_EQ(Keyboard::rectFromValue(info[kKeyboardFrameBeginUserInfoKey]),
            (gfx::Rect{0, 667, 375, 216}));
  clock.advance(0.3);
  EXPECT_EQ(names().back(), kKeyboardDidShowNotification);
  // The keyboard can be found in the window list, as code that measures it expects.
  double found = 0;
  for (auto& w : Window::windows()) {
    if (w->className() == "Window")
      continue;
    for (auto& sub : w->subviews()) {
      if (sub->description().rfind("<InputSetContainerView", 0) != 0)
        continue;
      for (auto& host : sub->subviews()) {
        if (host->description().rfind("<InputSetHost", 0) == 0)
          found = host->frame().height();
      }
    }
  }
  EXPECT_EQ(found, 216);
  // It does not take touches meant for the window below.
  EXPECT_TRUE(Window::windows().back()->hitTest({100, 100}) == nullptr);

  // Moving to another field keeps the keyboard up.
  auto other = std::make_shared<TextField>(gfx::Rect{10, 140, 200, 30});
  window->addSubview(other);
  notes.clear();
  other->becomeFirstResponder();
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(names(), std::vector<std::string>{kKeyboardWillShowNotification});

  notes.clear();
  other->resignFirstResponder();
  clock.advance(0.3);
  EXPECT_EQ(names(), (std::vector<std::string>{kKeyboardWillHideNotification,
                                               kKeyboardDidHideNotification}));
  EXPECT_FALSE(Keyboard::shared().isVisible());
  EXPECT_EQ(Window::windows().back(), window);

  // A tap on a field starts editing; leaving the window ends it.
  window->sendTouch(TouchPhase::Began, {50, 110});
  window->sendTouch(TouchPhase::Ended, {50, 110});
  EXPECT_TRUE(field->isFirstResponder());
  field->removeFromSuperview();
  EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(TextInputTest, WithoutAnOnScreenKeyboardEditingPostsNoKeyboardAtAll) {
  Keyboard::shared().setHasOnScreenKeyboard(false);
  auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
  window->addSubview(field);
  EXPECT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(field->isEditing()) << "typing still goes to the field";
  clock.advance(0.3);
  EXPECT_FALSE(Keyboard::shared().isVisible());
  EXPECT_EQ(Window::windows().back(), window) << "no keyboard window";
  field->resignFirstResponder();
  clock.advance(0.3);
  EXPECT_EQ(names(), std::vector<std::string>{});
  // Taken away while it is up: it goes, and what made room for it hears so.
  Keyboard::shared().setHasOnScreenKeyboard(true);
  field->becomeFirstResponder();
  clock.advance(0.3);
  notes.clear();
  Keyboard::shared().setHasOnScreenKeyboard(false);
  clock.advance(0.3);
  EXPECT_FALSE(Keyboard::shared().isVisible());
  EXPECT_EQ(names().back(), kKeyboardDidHideNotification);
  Keyboard::shared().setHasOnScreenKeyboard(true);
  field->resignFirstResponder();
}

TEST_F(TextInputTest, TypingAsksTheDelegateWithUtf16Ranges) {
  auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
  auto delegate = std::make_shared<LimitingDelegate>();
  field->setDelegate(delegate);
  window->addSubview(field);
  int changes = 0;
  field->addAction([&](Control&, uint32_t) { ++changes; }, ControlEventEditingChanged);
  field->insertText("x");  // not editing yet: nothing happens
  EXPECT_EQ(field->text(), "");
  field->becomeFirstResponder();
  window->sendText("ab");
  window->sendText("😀");  // two UTF-16 units
  EXPECT_EQ(field->text(), "ab😀");
  ASSERT_EQ(delegate->asked.size(), 2u);
  EXPECT_EQ(delegate->asked[1].first, (gfx::TextRange{2, 0}));
  window->sendText("cd");  // would make 6 units: refused
  EXPECT_EQ(field->text(), "ab😀");
  window->sendBackspace();  // removes the whole emoji
  EXPECT_EQ(delegate->asked.back().first, (gfx::TextRange{2, 2}));
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(changes, 3);
  EXPECT_FALSE(field->replaceRange({5, 1}, "z"));  // outside the text
  field->setSecureTextEntry(true);
  EXPECT_EQ(field->displayedText(), "\u2022\u2022");
  window->sendReturn();
  EXPECT_EQ(delegate->returns, 1);
  EXPECT_FALSE(field->isFirstResponder());
}

// A one-line field holds what a phone keyboard can type: whether typed or pasted, a line break
// or tab goes in as a blank and every other control character stays out (the delegate is asked
// about what goes in, and a change of nothing but control characters is none); emoji, joiners
// and other text stay as they are.
TEST_F(TextInputTest, AOneLineFieldTakesNoControlCharactersTypedOrPasted) {
  struct Recorder : TextFieldDelegate {
    std::vector<std::string> asked;
    bool shouldChangeCharactersInRange(TextField&,
                                       gfx::TextRange,
                                       const std::string& replacement) override {
      asked.push_back(replacement);
      return true;
    }
  };
  enum class How { Typed, Pasted };
  struct Case {
    const char* name;
    How how;
    std::string input;
    std::string after;  // the field's text, from "x"; unchanged: nothing asked or sent
  };
  const Case cases[] = {
      {"a typed control character", How::Typed, "\x01", "x"},
      {"a typed NUL", How::Typed, std::string("\0", 1), "x"},
      {"a typed DEL", How::Typed, "\x7f", "x"},
      {"a typed escape sequence", How::Typed, "\x1b[A", "x[A"},
      {"a typed tab", How::Typed, "\t", "x "},
      {"a typed C1 control", How::Typed, "\xC2\x9B", "x"},
      {"typed text around a control", How::Typed,
       "a\x02"
       "b",
       "xab"},
      {"typed Chinese", How::Typed, "直播", "x直播"},
      {"a pasted control character", How::Pasted,
       "a\x01"
       "b",
       "xab"},
      {"a pasted NUL", How::Pasted, std::string("a\0b", 3), "xab"},
      {"a pasted DEL", How::Pasted,
       "a\x7f"
       "b",
       "xab"},
      {"a pasted tab", How::Pasted, "a\tb", "xa b"},
      {"a pasted line break", How::Pasted, "a\nb", "xa b"},
      {"a pasted CR LF, one blank", How::Pasted, "a\r\nb", "xa b"},
      {"a pasted CR", How::Pasted, "a\rb", "xa b"},
      {"a pasted vertical tab and form feed", How::Pasted, "a\vb\fc", "xa b c"},
      {"pasted C1 controls", How::Pasted,
       "a\xC2\x80"
       "b\xC2\x9F"
       "c",
       "xabc"},
      {"a pasted next-line control", How::Pasted,
       "a\xC2\x85"
       "b",
       "xa b"},
      {"pasted line and paragraph separators", How::Pasted, "a\u2028b\u2029c", "xa b c"},
      {"a paste of nothing but controls", How::Pasted, "\x01\x02\x7f", "x"},
      {"a pasted emoji with a skin tone", How::Pasted, "👍🏽", "x👍🏽"},
      {"a pasted family joined by joiners", How::Pasted, "👨‍👩‍👧",
       "x👨‍👩‍👧"},
      {"pasted Latin-1 letters next to C1", How::Pasted,
       "\xC2\xA0"
       "é",
       "x\xC2\xA0"
       "é"},
      {"pasted broken bytes", How::Pasted, "a\xff", "xa\uFFFD"},
  };
  auto& board = Pasteboard::general();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
    auto recorder = std::make_shared<Recorder>();
    field->setDelegate(recorder);
    int changes = 0;
    field->addAction([&](Control&, uint32_t) { ++changes; }, ControlEventEditingChanged);
    window->addSubview(field);
    field->becomeFirstResponder();
    field->setText("x");
    if (c.how == How::Typed) {
      window->sendText(c.input);
    } else {
      board.setString(c.input);
      window->sendKeyCommand(KeyCommand::Paste);
    }
    EXPECT_EQ(field->text(), c.after);
    const bool changed = c.after != "x";
    EXPECT_EQ(changes, changed ? 1 : 0);
    EXPECT_EQ(recorder->asked,
              changed ? std::vector<std::string>{c.after.substr(1)} : std::vector<std::string>{});
    field->removeFromSuperview();
  }
  board.setString("");
}

// A view standing for a dialog that answers Return (or lets it pass).
class ReturnTakingView : public View {
 public:
  explicit ReturnTakingView(bool takes) : takes_(takes) {}
  bool insertNewline() override {
    ++asked;
    return takes_;
  }
  int asked = 0;

 private:
  bool takes_;
};

// Return goes to a dialog shown over the screen being typed in, never to the field under it, even
// when the dialog does not take it; with nothing focused to the topmost dialog that takes it; a
// view under the typing, or hidden, leaves it to the field.
TEST_F(TextInputTest, ReturnGoesToADialogAboveTheTypingBeforeTheField) {
  struct Case {
    const char* name;
    bool dialogTakes;
    bool dialogAbove;
    bool dialogHidden;
    bool fieldFocused;
    int dialogAsked;
    int fieldReturns;
  };
  const Case cases[] = {
      {"over the typing", true, true, false, true, 1, 0},
      {"over the typing, not taking it", false, true, false, true, 1, 0},
      {"under the typing", true, false, false, true, 0, 1},
      {"hidden over the typing", true, true, true, true, 0, 1},
      {"nothing focused", true, false, false, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = std::make_shared<View>(gfx::Rect{0, 0, 320, 480});
    auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
    auto delegate = std::make_shared<LimitingDelegate>();
    field->setDelegate(delegate);
    screen->addSubview(field);
    auto dialog = std::make_shared<ReturnTakingView>(c.dialogTakes);
    dialog->setFrame(window->bounds());
    dialog->setHidden(c.dialogHidden);
    if (c.dialogAbove) {
      window->addSubview(screen);
      window->addSubview(dialog);
    } else {
      window->addSubview(dialog);
      window->addSubview(screen);
    }
    if (c.fieldFocused) {
      ASSERT_TRUE(field->becomeFirstResponder());
    }
    window->sendReturn();
    EXPECT_EQ(dialog->asked, c.dialogAsked);
    EXPECT_EQ(delegate->returns, c.fieldReturns);
    field->resignFirstResponder();
    screen->removeFromSuperview();
    dialog->removeFromSuperview();
  }
}

TEST_F(TextInputTest, ClearButtonEmptiesTheField) {
  auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
  field->setClearButtonMode(TextFieldViewMode::WhileEditing);
  window->addSubview(field);
  field->setText("hello");
  EXPECT_FALSE(field->isClearButtonVisible());
  field->becomeFirstResponder();
  ASSERT_TRUE(field->isClearButtonVisible());
  const gfx::Rect c = field->clearButtonRect();
  const gfx::Point p = field->convertPointTo({c.midX(), c.midY()}, nullptr);
  window->sendTouch(TouchPhase::Began, p);
  window->sendTouch(TouchPhase::Ended, p);
  EXPECT_EQ(field->text(), "");
}

// The desktop's clipboard as another program leaves it: text, or something that is not text
// (a picture), which a text read answers with nothing.
class DesktopDouble : public DesktopClipboard {
 public:
  std::optional<std::string> held;
  std::optional<std::string> text() const override { return held; }
  void setText(const std::string& text) override {
    held = text.empty() ? std::nullopt : std::optional<std::string>(text);
  }
};

// What Ctrl+V in a field of at most five units inserts once another program has put something
// on the desktop clipboard after the app copied "pwd": never the app's older copy.
TEST_F(TextInputTest, APasteInsertsWhatTheDesktopHoldsNowOrNothing) {
  struct Case {
    std::string name;
    std::optional<std::string> desktop;  // what the other program left there
    std::string pasted;                  // the field afterwards
    std::optional<std::string> board;    // what the pasteboard then answers
  };
  const std::string huge(10 * 1024 * 1024, 'x');
  const std::vector<Case> cases = {
      {"a picture", std::nullopt, "", std::nullopt},
      {"emptied", std::string(), "", std::nullopt},
      {"a short text", "abc", "abc", "abc"},
      {"a text too large for the field", huge, "", huge},
  };
  auto& board = Pasteboard::general();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto desktop = std::make_shared<DesktopDouble>();
    board.setDesktopClipboard(desktop);
    auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
    auto delegate = std::make_shared<LimitingDelegate>();
    field->setDelegate(delegate);
    window->addSubview(field);
    field->becomeFirstResponder();
    board.setString("pwd");
    const int64_t before = board.changeCount();
    desktop->held = c.desktop;
    window->sendKeyCommand(KeyCommand::Paste);
    EXPECT_EQ(field->text(), c.pasted);
    EXPECT_EQ(board.string(), c.board);
    EXPECT_EQ(board.changeCount(), before + 1);
    field->removeFromSuperview();
  }
  // Without a desktop the pasteboard is the app's own again.
  board.setDesktopClipboard(nullptr);
  board.setString("own");
  EXPECT_EQ(board.string(), "own");
}

// A field of five units takes a paste only whole and within its bound, counted as the text
// would hold it; one beyond is refused whole, however large, and the delegate hears of it
// instead of being asked about the change.
TEST_F(TextInputTest, APasteBeyondTheFieldsBoundIsRefusedWholeAndTold) {
  struct Told : TextFieldDelegate {
    int asked = 0;
    int refused = 0;
    bool shouldChangeCharactersInRange(TextField&, gfx::TextRange, const std::string&) override {
      ++asked;
      return true;
    }
    void textFieldDidRefusePaste(TextField&) override { ++refused; }
  };
  struct Case {
    const char* name;
    std::string before;
    std::string pasted;
    std::string after;  // the text after the paste (the text before: refused)
  };
  const Case cases[] = {
      {"up to the bound", "ab", "cde", "abcde"},
      {"one unit past it", "ab", "cdef", "ab"},
      {"a character of two units past it", "abcd", "\U0001F600", "abcd"},
      {"three bytes a unit, up to the bound", "", "直播直播直", "直播直播直"},
      {"broken bytes, one unit each", "", "\xff\xff\xff\xff\xff\xff", ""},
      {"a line break, as the blank it becomes", "", "a\nb", "a b"},
      {"sixteen megabytes", "", std::string(16u << 20, 'x'), ""},
  };
  auto& board = Pasteboard::general();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
    field->setMaxLength(5);
    auto told = std::make_shared<Told>();
    field->setDelegate(told);
    window->addSubview(field);
    field->becomeFirstResponder();
    field->setText(c.before);
    board.setString(c.pasted);
    window->sendKeyCommand(KeyCommand::Paste);
    const bool refused = c.after == c.before;
    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ(told->refused, refused ? 1 : 0);
    EXPECT_EQ(told->asked, refused ? 0 : 1);
    field->removeFromSuperview();
  }
  board.setString("");
}

// Asking the pasteboard changes nothing, even once another program has copied something:
// what the app holds stays, uncounted, until a paste begins and takes the desktop's copy in.
TEST_F(TextInputTest, ThePasteboardsGettersChangeNothingUntilAPaste) {
  auto picture = gfx::Image::filled(gfx::Color::redColor(), {2, 2});
  struct Case {
    const char* name;
    std::function<void(Pasteboard&)> copy;  // what the app copied
    std::vector<std::string> strings;
    bool picture;
  };
  const Case cases[] = {
      {"texts",
       [](Pasteboard& b) {
         b.setStrings({"one", "two"});
       },
       {"one", "two"},
       false},
      {"a picture", [&](Pasteboard& b) { b.setImage(picture); }, {}, true},
  };
  auto& board = Pasteboard::general();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto desktop = std::make_shared<DesktopDouble>();
    board.setDesktopClipboard(desktop);
    c.copy(board);
    const int64_t count = board.changeCount();
    desktop->held = "elsewhere";
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(board.changeCount(), count);
      EXPECT_EQ(board.strings(), c.strings);
      EXPECT_EQ(board.hasStrings(), !c.strings.empty());
      EXPECT_EQ(board.string(),
                c.strings.empty() ? std::nullopt : std::optional<std::string>(c.strings[0]));
      EXPECT_EQ(board.image() != nullptr, c.picture);
    }
    auto field = std::make_shared<TextField>(gfx::Rect{10, 100, 200, 30});
    window->addSubview(field);
    field->becomeFirstResponder();
    window->sendKeyCommand(KeyCommand::Paste);
    EXPECT_EQ(field->text(), "elsewhere");
    EXPECT_EQ(board.strings(), std::vector<std::string>{"elsewhere"});
    EXPECT_EQ(board.image(), nullptr);
    EXPECT_EQ(board.changeCount(), count + 1);
    field->removeFromSuperview();
  }
  board.setDesktopClipboard(nullptr);
}

TEST(Pasteboard, AGetterAnswersAValueThatALaterReadLeavesAlone) {
  auto desktop = std::make_shared<DesktopDouble>();
  auto& board = Pasteboard::general();
  board.setDesktopClipboard(desktop);
  board.setStrings({"one", "two"});
  const auto& held = board.strings();
  desktop->held = "elsewhere";
  board.takeDesktopChange();
  EXPECT_EQ(board.string(), "elsewhere");
  EXPECT_EQ(held, (std::vector<std::string>{"one", "two"}));
  board.setDesktopClipboard(nullptr);
}

TEST(TextFieldDrawing, APlaceholderFollowsTheFieldsAlignment) {
  struct Case {
    gfx::TextAlignment alignment;
    double inkMid;  // where the middle of the drawn placeholder belongs, in points
  };
  const Case cases[] = {{gfx::TextAlignment::Left, 0},
                        {gfx::TextAlignment::Center, 100},
                        {gfx::TextAlignment::Right, 200}};
  for (const Case& c : cases) {
    auto window = std::make_shared<Window>(gfx::Rect{0, 0, 200, 30});
    window->setBackgroundColor(gfx::Color::whiteColor());
    auto field = std::make_shared<TextField>(gfx::Rect{0, 0, 200, 30});
    field->setFont(gfx::Font::systemFont(16));
    field->setPlaceholder("未填写");
    field->setPlaceholderColor(gfx::Color::blackColor());
    field->setTextAlignment(c.alignment);
    window->addSubview(field);
    auto image = window->snapshotImage(1);
    ASSERT_TRUE(image);
    int first = -1, last = -1;
    for (int x = 0; x < image->pixelWidth(); ++x) {
      for (int y = 0; y < image->pixelHeight(); ++y) {
        if (image->pixelAt(x, y).red() < 0.5) {
          if (first < 0)
            first = x;
          last = x;
          break;
        }
      }
    }
    ASSERT_GE(first, 0) << static_cast<int>(c.alignment);
    const double width = last - first;
    const double expected = std::clamp(c.inkMid, width / 2, 200 - width / 2);
    EXPECT_NEAR((first + last) / 2.0, expected, 4) << static_cast<int>(c.alignment);
  }
}

// A selection is drawn as a tinted band behind its characters, in place of the caret, at any
// alignment; it goes when the field is left.
TEST(TextFieldDrawing, ASelectionIsDrawnBehindItsCharactersInPlaceOfTheCaret) {
  base::ScopedManualClock clock;
  for (const auto alignment : {gfx::TextAlignment::Left, gfx::TextAlignment::Right}) {
    SCOPED_TRACE(static_cast<int>(alignment));
    auto window = std::make_shared<Window>(gfx::Rect{0, 0, 200, 30});
    window->setBackgroundColor(gfx::Color::whiteColor());
    auto field = std::make_shared<TextField>(gfx::Rect{0, 0, 200, 30});
    field->setFont(gfx::Font::systemFont(16));
    field->setTextAlignment(alignment);
    field->setText("abcdef");
    window->addSubview(field);
    window->makeKeyAndVisible();
    ASSERT_TRUE(field->becomeFirstResponder());
    const gfx::Rect caret = field->caretRect();
    const auto plain = window->snapshotImage(1);
    field->setSelectedRange({2, 2});
    EXPECT_EQ(field->selectedRange(), (gfx::TextRange{2, 2}));
    const gfx::Rect band = field->selectionRect();
    const double before = gfx::TextLayout::measure("ab", field->font()).width;
    const double selected = gfx::TextLayout::measure("abcd", field->font()).width - before;
    EXPECT_NEAR(band.width(), selected, 1);
    EXPECT_NEAR(band.x() - field->textRect().x(),
                alignment == gfx::TextAlignment::Left
                    ? before
                    : 200 - gfx::TextLayout::measure("abcdef", field->font()).width + before,
                1);
    const auto marked = window->snapshotImage(1);
    ASSERT_TRUE(plain && marked);
    // Every pixel that changed is in the band or where the caret stood; most of the band did.
    int inBand = 0, elsewhere = 0;
    for (int x = 0; x < marked->pixelWidth(); ++x) {
      for (int y = 0; y < marked->pixelHeight(); ++y) {
        const gfx::Color a = plain->pixelAt(x, y), b = marked->pixelAt(x, y);
        if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                std::abs(a.blue() - b.blue()) <
            0.05)
          continue;
        const gfx::Point p{x + 0.5, y + 0.5};
        if (band.insetBy(-1, -1).contains(p))
          ++inBand;
        else if (!caret.insetBy(-1, -1).contains(p))
          ++elsewhere;
      }
    }
    EXPECT_GT(inBand, band.width() * band.height() / 2);
    EXPECT_EQ(elsewhere, 0);
    field->resignFirstResponder();
    EXPECT_EQ(field->selectedRange().length, 0u);
    EXPECT_EQ(field->selectionRect().width(), 0);
    window->setHidden(true);
  }
}

// A paste far longer than a layout keeps: the field keeps the text whole and shows the end
// where the caret is, so what is typed there shows as it would after a short text.
TEST(TextFieldDrawing, TypingAfterAHugePasteShowsWhatIsTyped) {
  std::string huge;
  for (int i = 0; i < 300000 / 8; ++i)
    huge += "Live 直播 ";
  for (const bool secure : {false, true}) {
    auto drawn = [&](const std::string& text, std::shared_ptr<TextField>* out = nullptr) {
      auto window = std::make_shared<Window>(gfx::Rect{0, 0, 200, 30});
      window->setBackgroundColor(gfx::Color::whiteColor());
      auto field = std::make_shared<TextField>(gfx::Rect{0, 0, 200, 30});
      field->setFont(gfx::Font::systemFont(16));
      field->setSecureTextEntry(secure);
      field->setText(text);
      EXPECT_TRUE(field->replaceRange({field->caretPosition(), 0}, "XYZ"));
      window->addSubview(field);
      if (out)
        *out = field;
      return window->snapshotImage(2);
    };
    std::shared_ptr<TextField> field;
    auto afterHuge = drawn(huge, &field);
    EXPECT_EQ(field->text(), huge + "XYZ") << secure;
    auto afterShort = drawn("Live 直播 Live 直播 Live 直播 Live 直播 Live 直播 ");
    ASSERT_TRUE(afterHuge && afterShort);
    // Both end at the right edge; the points they start from differ by a fraction of a pixel.
    const auto result = gfx::ImageCompare::compare(*afterHuge, *afterShort, {60, 0.01, {}});
    EXPECT_TRUE(result) << (secure ? "secure: " : "") << result.message;
  }
}

}  // namespace
}  // namespace ui
