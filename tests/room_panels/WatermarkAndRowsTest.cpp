/*
 * Covers the topic watermark, reply lists, the tab title bar and the ranking rows. The watermark
 * is laid out and hit-tested in video pixels: videoScale gives the factors from room points, so
 * drags and taps go in as points and answers come back scaled. SetUp resets the title bar's static
 * first selection and fixes a vertical room with clear type 201, which gives the 720 by 1280 video
 * the scale expectations assume.
 */
#include <gtest/gtest.h>

#include "model/ZunoLiveConfig.h"
#include "platform/base/Text.h"
#include "room_panels/ZunoLiveFansCell.h"
#include "room_panels/ZunoLiveTabTopBar.h"
#include "room_panels/ZunoPanelKit.h"
#include "room_panels/ZunoTopicView.h"
#include "tests/room_panels/PanelTestHome.h"

namespace {

class WatermarkAndRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZunoLiveTabTopBar::resetFirstSelectionForTesting();
    ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
    ZunoLiveConfig::sharedConfig().setClearType(201);
  }
  PanelTestHome home_;
};

// With sx = 720 / 375 = 1.92, the mark is 52 × 1.92 wider than its text and sits 90 pt down. It is
// centred on 187.5 × 1.92 = 360, half the video width. A corner radius of half the height makes it
// a capsule with the close image at its right end.
TEST_F(WatermarkAndRowsTest, WatermarkIsLaidOutAtVideoScale) {
  const auto scale = ZunoTopicView::videoScale();
  EXPECT_DOUBLE_EQ(scale.sx, 720.0 / 375);
  EXPECT_DOUBLE_EQ(scale.sy, 1280.0 / 667);
  auto mark = ZunoTopicView::watermarkForTopic("聊天", 187.5);
  const double w = ZunoTopicView::textWidth("聊天", scale.sx, 20);
  EXPECT_NEAR(mark->frame().width(), 52 * scale.sx + w, 1e-6);
  EXPECT_NEAR(mark->frame().y(), 90 * scale.sy, 1e-6);
  EXPECT_NEAR(mark->frame().height(), 31 * scale.sy, 1e-6);
  EXPECT_NEAR(mark->center().x, 187.5 * scale.sx, 1e-6);
  EXPECT_DOUBLE_EQ(mark->cornerRadius(), mark->frame().height() / 2);
  EXPECT_TRUE(mark->clipsToBounds());
  EXPECT_NEAR(mark->closeImageView()->frame().maxX(), mark->frame().width(), 1e-6);
}

// Two hundred letters overflow, so the width stops at the video's 720. The label is cut at its
// tail and ends before the close image.
TEST_F(WatermarkAndRowsTest, LongTopicIsCappedAtTheVideoWidth) {
  const auto scale = ZunoTopicView::videoScale();
  auto mark = ZunoTopicView::watermarkForTopic(std::string(200, 'W'), 187.5);
  EXPECT_DOUBLE_EQ(mark->frame().width(), scale.videoSize.width);
  EXPECT_LE(mark->textLabel()->frame().maxX(), mark->closeImageView()->frame().x());
  EXPECT_EQ(mark->textLabel()->lineBreakMode(), gfx::LineBreakMode::TruncateTail);
}

// closeBottom is 20 + 30 = 50 pt. halfW and halfH convert the mark's half-size back to points for
// the clamped edges.
TEST_F(WatermarkAndRowsTest, DragIsHeldInsideTheRoomAndNeedsTheFingerOnTheMark) {
  const auto scale = ZunoTopicView::videoScale();
  auto mark = ZunoTopicView::watermarkForTopic("聊天", 187.5);
  const double closeBottom = 20 + 30;
  const double halfH = mark->frame().height() / 2 / scale.sy;
  const double halfW = mark->frame().width() / 2 / scale.sx;
  // Centre of the watermark in room points: a drag there moves it onto itself.
  const gfx::Point onMark{mark->center().x / scale.sx, mark->center().y / scale.sy};
  auto q = ZunoTopicView::dragPoint(*mark, onMark, closeBottom, scale);
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->x, mark->center().x, 1e-6);

  // Above the close button's bottom: held at closeBottom + half height, which is on the mark
  // only when the mark is up there; the mark sits at 90 pt, so the clamped point misses it.
  EXPECT_FALSE(ZunoTopicView::dragPoint(*mark, {187.5, 0}, closeBottom, scale));
  // Far right: held at the screen's edge minus half the width.
  mark->setCenter({(375 - halfW) * scale.sx, mark->center().y});
  // 1000 pt is past the right edge, so x is held at 375 - halfW. The mark was moved there first so
  // the clamped point lands on it.
  q = ZunoTopicView::dragPoint(*mark, {1000, onMark.y}, closeBottom, scale);
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->x, (375 - halfW) * scale.sx, 1e-6);
  // Bottom: held 56 pt above the screen's bottom.
  mark->setCenter({mark->center().x, (667 - 56 - halfH) * scale.sy});
  q = ZunoTopicView::dragPoint(*mark, {375 - halfW, 2000}, closeBottom, scale);
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->y, (667 - 56 - halfH) * scale.sy, 1e-6);
}

