/*
 * Tests the room's keyword-shield panel and topic picker against a simulated site whose state each
 * test seeds and reads under the site's mutex. Each test then waits for the site's replies to
 * reach the panels. RecordingRoom stands in as the delegate of both panels and records what they
 * report. The fixture's helpers seed and read the demo room's keyword list and attach a keyword
 * panel to the site's window. Cases cover ordering, row deletion, refused requests, outside taps,
 * topic marking, and topic replies that are malformed or very large.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "model/ZunoError.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoModelFields.h"
#include "platform/base/Clock.h"
#include "platform/gfx/TextLayout.h"
#include "room_panels/ZunoKeywordViewCell.h"
#include "room_panels/ZunoLiveKeywordView.h"
#include "room_panels/ZunoLiveTopicView.h"
#include "room_panels/ZunoLiveTopicViewCell.h"
#include "tests/support/AlteredReplies.h"
#include "tests/user_centre/UserInfoTestSite.h"
#include "uikit/ProgressHUD.h"

namespace {

// Counts begin, end and dismiss callbacks and records each selected topic in order, so a test can
// check exactly how often the panel called out and with what.
class RecordingRoom : public ZunoLiveKeywordDelegate, public ZunoLiveTopicDelegate {
 public:
  void beginEditKeyword() override { ++began; }
  void endKeywordEditing() override { ++ended; }
  void dismissKeywordView() override { ++dismissed; }
  void topicDidSelected(const std::string& topic) override { topics.push_back(topic); }
  int began = 0;
  int ended = 0;
  int dismissed = 0;
  std::vector<std::string> topics;
};

class KeywordAndTopicTest : public ::testing::Test {
 protected:
  // Every test talks to the simulated site, so a site that failed to start stops the test here
  // with its error instead of timing out later in waitFor.
  void SetUp() override { ASSERT_TRUE(site_.started()) << site_.error(); }
  void setKeywords(std::vector<std::string> keywords) {
    // The site's state is shared with the thread serving requests, so writes hold its mutex; the
    // given list replaces the demo room's whole list.
    std::lock_guard lock(site_.state().mutex());
    site_.state().shieldKeywords[sitesim::SiteState::kDemoRoomId] = std::move(keywords);
  }
  std::vector<std::string> serverKeywords() {
    std::lock_guard lock(site_.state().mutex());
    // Returns a copy taken under the lock, so later comparisons never read state the site's thread
    // may be changing.
    return site_.state().shieldKeywords[sitesim::SiteState::kDemoRoomId];
  }
  std::shared_ptr<ZunoLiveKeywordView> keywordPanel() {
    // Each panel gets room_ as delegate and the window's full bounds; the tests then wait on
    // keywordArray for the site's list to arrive.
    auto panel = ZunoLiveKeywordView::make(0);
    panel->setDelegate(room_);
    panel->setFrame(site_.window->bounds());
    site_.window->addSubview(panel);
    return panel;
  }
  using Keywords = std::vector<std::string>;

  // site_ owns the window and the simulated server; room_ is held by the fixture, so it outlives
  // every panel a test makes.
  UserInfoTestSite site_;
  std::shared_ptr<RecordingRoom> room_ = std::make_shared<RecordingRoom>();
};

TEST_F(KeywordAndTopicTest, KeywordListShowsNewestFirstAndFollowsEachReply) {
  setKeywords({"a", "b", "c"});
  auto panel = keywordPanel();
  // The site stores a, b, c in that order, and the panel shows them reversed, newest first: c, b,
  // a.
  ASSERT_TRUE(site_.waitFor([&] { return panel->keywordArray().size() == 3; }));
  EXPECT_EQ(panel->keywordArray(), (Keywords{"c", "b", "a"}));

  // "1" adds: d is stored last on the site and so shown first, giving d, c, b, a.
  panel->requestUpdateKeyword("d", "1");
  ASSERT_TRUE(site_.waitFor([&] { return panel->keywordArray().size() == 4; }));
  EXPECT_EQ(panel->keywordArray(), (Keywords{"d", "c", "b", "a"}));

  // A duplicate is ignored by the site; the list that comes back is shown as it is.
  panel->requestUpdateKeyword("d", "1");
  // The duplicate d leaves four keywords, so only the later reply for removing b ("0") brings the
  // size to 3; the site's order a, c, d then shows reversed as d, c, a.
  panel->requestUpdateKeyword("b", "0");
  ASSERT_TRUE(site_.waitFor([&] { return panel->keywordArray().size() == 3; }));
  EXPECT_EQ(panel->keywordArray(), (Keywords{"d", "c", "a"}));
  // The site keeps a single d, in the order the keywords were added.
  EXPECT_EQ(serverKeywords(), (Keywords{"a", "c", "d"}));
}

// The tip over the list is the platform's orange: full red, half green, no blue.
TEST_F(KeywordAndTopicTest, TheTipSaysInOrangeThatCommentsWithAKeywordAreHidden) {
  auto panel = keywordPanel();
  // tipLbl may be empty, so the test stops before dereferencing it.
  auto tip = panel->tipLbl();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->text(), "包含以下任意关键字的在本房间不可见");
  EXPECT_EQ(tip->textColor(), gfx::Color(1, 0.5, 0));
}

TEST_F(KeywordAndTopicTest, RowDeleteSendsTheShownKeyword) {
  // Stored as 留 then 删, so the reversed list puts 删 in row 0.
  setKeywords({"留", "删"});
  auto panel = keywordPanel();
  ASSERT_TRUE(site_.waitFor([&] { return panel->keywordArray().size() == 2; }));
  auto table = panel->tableView();
  // The table is laid out first so that cellForRow can return a cell for row 0.
  table->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<ZunoKeywordViewCell>(table->cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->contentLbl()->text(), "删");
  // Tapping row 0's delete button sends that row's own text, so only 留 is left on the site.
  cell->deleteBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  ASSERT_TRUE(site_.waitFor([&] { return panel->keywordArray().size() == 1; }));
  EXPECT_EQ(serverKeywords(), (Keywords{"留"}));
}

TEST_F(KeywordAndTopicTest, RefusedRequestShowsTheSitesMessageAndKeepsTheList) {
  setKeywords({"a"});
  auto panel = keywordPanel();
  ASSERT_TRUE(site_.waitFor([&] { return panel->keywordArray().size() == 1; }));
  // An empty keyword is refused by the site; its message reaches the HUD and the one-item list is
  // left unchanged.
  panel->requestUpdateKeyword("", "1");
  ASSERT_TRUE(site_.waitFor([] { return UserInfoTestSite::hudText() == "请求有误"; }));
  EXPECT_EQ(panel->keywordArray(), (Keywords{"a"}));
}

// A keyword the site will not keep (longer than it takes, or one past a full list) is refused
// with the site's words in the HUD, and the list stays as it was.
TEST_F(KeywordAndTopicTest, AKeywordTheSiteWillNotKeepShowsItsWordsAndKeepsTheList) {
  // full holds exactly kMaxKeywordsPerRoom keywords, k0 onward, so any further keyword is one past
  // the limit.
  Keywords full;
  for (size_t i = 0; i < sitesim::SiteState::kMaxKeywordsPerRoom; ++i)
    full.push_back("k" + std::to_string(i));
  struct Case {
    Keywords kept;
    std::string keyword;
    std::string hud;
  };
  // First case: one unit over kMaxKeywordUnits of 'x'. Second case: "one more" added to a full
  // list. Each case is paired with the site's own refusal text.
  const Case cases[] = {
      {{"a"}, std::string(sitesim::SiteState::kMaxKeywordUnits + 1, 'x'), "屏蔽词不能超过20个字"},
      {full, "one more", "屏蔽词最多设置20个"},
  };
  for (const auto& c : cases) {
    // The keyword's size tells the cases apart in a failure: kMaxKeywordUnits + 1 for the first, 8
    // for "one more".
    SCOPED_TRACE(c.keyword.size());
    // Clearing the HUD stops the previous case's message from satisfying this case's wait.
    ProgressHUD::resetSharedForTesting();
    setKeywords(c.kept);
    auto panel = keywordPanel();
    ASSERT_TRUE(site_.waitFor([&] { return panel->keywordArray().size() == c.kept.size(); }));
    panel->requestUpdateKeyword(c.keyword, "1");
    ASSERT_TRUE(site_.waitFor([&] { return UserInfoTestSite::hudText() == c.hud; }))
        << UserInfoTestSite::hudText();
    EXPECT_EQ(panel->keywordArray().size(), c.kept.size());
    EXPECT_EQ(serverKeywords(), c.kept);
    // Removing the panel leaves the next case's panel as the only keyword panel on the window.
    panel->removeFromSuperview();
  }
}

TEST_F(KeywordAndTopicTest, TypingStateDecidesWhatAnOutsideTapDoes) {
  // With the manual clock, animations move only when the test calls advance.
  base::ScopedManualClock clock;
  auto panel = keywordPanel();
  panel->showInView();
  // 0.3 s lets the show animation finish before the input is tapped.
  clock.advance(0.3);
  panel->keyWordInputClick();
  EXPECT_TRUE(panel->isKeyboardShow());
  EXPECT_EQ(room_->began, 1);
  // While the keyboard is up, an outside tap only ends editing: ended becomes 1 and dismissed
  // stays 0.
  panel->tapView();
  EXPECT_EQ(room_->ended, 1);
  EXPECT_EQ(room_->dismissed, 0);
  // hiddenContentView(false) plus 0.25 s leaves the keyboard down, so the next outside tap takes
  // the other path.
  panel->hiddenContentView(false);
  clock.advance(0.25);
  EXPECT_FALSE(panel->isKeyboardShow());
  // With no keyboard, the tap dismisses the panel; after 0.3 s the delegate has been told once and
  // the panel has left the window.
  panel->tapView();
  clock.advance(0.3);
  EXPECT_EQ(room_->dismissed, 1);
  EXPECT_EQ(panel->superview(), nullptr);
}

TEST_F(KeywordAndTopicTest, TopicPickerListsHotTopicsAndMarksTheChoice) {
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().topics = {"唱歌", "聊天"};
  }
  // Setting the stored custom topic and the current topic to the same text makes the custom row
  // current, so its mark shows even before the hot list arrives.
  ZunoLiveConfig::sharedConfig().setUserCustomTopic(std::string("聊天"));
  ZunoLiveConfig::sharedConfig().setCurrentLiveTopic(std::string("聊天"));
  auto picker = ZunoLiveTopicView::make(0);
  picker->setDelegate(room_);
  picker->setFrame(site_.window->bounds());
  site_.window->addSubview(picker);
  EXPECT_FALSE(picker->markImageView()->isHidden()) << "the stored custom topic is current";
  ASSERT_TRUE(site_.waitFor([&] { return picker->topicArray().size() == 2; }));
  // The fetched list is also stored in the shared config's currentTopicArray, with both entries.
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().currentTopicArray().arrayItems().size(), 2u);

  // Row 1 of section 0 is the second hot topic, 聊天. Picking it reports it to the room and makes it
  // current, and the custom row's mark hides, even though its text is the same.
  picker->didSelectRow(*picker->tableView(), {0, 1});
  EXPECT_EQ(room_->topics, (std::vector<std::string>{"聊天"}));
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().currentLiveTopic(), "聊天");
  EXPECT_TRUE(picker->markImageView()->isHidden());

  // With a custom topic stored, selecting the custom row reports that topic and shows the mark
  // again, with no typing.
  picker->customTopicSelected();
  EXPECT_EQ(room_->topics.back(), "聊天");
  EXPECT_FALSE(picker->markImageView()->isHidden());
}

TEST_F(KeywordAndTopicTest, WithoutACustomTopicTheMarkColumnStartsTyping) {
  auto picker = ZunoLiveTopicView::make(1);
  picker->setDelegate(room_);
  // The placeholder text means no custom topic is shown, so selecting the custom row starts typing
  // (began 1, keyboard up) and reports no topic.
  EXPECT_EQ(picker->contentLbl()->text(), "请输入自定义话题");
  picker->customTopicSelected();
  EXPECT_EQ(room_->began, 1);
  EXPECT_TRUE(picker->isKeyboardShow());
  EXPECT_TRUE(room_->topics.empty());
  // The typed text becomes both the stored custom topic and the current live topic.
  picker->updateCustomTopicView("新话题");
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().userCustomTopic(), "新话题");
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().currentLiveTopic(), "新话题");
}

// A topic list whose reply cannot be believed (a key given twice: its code done and refused, or
// its list given twice), read at all, or that gives no list where its topics go, is said to the
// anchor in the words of a reply that cannot be read, and the picker keeps only its custom row.
// (What the input bar checks against is not asked here: the reply of an earlier test's picker,
// still on its way in a slow build, may keep its list there meanwhile.)
TEST_F(KeywordAndTopicTest, ATopicListThatCannotBeReadIsSaidAndListsNothing) {
  // Each case takes the site's genuine reply for the topic list and changes or replaces it.
  struct Case {
    const char* name;
    std::function<sitesim::Reply(sitesim::Reply)> alter;  // the site's own reply, altered
  };
  const Case cases[] = {
      {"its code given twice, done and refused",
       [](sitesim::Reply reply) {
         // Inserting before the last '}' adds a second "code" key, with -101, to the top-level
         // JSON object beside the one the site wrote.
         reply.body.insert(reply.body.rfind('}'), R"(,"code":-101)");
         return reply;
       }},
      {"its list given twice",
       [](sitesim::Reply reply) {
         // Same insertion point, adding a second "data" key whose list differs from the site's.
         reply.body.insert(reply.body.rfind('}'), R"(,"data":["别的"])");
         return reply;
       }},
      {"a page of HTML",
       [](sitesim::Reply) {
         // Status 200, but the body is an HTML page rather than JSON.
         return sitesim::Reply::text("<html><body>gateway</body></html>", 200, "text/html");
       }},
      {"its list an object",
       [](sitesim::Reply) {
         // "data" is an object keyed "0" instead of an array.
         return sitesim::Reply::json({{"code", 0}, {"data", {{"0", "唱歌"}}}});
       }},
      {"its list a text",
       [](sitesim::Reply) {
         return sitesim::Reply::json({{"code", 0}, {"data", "唱歌"}});
       }},
      {"no list",
       [](sitesim::Reply) {
         return sitesim::Reply::json({{"code", 0}});
       }},
  };
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().topics = {"唱歌", "聊天"};
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only replies to this path are altered; the lambda holds c by reference, which stays valid
    // because the hook is reset before the loop moves on.
    testsupport::alterRepliesTo(
        site_.http(), "/live/Assistant/TopicList",
        [&c](const sitesim::Request&, sitesim::Reply reply) { return c.alter(std::move(reply)); });
    ProgressHUD::resetSharedForTesting();
    // Emptying the shared topic array keeps a list from an earlier case from being read as this
    // case's result.
    ZunoLiveConfig::sharedConfig().setCurrentTopicArray(base::Value());
    auto picker = ZunoLiveTopicView::make(0);
    picker->setDelegate(room_);
    picker->setFrame(site_.window->bounds());
    site_.window->addSubview(picker);
    // Every case must end in the same HUD text, ZunoError::kDataErrorText, whatever made the reply
    // unreadable.
    ASSERT_TRUE(site_.waitFor([] {
      return UserInfoTestSite::hudText() == ZunoError::kDataErrorText;
    })) << UserInfoTestSite::hudText();
    EXPECT_TRUE(picker->topicArray().empty());
    // Section 0 holds the hot topics and has no rows; the custom row is not counted here.
    EXPECT_EQ(picker->tableView()->numberOfRows(0), 0);
    site_.http().setAround(nullptr);
    picker->removeFromSuperview();
  }
}

// A hot-topic list of hundreds of thousands: the picker and the input bar's list keep its first
// topics, cut while the reply is read, and the picker shows them from the top.
TEST_F(KeywordAndTopicTest, AGiantTopicListKeepsAndShowsItsFirstTopics) {
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().topics.clear();
    // 200000 topics, named 话题0 upward in the site's order.
    for (int i = 0; i < 200000; ++i)
      site_.state().topics.push_back("话题" + std::to_string(i));
  }
  auto picker = ZunoLiveTopicView::make(0);
  picker->setDelegate(room_);
  picker->setFrame(site_.window->bounds());
  site_.window->addSubview(picker);
  // Waiting for any topic rather than an exact count lets the checks below show that exactly 100
  // were kept.
  ASSERT_TRUE(site_.waitFor([&] { return !picker->topicArray().empty(); }));
  // The first 100 topics.
  EXPECT_EQ(picker->topicArray().size(), 100u);
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().currentTopicArray().arrayItems().size(), 100u);
  EXPECT_EQ(picker->tableView()->numberOfRows(0), 100);
  site_.window->layoutIfNeeded();
  auto cell =
      std::dynamic_pointer_cast<ZunoLiveTopicViewCell>(picker->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  // Row 0 holds the site's first topic, so the list is shown from the top.
  EXPECT_EQ(cell->contentLbl()->text(), "话题0");
}

TEST_F(KeywordAndTopicTest, AHugeTopicFromTheSiteIsKeptAndLaidOutBoundedAndPickedAsKept) {
  std::string huge;
  // The loop adds a 6-character, 18-byte phrase until the string reaches 900000 bytes; 50000
  // repeats land exactly on 900000.
  while (huge.size() < 900000)
    huge += "话题名称很长";
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().topics = {"唱歌", huge};
  }
  auto picker = ZunoLiveTopicView::make(0);
  picker->setDelegate(room_);
  picker->setFrame(site_.window->bounds());
  site_.window->addSubview(picker);
  ASSERT_TRUE(site_.waitFor([&] { return picker->topicArray().size() == 2; }));
  site_.window->layoutIfNeeded();
  // Laying out and drawing the whole window with the huge topic in a row must still give a
  // picture.
  ASSERT_FALSE(site_.window->snapshot().empty());

  auto cell =
      std::dynamic_pointer_cast<ZunoLiveTopicViewCell>(picker->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(cell);
  // The picker keeps what a screen can show of a site's text: each character here is three
  // bytes of UTF-8.
  const std::string kept = huge.substr(0, ZunoModelFields::kMaxTextCodePoints * 3);
  auto shown = cell->contentLbl();
  EXPECT_EQ(shown->text(), kept);
  // The label keeps the full kept text but does not draw all of it; its size must match a label
  // holding boundedText of that text in the same font.
  EXPECT_FALSE(shown->drawsWholeText());
  ui::Label bounded;
  bounded.setFont(shown->font());
  bounded.setText(gfx::TextLayout::boundedText(gfx::AttributedString(kept)).string());
  EXPECT_EQ(shown->intrinsicContentSize(), bounded.intrinsicContentSize())
      << "the row lays out the topic's first characters and an ellipsis";

  // Picking the row reports the kept prefix, not the site's original 900000-byte topic.
  picker->didSelectRow(*picker->tableView(), {0, 1});
  ASSERT_FALSE(room_->topics.empty());
  EXPECT_EQ(room_->topics.back(), kept) << "the topic picked is the one kept";
}

}  // namespace
