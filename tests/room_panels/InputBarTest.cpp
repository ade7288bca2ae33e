/*
 * Tests the room's input bar in its two modes, which the placeholder selects. In topic mode,
 * typing is cut to 20 units and a topic already in the shared config's list is refused. In keyword
 * mode, any length is kept until Done refuses a keyword past its bound. Each bar's delegate
 * records every text handed over at Done, so an empty record means the bar refused. Text arrives
 * either straight into the field with a change notice or through a real window as keystrokes,
 * pastes and touches. The shared progress HUD's text shows which message was given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ZunoLiveConfig.h"
#include "platform/base/Text.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "room_panels/ZunoLiveSearchBarView.h"
#include "tests/room_panels/PanelTestHome.h"
#include "uikit/ProgressHUD.h"

namespace {

// Records each text the bar hands over at Done, in order.
class RecordingBarDelegate : public ZunoLiveSearchBarDelegate {
 public:
  void searchBarDidEndEdit(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class InputBarTest : public ::testing::Test {
 protected:
  // Each test starts with two topics listed, so a typed topic that matches one of them is refused.
  void SetUp() override {
    base::Value::Array topics;
    topics.emplace_back("唱歌");
    topics.emplace_back("聊天");
    ZunoLiveConfig::sharedConfig().setCurrentTopicArray(base::Value(std::move(topics)));
  }
  // Builds a bar in the mode its placeholder selects, wired to the recording delegate.
  std::shared_ptr<ZunoLiveSearchBarView> bar(const char* placeholder) {
    auto view = ZunoLiveSearchBarView::make(placeholder);
    view->setDelegate(delegate_);
    return view;
  }
  // Types `text` as a paste would: the field changes, then the bar hears of it.
  static void paste(ZunoLiveSearchBarView& bar, const std::string& text) {
    bar.searchField()->setText(text);
    bar.textDidChange(*bar.searchField());
  }
  static void pressDone(ZunoLiveSearchBarView& bar) {
    // Done is the field's return key.
    bar.textFieldShouldReturn(*bar.searchField());
  }

  PanelTestHome home_;
  std::shared_ptr<RecordingBarDelegate> delegate_ = std::make_shared<RecordingBarDelegate>();
};

// Letters and Han characters count one unit each and are cut at 20. The emoji counts two: after 19
// letters it would make 21 and is dropped whole, while after 18 it fits exactly at 20 and the
// trailing x is dropped. The keyword bar keeps all 25 letters.
TEST_F(InputBarTest, TopicTypingIsCutToTwentyUnitsWithoutSplittingAPair) {
  struct Case {
    std::string typed;
    std::string kept;
  } cases[] = {
      {std::string(25, 'a'), std::string(20, 'a')},
      {"一二三四五六七八九十一二三四五六七八九十多", "一二三四五六七八九十一二三四五六七八九十"},
      // 19 units, then a character of two units: it does not fit and goes whole.
      {std::string(19, 'b') + "😀", std::string(19, 'b')},
      {std::string(18, 'c') + "😀x", std::string(18, 'c') + "😀"},
  };
  auto topicBar = bar(ZunoLiveSearchBarView::kTopicPlaceholder);
  for (const auto& c : cases) {
    paste(*topicBar, c.typed);
    EXPECT_EQ(topicBar->searchField()->text(), c.kept);
    // A cut through the middle of a pair would leave invalid UTF-8.
    EXPECT_TRUE(base::Text::isValidUtf8(topicBar->searchField()->text()));
  }
  auto keywordBar = bar(ZunoLiveSearchBarView::kKeywordPlaceholder);
  paste(*keywordBar, std::string(25, 'a'));
  EXPECT_EQ(keywordBar->searchField()->text(), std::string(25, 'a'));
}

// Empty text, spaces, tabs, newlines, ideographic spaces and no-break spaces are all blank. Each
// mode refuses them with its own message, and no text reaches the delegate.
TEST_F(InputBarTest, BlankTextIsRefusedWithTheModesMessage) {
  const std::string blanks[] = {"", "   ", "\n\t", "\u3000\u3000", "\u00a0 "};
  struct Mode {
    const char* placeholder;
    const char* message;
  } modes[] = {{ZunoLiveSearchBarView::kTopicPlaceholder, "请输入自定义话题"},
               {ZunoLiveSearchBarView::kKeywordPlaceholder, "请输入屏蔽词"}};
  for (const auto& mode : modes) {
    auto view = bar(mode.placeholder);
    for (const auto& blank : blanks) {
      view->searchField()->setText(blank);
      pressDone(*view);
      EXPECT_EQ(PanelTestHome::hudText(), mode.message);
    }
  }
  EXPECT_TRUE(delegate_->texts.empty());
}

// The list check trims first, so ASCII and ideographic spaces around a listed topic still match. A
// refused text stays in the field, and an accepted topic is handed over untrimmed.
TEST_F(InputBarTest, TopicAlreadyListedIsRefusedOnceTrimmed) {
  auto view = bar(ZunoLiveSearchBarView::kTopicPlaceholder);
  view->searchField()->setText("  唱歌\u3000");
  pressDone(*view);
  EXPECT_EQ(PanelTestHome::hudText(), "话题列表中已有该话题，请重新输入");
  EXPECT_TRUE(delegate_->texts.empty());
  EXPECT_EQ(view->searchField()->text(), "  唱歌\u3000") << "a refused text stays";

  view->searchField()->setText(" 跳舞 ");
  pressDone(*view);
  ASSERT_EQ(delegate_->texts.size(), 1u);
  EXPECT_EQ(delegate_->texts[0], " 跳舞 ") << "handed over as typed";
}

// Keywords skip the topic-list check, so the same word is handed over both times.
TEST_F(InputBarTest, KeywordsAreNeverComparedWithAnyList) {
  auto view = bar(ZunoLiveSearchBarView::kKeywordPlaceholder);
  for (int i = 0; i < 2; ++i) {
    view->searchField()->setText("唱歌");
    pressDone(*view);
  }
  EXPECT_EQ(delegate_->texts, (std::vector<std::string>{"唱歌", "唱歌"}));
}

// A keyword longer than the site keeps is never sent to be refused after the field was
// emptied: a paste of any length stays whole in the field, and Done refuses a keyword past the
// bound saying it, with what was typed and pasted kept to be shortened.
TEST_F(InputBarTest, AKeywordBeyondItsBoundIsRefusedAtDoneSayingWhyAndTheTextStays) {
  auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  window->makeKeyAndVisible();
  auto view = bar(ZunoLiveSearchBarView::kKeywordPlaceholder);
  view->setFrame({0, 600, 375, 44});
  window->addSubview(view);
  auto field = view->searchField();
  // Begins editing through the bar so the window's key events reach the field.
  view->searchFieldBeginEditing();
  ASSERT_TRUE(field->isFirstResponder());
  window->sendText("ab");

  const std::string longPaste(300, 'k');
  ui::Pasteboard::general().setString(longPaste);
  window->sendKeyCommand(ui::KeyCommand::Paste);
  // 300 letters pasted after ab stay whole with no message; only Done refuses them.
  EXPECT_EQ(field->text(), "ab" + longPaste);
  EXPECT_EQ(PanelTestHome::hudText(), "");
  pressDone(*view);
  EXPECT_EQ(PanelTestHome::hudText(), ZunoLiveSearchBarView::kKeywordTooLongText);
  EXPECT_TRUE(delegate_->texts.empty());
  EXPECT_EQ(field->text(), "ab" + longPaste);

  // Clears the shared HUD so the second check cannot pass on the first refusal's message.
  ProgressHUD::resetSharedForTesting();
  // kKeywordMaxUnits letters fit exactly. One more x puts the text past the bound, and a backspace
  // brings it back so Done hands it over.
  const std::string fits(ZunoLiveSearchBarView::kKeywordMaxUnits, 'k');
  window->sendKeyCommand(ui::KeyCommand::SelectAll);
  ui::Pasteboard::general().setString(fits);
  window->sendKeyCommand(ui::KeyCommand::Paste);
  window->sendText("x");
  pressDone(*view);
  EXPECT_EQ(PanelTestHome::hudText(), ZunoLiveSearchBarView::kKeywordTooLongText);
  EXPECT_TRUE(delegate_->texts.empty());
  EXPECT_EQ(field->text(), fits + "x");

  window->sendBackspace();
  pressDone(*view);
  EXPECT_EQ(delegate_->texts, (std::vector<std::string>{fits}));
  window->setHidden(true);
}

// A paste goes into the field as typing does: whole in the keyword field, whatever its length,
// and in the topic field cut to the topic's 20 units.
TEST_F(InputBarTest, APasteStaysWholeInTheKeywordFieldAndIsCutToTwentyInTheTopicField) {
  struct Case {
    const char* name;
    const char* placeholder;
    std::string typed;
    std::string pasted;
    std::string kept;
  };
  const std::string letters25(25, 'a');
  const std::string han25 = "一二三四五六七八九十一二三四五六七八九十一二三四五";
  // In the last case, xy take 2 of the 20 units, leaving room for 18 Han characters of three UTF-8
  // bytes each, hence substr(0, 18 * 3).
  const Case cases[] = {
      {"25 letters as a keyword", ZunoLiveSearchBarView::kKeywordPlaceholder, "", letters25,
       letters25},
      {"25 characters after typing, as a keyword", ZunoLiveSearchBarView::kKeywordPlaceholder, "xy",
       han25, "xy" + han25},
      {"25 letters as a topic", ZunoLiveSearchBarView::kTopicPlaceholder, "", letters25,
       std::string(20, 'a')},
      {"25 characters after typing, as a topic", ZunoLiveSearchBarView::kTopicPlaceholder, "xy",
       han25, "xy" + han25.substr(0, 18 * 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->makeKeyAndVisible();
    auto view = bar(c.placeholder);
    view->setFrame({0, 600, 375, 44});
    window->addSubview(view);
    view->searchFieldBeginEditing();
    ASSERT_TRUE(view->searchField()->isFirstResponder());
    window->sendText(c.typed);
    ui::Pasteboard::general().setString(c.pasted);
    window->sendKeyCommand(ui::KeyCommand::Paste);
    EXPECT_EQ(view->searchField()->text(), c.kept);
    EXPECT_EQ(PanelTestHome::hudText(), "");
    // Ends editing before the window is hidden and the next case starts.
    view->searchFieldEndEditing();
    window->setHidden(true);
  }
  EXPECT_TRUE(delegate_->texts.empty());
}

// updateSearchBarText sets the text without editing, so ending then keeps it. Once editing has
// begun, ending resigns the field and empties it.
TEST_F(InputBarTest, EndingEditingEmptiesOnlyAnEditingField) {
  auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  window->makeKeyAndVisible();
  auto view = bar(ZunoLiveSearchBarView::kKeywordPlaceholder);
  view->setFrame({0, 600, 375, 44});
  window->addSubview(view);
  view->updateSearchBarText("留着");
  view->searchFieldEndEditing();
  EXPECT_EQ(view->searchField()->text(), "留着");

  view->searchFieldBeginEditing();
  EXPECT_TRUE(view->searchField()->isFirstResponder());
  view->searchFieldEndEditing();
  EXPECT_FALSE(view->searchField()->isFirstResponder());
  EXPECT_EQ(view->searchField()->text(), "");
  window->setHidden(true);
}

// On the phone the room moves the bar with the keyboard. At a desktop no keyboard comes up to
// carry it: however its field comes to be edited (here a click at the field's left edge), the
// bar stands over the row it was given, else where the keyboard's top edge would be, and shows
// what is typed.
TEST_F(InputBarTest, AtADesktopTheBarBeingTypedInStandsOverItsRowElseWhereTheKeyboardsTopWouldBe) {
  // Puts the shared keyboard's on-screen flag back when the test leaves, even when an assertion
  // leaves it early.
  struct PhoneKeyboardAfterwards {
    ~PhoneKeyboardAfterwards() { ui::Keyboard::shared().setHasOnScreenKeyboard(true); }
  } phoneKeyboardAfterwards;
  struct Case {
    const char* name;
    bool onScreenKeyboard;
    bool withRow;
    gfx::Rect barFrame;
  };
  auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  window->makeKeyAndVisible();
  // Where the keyboard's top would be: the window height less kHeight. Without a row, the desktop
  // bar sits its 44 points above that.
  const double keyboardTop = window->bounds().height() - ui::Keyboard::kHeight;
  const gfx::Rect resting{0, 600, 375, 44};
  auto holder = ui::View::make({100, 300, 275, 200});
  window->addSubview(holder);
  auto row = ui::View::make({0, 20, 275, 55});
  holder->addSubview(row);
  // The row lies at y 20 inside the holder at (100, 300), so the desktop bar takes the row's
  // window frame (100, 320, 275, 55). On the phone the bar stays at its resting frame either way.
  for (const Case& c : {Case{"phone", true, false, resting}, Case{"phone", true, true, resting},
                        Case{"desktop", false, false, {0, keyboardTop - 44, 375, 44}},
                        Case{"desktop", false, true, {100, 320, 275, 55}}}) {
    SCOPED_TRACE(std::string(c.name) + (c.withRow ? " with a row" : ""));
    ui::Keyboard::shared().setHasOnScreenKeyboard(c.onScreenKeyboard);
    auto view = bar(ZunoLiveSearchBarView::kKeywordPlaceholder);
    if (c.withRow)
      view->setDesktopRow(row);
    view->setFrame(resting);
    window->addSubview(view);
    window->layoutIfNeeded();
    auto field = view->searchField();
    // Two points in from the field's left edge, in window coordinates, for the click.
    const gfx::Point leftEdge = field->convertPointTo({2, field->bounds().midY()}, window.get());
    window->sendTouch(ui::TouchPhase::Began, leftEdge);
    window->sendTouch(ui::TouchPhase::Ended, leftEdge);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(view->frame(), c.barFrame);
    window->sendText("xyz");
    EXPECT_EQ(field->text(), "xyz");
    // Ending editing and removing the bar leave the window without it for the next case.
    view->searchFieldEndEditing();
    view->removeFromSuperview();
  }
  window->setHidden(true);
}

}  // namespace