// Points 5 video pixels inside the right and left edges hit the close area and the body, and a
// point 20 below the bottom edge hits nothing. toPoints divides by the scale because tapTarget
// takes room points.
TEST_F(WatermarkAndRowsTest, TapsFindTheCloseAreaTheBodyOrNothing) {
  const auto scale = ZunoTopicView::videoScale();
  auto mark = ZunoTopicView::watermarkForTopic("聊天", 187.5);
  const gfx::Rect f = mark->frame();
  auto toPoints = [&](double x, double y) { return gfx::Point{x / scale.sx, y / scale.sy}; };
  EXPECT_EQ(ZunoTopicView::tapTarget(*mark, toPoints(f.maxX() - 5, f.midY()), scale),
            ZunoTopicView::TapTarget::Close);
  EXPECT_EQ(ZunoTopicView::tapTarget(*mark, toPoints(f.x() + 5, f.midY()), scale),
            ZunoTopicView::TapTarget::Body);
  EXPECT_EQ(ZunoTopicView::tapTarget(*mark, toPoints(f.x() + 5, f.maxY() + 20), scale),
            ZunoTopicView::TapTarget::Outside);
}

// Strings are kept and the integer becomes "42", while the dictionary and the null are dropped. A
// value that is not an array gives no list at all.
TEST_F(WatermarkAndRowsTest, ReplyListsKeepTextsAndNumbersOnly) {
  base::Value::Array list;
  list.emplace_back("唱歌");
  list.emplace_back(int64_t{42});
  list.emplace_back(base::Value::Dictionary{});
  list.emplace_back(base::Value());
  list.emplace_back("聊天");
  auto texts = ZunoPanelKit::textList(base::Value(std::move(list)));
  ASSERT_TRUE(texts);
  EXPECT_EQ(*texts, (std::vector<std::string>{"唱歌", "42", "聊天"}));
  EXPECT_FALSE(ZunoPanelKit::textList(base::Value("唱歌")));
  EXPECT_FALSE(ZunoPanelKit::textList(base::Value()));
}

// Three titles share 375 - 2 × 5 = 365 pt, about 121.67 each, running from x 5 to 370. The
// indicator starts under the first title at y 38.
TEST_F(WatermarkAndRowsTest, TitleBarSharesItsWidthAndIgnoresBadIndexes) {
  auto bar = ZunoLiveTabTopBar::make({"互动", "七日榜", "粉丝榜"});
  bar->setFrame({0, 0, 375, 40});
  bar->layoutIfNeeded();
  const auto& buttons = bar->titleButtonArray();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_NEAR(buttons[0]->frame().x(), 5, 1e-9);
  EXPECT_NEAR(buttons[0]->frame().width(), 365.0 / 3, 1e-9);
  EXPECT_NEAR(buttons[2]->frame().maxX(), 370, 1e-9);
  EXPECT_EQ(bar->selectedBtn(), buttons[0]);
  EXPECT_NEAR(bar->selectedView()->frame().x(), 5, 1e-9);
  EXPECT_NEAR(bar->selectedView()->frame().y(), 38, 1e-9);
  EXPECT_NEAR(bar->selectedView()->frame().width(), 365.0 / 3, 1e-9);

  // The out-of-range indexes -1 and 3 leave the first button selected.
  for (int64_t bad : {-1, 3})
    bar->setSelectedTitleIndex(bad);
  EXPECT_EQ(bar->selectedBtn(), buttons[0]);

  int64_t seenBefore = -1;
  bar->setBtnAction([&](int64_t index) {
    seenBefore = bar->selectedBtn()->tag();
    EXPECT_EQ(index, 2);
  });
  bar->setBtnAction(nullptr);
  buttons[2]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_EQ(seenBefore, 0) << "the action sees the old selection";
  // The tapped button becomes selected and stops taking touches, while the others stay enabled.
  // Within 0.2 s the indicator slides under it.
  EXPECT_EQ(bar->selectedBtn(), buttons[2]);
  EXPECT_FALSE(buttons[2]->isUserInteractionEnabled());
  EXPECT_TRUE(buttons[0]->isUserInteractionEnabled());
  home_.clock.advance(0.2);
  EXPECT_NEAR(bar->selectedView()->frame().x(), buttons[2]->frame().x(), 1e-9);
}

// With no titles there is nothing to select, so index 0 leaves no selection and the indicator
// keeps an empty frame.
TEST_F(WatermarkAndRowsTest, TitleBarWithoutTitlesLaysOutNothing) {
  auto bar = ZunoLiveTabTopBar::make({});
  bar->setFrame({0, 0, 375, 40});
  bar->layoutIfNeeded();
  EXPECT_TRUE(bar->titleButtonArray().empty());
  bar->setSelectedTitleIndex(0);
  EXPECT_EQ(bar->selectedBtn(), nullptr);
  EXPECT_EQ(bar->selectedView()->frame(), gfx::Rect{});
}

