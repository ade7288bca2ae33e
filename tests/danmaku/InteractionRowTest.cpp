/*
 * Checks how single danmaku rows build their text and answer taps. commentText, giftText and
 * welcomeText return attributed strings whose characters, colours and attachments are read by
 * index. The shared tag manager lays badge labels side by side into one strip image, and its
 * labels are read after each danmakuImage call. A ZunoLiveDanmakuView row reports taps on a
 * commenter's name to its delegate, which Recorder collects for counting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "danmaku/ZunoLiveDanmakuGift.h"
#include "danmaku/ZunoLiveDanmakuMsg.h"
#include "danmaku/ZunoLiveDanmakuTagManager.h"
#include "danmaku/ZunoLiveDanmakuView.h"
#include "danmaku/ZunoLiveDanmakuWelcome.h"
#include "gift/ZunoLiveGiftManager.h"
#include "tests/gift/GiftTestHome.h"

namespace {

// The object replacement character marks where an attachment image sits in the attributed text.
constexpr const char* kAttachment = "\xEF\xBF\xBC";  // U+FFFC

// No badge fields are set, so such a comment gets no badge strip.
std::shared_ptr<ZunoLiveDanmakuMsg> msg(const std::string& name, const std::string& text) {
  auto m = std::make_shared<ZunoLiveDanmakuMsg>();
  m->username = name;
  m->danmaku = text;
  m->userid = 7;
  return m;
}

// Keeps every comment the row reports, so a test can count taps and check which row they came
// from.
class Recorder : public ZunoLiveDanmakuViewDelegate {
 public:
  void addToBalckList(const std::shared_ptr<ZunoLiveDanmakuMsg>& danmaku) override {
    tapped.push_back(danmaku);
  }
  std::vector<std::shared_ptr<ZunoLiveDanmakuMsg>> tapped;
};

class InteractionRowTest : public ::testing::Test {
 protected:
  GiftTestHome home_;
  // A reference to the singleton. Its labels reflect only the most recent danmakuImage call.
  ZunoLiveDanmakuTagManager& tags_ = ZunoLiveDanmakuTagManager::sharedDanmakuTagManager();
};

TEST_F(InteractionRowTest, ACommentWithoutBadgesStartsWithTheGreyName) {
  size_t prefix = 0;
  auto text = ZunoLiveDanmakuView::commentText(*msg("路人", "你好"), &prefix);
  // "路人" fills indices 0–1 and the space is at 2, so the grey ":" sits at 3 and the dark text
  // starts at 5.
  EXPECT_EQ(text.string(), "路人 : 你好");
  EXPECT_EQ(text.attributesAt(0).foregroundColor, gfx::Color::rgb(153, 153, 153));
  EXPECT_EQ(text.attributesAt(3).foregroundColor, gfx::Color::rgb(153, 153, 153));  // ":"
  EXPECT_EQ(text.attributesAt(5).foregroundColor, gfx::Color::rgb(33, 33, 33));
  EXPECT_EQ(prefix, 3u) << "the name and the space after it";
}

TEST_F(InteractionRowTest, ACommentWithBadgesStartsWithTheStripAndTwoSpaces) {
  auto m = msg("fan", "hi");
  m->isvip = 1;
  size_t prefix = 0;
  auto text = ZunoLiveDanmakuView::commentText(*m, &prefix);
  // The strip is at 0 and the spaces at 1–2, with "fan" at 3–5 and a space at 6. That makes the
  // prefix 7, and leaves the spaces in the text colour.
  EXPECT_EQ(text.string(), std::string(kAttachment) + "  fan : hi");
  auto strip = text.attributesAt(0).attachment;
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->bounds.origin.y, -4);
  EXPECT_EQ(strip->bounds.size.height, 16);
  EXPECT_EQ(text.attributesAt(3).foregroundColor, gfx::Color::rgb(153, 153, 153));
  EXPECT_EQ(text.attributesAt(2).foregroundColor, gfx::Color::rgb(33, 33, 33));
  EXPECT_EQ(prefix, 7u);
}

TEST_F(InteractionRowTest, BadgesSitLeftToRightWithEightPointGaps) {
  auto m = msg("fan", "hi");
  m->issvip = 1;
  m->isvip = 1;
  m->ishousing = 1;
  m->mlevel = 3;
  m->mname = "演示";
  m->mcolor = 0x61c05a;
  m->ullevel = 9;
  m->ulcolor = 0x969696;
  auto strip = tags_.danmakuImage(*m);
  ASSERT_TRUE(strip);
  EXPECT_TRUE(tags_.yearImageView()->superview());
  // With both memberships set, only the annual badge is placed.
  EXPECT_FALSE(tags_.monthImageView()->superview()) << "annual wins over monthly";
  EXPECT_EQ(tags_.housingLabel()->frame().origin.x, 24);
  EXPECT_EQ(tags_.medalLabel()->frame().origin.x, 62);
  EXPECT_EQ(tags_.levelLabel()->text(), "03");
  EXPECT_EQ(tags_.levelLabel()->frame().origin.x, tags_.medalLabel()->frame().maxX());
  EXPECT_EQ(tags_.ulevelLabel()->text(), "UL09");
  // The level label follows the medal with no gap, while the user-level label comes 8 points
  // later. Levels are written as two digits, and the user level gets a "UL" prefix.
  EXPECT_EQ(tags_.ulevelLabel()->frame().origin.x, tags_.levelLabel()->frame().maxX() + 8);
  EXPECT_EQ(tags_.bgView()->frame().width(), tags_.ulevelLabel()->frame().maxX())
      << "no gap after the user level";
  EXPECT_EQ(strip->size().height, 16);

  m->mlevel = 12;
  m->ullevel = 25;
  m->issvip = 0;
  m->isvip = 0;
  m->ishousing = 0;
  tags_.danmakuImage(*m);
  EXPECT_EQ(tags_.levelLabel()->text(), "12");
  EXPECT_EQ(tags_.ulevelLabel()->text(), "UL25");
  // Without membership or housing badges, the medal moves to the strip's left edge.
  EXPECT_EQ(tags_.medalLabel()->frame().origin.x, 0);
  EXPECT_FALSE(tags_.yearImageView()->superview());

  // Once the medal has no name and the user level is 0, no badge remains, so no strip is made; a
  // gift row never gets one.
  m->mname = "";  // a medal needs a name
  m->ullevel = 0;
  EXPECT_FALSE(tags_.danmakuImage(*m)) << "nothing left to show";
  EXPECT_FALSE(tags_.danmakuImage(ZunoLiveDanmakuGift()));
}

TEST_F(InteractionRowTest, AGiftLineKeepsBothSpacesAndPutsTheIconBetweenThem) {
  ZunoLiveDanmakuGift gift;
  gift.uname = "fan";
  gift.action = "赠送";
  gift.giftName = "辣条";
  gift.giftId = 1;
  gift.num = 10;
  auto text = ZunoLiveDanmakuView::giftText(gift);
  // Without a cached icon the line keeps both spaces before "x10"; the count is bold, and the name
  // is in the pink shown.
  EXPECT_EQ(text.string(), "fan: 赠送辣条  x10");
  EXPECT_EQ(text.attributesAt(0).foregroundColor, gfx::Color::rgb(251, 114, 153));
  EXPECT_TRUE(text.attributesAt(text.length() - 1).font->isBold());

  auto entry = std::make_shared<ZunoLiveGift>();
  entry->gift_id = 1;
  entry->img = "http://127.0.0.1:1/gift/1.png";
  ZunoLiveGiftManager::sharedGiftManager().setGiftArray(ZunoLiveGiftManager::GiftArray{entry});
  // Writing a PNG at the cache path for the gift's img lets giftText find the icon without
  // fetching it.
  const auto path = ZunoWebImage::defaultCachePathForKey(entry->img);
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(gfx::Image::filled(gfx::Color::redColor(), {4, 4})->writePNG(path));
  text = ZunoLiveDanmakuView::giftText(gift);
  // The icon takes index 10, between the space after "辣条" and the one before "x10".
  EXPECT_EQ(text.string(), std::string("fan: 赠送辣条 ") + kAttachment + " x10");
  EXPECT_TRUE(text.attributesAt(10).attachment);
}

TEST_F(InteractionRowTest, WelcomesNameTheMembershipInItsColour) {
  ZunoLiveDanmakuWelcome both;
  both.uname = "lord";
  both.svip = 1;
  both.vip = 1;
  auto text = ZunoLiveDanmakuView::welcomeText(both);
  EXPECT_EQ(text.string(), std::string(kAttachment) + "  lord 年费老爷 进入直播间");
  // Index 3 is the first letter of the name, which takes the membership colour. The annual wording
  // wins when both memberships are set.
  EXPECT_EQ(text.attributesAt(3).foregroundColor, gfx::Color::rgb(255, 162, 66));
  ZunoLiveDanmakuWelcome monthly;
  monthly.uname = "fan";
  monthly.vip = 1;
  EXPECT_EQ(ZunoLiveDanmakuView::welcomeText(monthly).string(),
            std::string(kAttachment) + "  fan 月费老爷 进入直播间");
  ZunoLiveDanmakuWelcome plain;
  plain.uname = "guest";
  // Without a membership there is no attachment, no spaces and no membership word.
  EXPECT_EQ(ZunoLiveDanmakuView::welcomeText(plain).string(), "guest 进入直播间");
}

TEST_F(InteractionRowTest, OnlyATapOnACommentersNameReportsTheComment) {
  auto row = ZunoLiveDanmakuView::make({0, 0, 375, 40});
  auto recorder = std::make_shared<Recorder>();
  row->setDelegate(recorder);
  auto comment = msg("viewer", "a comment that is long enough");
  row->updateData(comment);
  // When the name fits, the tap area is exactly the name's measured width. A tap 2 points inside
  // it reports the comment, while taps to its right or below the first line do not.
  ASSERT_LT(row->tapSizeX(), 100);
  EXPECT_DOUBLE_EQ(row->tapSizeX(), row->blackListSize().width);
  row->clickAction({row->blackListSize().width - 2, 8});
  ASSERT_EQ(recorder->tapped.size(), 1u);
  EXPECT_EQ(recorder->tapped[0], comment);
  row->clickAction({row->blackListSize().width + 20, 8});  // on the text
  row->clickAction({5, 20});                               // below the first line
  EXPECT_EQ(recorder->tapped.size(), 1u);

  auto gift = std::make_shared<ZunoLiveDanmakuGift>();
  gift->uname = "fan";
  row->updateData(gift);
  // Gift rows report nothing, even on a tap at their start.
  row->clickAction({5, 5});
  EXPECT_EQ(recorder->tapped.size(), 1u);
}

TEST_F(InteractionRowTest, ANameLongerThanALineTakesTheWholeFirstLine) {
  auto row = ZunoLiveDanmakuView::make({0, 0, 200, 60});
  auto recorder = std::make_shared<Recorder>();
  row->setDelegate(recorder);
  row->updateData(msg("名字很长很长很长很长很长很长很长很长的一位观众朋友", "hi"));
  // A name wider than the 200-point row makes the tap area exceed the name's measured width, so x
  // 160 still counts as the name.
  ASSERT_GT(row->tapSizeX(), row->blackListSize().width);
  row->clickAction({160, 10});
  EXPECT_EQ(recorder->tapped.size(), 1u);
}

TEST_F(InteractionRowTest, HeightsOfRowsAndOfAnythingElse) {
  auto row = ZunoLiveDanmakuView::make({0, 0, 375, 0});
  const double one = row->heightForRowWithDanmaku(msg("a", "b"));
  EXPECT_GT(one, 8);
  EXPECT_GT(row->heightForRowWithDanmaku(msg("a", std::string(400, 'x') + " y")), one);
  auto other = std::make_shared<ZunoBaseModel>();
  // Models that are no row kind get zero height and a zero size.
  EXPECT_EQ(row->heightForRowWithDanmaku(other), 0);
  EXPECT_EQ(row->sizeForRowWithDanmaku(*other), gfx::Size());
  EXPECT_EQ(row->vipColor(), gfx::Color::blackColor());
}

}  // namespace