// Rows 0 to 2 and row 9 carry icons, and rows 0 to 2 get their own name colours. Rows 9, 10 and -1
// fall back to grey 102, and only 10 and -1 have no icon. Levels are zero-padded to two digits.
TEST_F(WatermarkAndRowsTest, RankingRowsTakeIconsColoursAndLevelsOfTheirRow) {
  struct Case {
    int64_t row;
    const char* icon;
    gfx::Color name;
  } cases[] = {{0, "live_one_ico", gfx::Color::rgb(209, 103, 0)},
               {1, "live_two_ico", gfx::Color::rgb(59, 166, 255)},
               {2, "live_three_ico", gfx::Color::rgb(255, 144, 29)},
               {9, "live_ten_ico", gfx::Color::rgb(102, 102, 102)},
               {10, nullptr, gfx::Color::rgb(102, 102, 102)},
               {-1, nullptr, gfx::Color::rgb(102, 102, 102)}};
  for (const auto& c : cases) {
    const char* icon = ZunoLiveFansCell::imageNameForLevel(c.row);
    EXPECT_EQ(icon ? std::string(icon) : "", c.icon ? std::string(c.icon) : "");
    EXPECT_EQ(ZunoLiveFansCell::userNameTop(c.row), c.name);
  }
  EXPECT_EQ(ZunoLiveFansCell::levelText(7), "07");
  EXPECT_EQ(ZunoLiveFansCell::levelText(10), "10");
  EXPECT_EQ(ZunoLiveFansCell::levelText(0), "00");
}

// A narrow 80 pt row must still give the long name a width of zero or more. Reusing the cell at
// 375 pt for index 12 without wear must clear the level image and grey the name. It must also end
// the name 20 pt from the right and clear the background that wear set.
TEST_F(WatermarkAndRowsTest, ARankingRowIsReusedWithTheNewRowsLookAndNeverANegativeWidth) {
  auto cell = std::make_shared<ZunoLiveFansCell>();
  cell->setFrame({0, 0, 80, 27});
  cell->layoutIfNeeded();
  cell->fans = std::make_shared<ZunoLiveFans>();
  cell->fans->medal_name = "演示";
  cell->fans->level = 7;
  cell->fans->uname = "一个名字非常非常长的粉丝";
  cell->fans->color = 0xff86b2;
  cell->imageIndex = 0;
  cell->wear = true;
  cell->updateData();
  EXPECT_EQ(cell->levelLabel()->text(), "07");
  EXPECT_NEAR(cell->medalLabel()->frame().x(), 49, 1e-9);
  EXPECT_NEAR(cell->medalLabel()->frame().midY(), 13.5, 1e-9);
  EXPECT_NEAR(cell->levelLabel()->frame().x(), cell->medalLabel()->frame().maxX(), 1e-9);
  EXPECT_GE(cell->nameLabel()->frame().width(), 0);
  EXPECT_EQ(cell->contentView()->backgroundColor(), gfx::Color::rgb(204, 204, 204));

  cell->setFrame({0, 0, 375, 27});
  cell->layoutIfNeeded();
  cell->imageIndex = 12;
  cell->wear = false;
  cell->updateData();
  EXPECT_EQ(cell->levelImageView()->image(), nullptr);
  EXPECT_EQ(cell->nameLabel()->textColor(), gfx::Color::rgb(102, 102, 102));
  EXPECT_NEAR(cell->nameLabel()->frame().maxX(), 375 - 20, 1e-9);
  EXPECT_EQ(cell->contentView()->backgroundColor(), gfx::Color::clearColor());
}

TEST_F(WatermarkAndRowsTest, ARankingRowLaysOutABoundedPartOfAHugeName) {
  // 300,000 characters each: the row must not hand them all to text layout.
  std::string huge;
  for (int i = 0; i < 100000; ++i)
    huge += "粉a😀";
  auto cell = std::make_shared<ZunoLiveFansCell>();
  cell->setFrame({0, 0, 375, 27});
  cell->layoutIfNeeded();
  cell->fans = std::make_shared<ZunoLiveFans>();
  cell->fans->medal_name = huge;
  cell->fans->uname = huge;
  cell->fans->level = 3;
  cell->imageIndex = 4;
  cell->updateData();
  // Each label keeps a non-empty prefix of at most 64 code points that is still valid UTF-8, so
  // the cut never splits the four-byte emoji.
  for (const auto& label : {cell->medalLabel(), cell->nameLabel()}) {
    const std::string& text = label->text();
    EXPECT_FALSE(text.empty());
    EXPECT_LE(base::Text::codePointCount(text), 64u);
    EXPECT_TRUE(huge.starts_with(text));
    EXPECT_TRUE(base::Text::isValidUtf8(text));
  }
  // What it does show of an ordinary name is the whole name.
  cell->fans->uname = "一个名字";
  cell->updateData();
  EXPECT_EQ(cell->nameLabel()->text(), "一个名字");
}

}  // namespace
