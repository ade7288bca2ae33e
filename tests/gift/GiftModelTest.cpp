/*
 * Checks how a SEND_GIFT message becomes a ZunoGiftModel: each field is kept as the base::Value it
 * came as, absent keys stay null, and the text and integer helpers read numbers and numeric text
 * alike. It also checks the route a model picks from its gift name, count and combo, and two
 * lookups on the shared ZunoLiveGiftManager: the ignore list and gift pictures found in the disk
 * cache. The shared config and manager are singletons, so each test sets the lists and tables it
 * reads before reading them.
 */
#include <gtest/gtest.h>

#include "gift/ZunoGiftModel.h"
#include "gift/ZunoLiveGiftManager.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/FileUtil.h"
#include "platform/gfx/Image.h"
#include "tests/gift/GiftTestHome.h"
#include "uikit/ZunoWebImage.h"

namespace {

// Wraps data under the "data" key beside cmd SEND_GIFT, the shape initModelWithDic parses.
base::Value giftMessage(base::Value data) {
  return base::Value::dictionary({{"cmd", "SEND_GIFT"}, {"data", std::move(data)}});
}

class GiftModelTest : public ::testing::Test {
 protected:
  GiftTestHome home_;
};

TEST_F(GiftModelTest, ACountSentAsANumberOrAsTextReadsTheSame) {
  auto number = ZunoGiftModel::initModelWithDic(giftMessage(base::Value::dictionary({{"num", 5}})));
  auto text = ZunoGiftModel::initModelWithDic(giftMessage(base::Value::dictionary({{"num", "5"}})));
  ASSERT_TRUE(number && text);
  // A num of 5 and a num of "5" give the same text and the same integer.
  EXPECT_EQ(ZunoGiftModel::text(number->num), ZunoGiftModel::text(text->num));
  EXPECT_EQ(ZunoGiftModel::integer(number->num), 5);
  EXPECT_EQ(ZunoGiftModel::integer(text->num), 5);
  EXPECT_TRUE(number->shouldDelete);
}

TEST_F(GiftModelTest, MissingKeysStayAbsentAndReadAsEmptyOrZero) {
  auto model = ZunoGiftModel::initModelWithDic(
      giftMessage(base::Value::dictionary({{"uname", "fan"}, {"uid", 2002}})));
  ASSERT_TRUE(model);
  // An absent key stays null, yet integer() still reads it as 0.
  EXPECT_TRUE(model->comboCount.isNull());
  EXPECT_EQ(ZunoGiftModel::integer(model->comboCount), 0);
  EXPECT_TRUE(model->giftUrl.isNull());
  EXPECT_EQ(ZunoGiftModel::text(model->username), "fan");
  EXPECT_EQ(ZunoGiftModel::text(model->senderUid), "2002");

  // The placeholder of empty rows is all empty texts instead.
  ZunoGiftModel placeholder;
  // A default-built model, used for placeholder rows, holds empty strings rather than nulls.
  EXPECT_TRUE(placeholder.comboCount.isString());
  EXPECT_EQ(ZunoGiftModel::text(placeholder.username), "");
  EXPECT_TRUE(placeholder.shouldDelete);
}

TEST_F(GiftModelTest, AMessageWithoutADataObjectIsAGiftWithEveryFieldAbsent) {
  // Five shapes lacking a data dictionary: a bare string, no data key, data as text, data as an
  // array and an empty data dictionary.
  const base::Value cases[] = {
      base::Value("SEND_GIFT"),
      base::Value::dictionary({{"cmd", "SEND_GIFT"}}),
      giftMessage(base::Value("data as text")),
      giftMessage(base::Value::array({1, 2})),
      giftMessage(base::Value::dictionary({})),
  };
  for (const auto& message : cases) {
    auto model = ZunoGiftModel::initModelWithDic(message);
    ASSERT_TRUE(model) << message.stringValue();
    for (const base::Value* field :
         {&model->action, &model->giftId, &model->giftName, &model->giftType, &model->num,
          &model->price, &model->rcost, &model->rnd, &model->comboCount, &model->senderUid,
          &model->username, &model->giftUrl})
      EXPECT_TRUE(field->isNull()) << message.stringValue();
    EXPECT_TRUE(model->shouldDelete);
    // With every field null the model still parses and routes to the plain gift table.
    EXPECT_EQ(model->route(), ZunoGiftRoute::GiftTable);
  }
}

TEST_F(GiftModelTest, BrokenMessagesMakeNoGift) {
  // A num that is an array and a uname that is a dictionary cannot be read as text or number, so
  // initModelWithDic gives no model.
  const base::Value cases[] = {
      giftMessage(base::Value::dictionary({{"num", base::Value::array({1})}})),
      giftMessage(base::Value::dictionary({{"uname", base::Value::dictionary({{"a", 1}})}})),
  };
  for (const auto& message : cases)
    EXPECT_FALSE(ZunoGiftModel::initModelWithDic(message)) << message.stringValue();
}

TEST_F(GiftModelTest, ThePictureComesFromTheGiftImageTableByTheIdsText) {
  // The picture table is keyed by the gift id as text, so a numeric id 3 must match key "3".
  ZunoLiveConfig::sharedConfig().setGiftImageDic(
      base::Value::dictionary({{"3", "http://127.0.0.1/gift/3.png"}}));
  auto found =
      ZunoGiftModel::initModelWithDic(giftMessage(base::Value::dictionary({{"giftId", 3}})));
  auto missing =
      ZunoGiftModel::initModelWithDic(giftMessage(base::Value::dictionary({{"giftId", "4"}})));
  ASSERT_TRUE(found && missing);
  EXPECT_EQ(ZunoGiftModel::text(found->giftUrl), "http://127.0.0.1/gift/3.png");
  // Id "4" has no entry, so giftUrl stays null rather than empty.
  EXPECT_TRUE(missing->giftUrl.isNull());
}

struct RouteCase {
  const char* name;
  base::Value num;
  base::Value combo;
  ZunoGiftRoute route;
};

// Worked cases: "辣条" with num 9 goes to the banner even with combo 3; with num 10 it goes to the
// gift table, or the combo table when a combo is set. For "新星灯" only a combo that reads above
// zero, here 1, picks the combo table; "0", "" and absent do not.
TEST_F(GiftModelTest, RoutesSmallLatiaoSendsToTheBannerAndCombosToTheirOwnRows) {
  const RouteCase cases[] = {
      {"辣条", 9, base::Value(), ZunoGiftRoute::Banner},
      {"辣条", "9", 3, ZunoGiftRoute::Banner},
      {"辣条", 10, base::Value(), ZunoGiftRoute::GiftTable},
      {"辣条", 10, 2, ZunoGiftRoute::ComboTable},
      {"新星灯", 1, 1, ZunoGiftRoute::ComboTable},
      {"新星灯", 1, "0", ZunoGiftRoute::GiftTable},
      {"新星灯", 1, "", ZunoGiftRoute::GiftTable},
      {"新星灯", 1, base::Value(), ZunoGiftRoute::GiftTable},
  };
  for (const auto& c : cases) {
    base::Value data = base::Value::dictionary({{"giftName", c.name}, {"num", c.num}});
    // A null combo means the super key is left out entirely, not set to null.
    if (!c.combo.isNull())
      data.set("super", c.combo);
    auto model = ZunoGiftModel::initModelWithDic(giftMessage(data));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->route(), c.route)
        << c.name << " x" << c.num.stringValue() << " combo " << c.combo.stringValue();
  }
}

std::shared_ptr<ZunoLiveIgnoreGift> ignoreEntry(int64_t id, int64_t num) {
  auto entry = std::make_shared<ZunoLiveIgnoreGift>();
  entry->gift_id = id;
  entry->num = num;
  return entry;
}

TEST_F(GiftModelTest, IgnoresSendsBelowAnEntrysCount) {
  auto& manager = ZunoLiveGiftManager::sharedGiftManager();
  // With no ignore list set, nothing is ignored.
  EXPECT_FALSE(manager.ignoreGiftWithId(1, 1)) << "no list yet";
  manager.setIgnoreGiftArrar(ZunoLiveGiftManager::IgnoreGiftArray{ignoreEntry(1, 10)});
  struct {
    int64_t id, num;
    bool ignored;
  } cases[] = {{1, 9, true}, {1, 10, false}, {1, 11, false}, {2, 1, false}};
  // A send is ignored only when its id matches and its count is below the entry's: 9 under 10 is
  // ignored, 10 and 11 are not, and id 2 has no entry.
  for (const auto& c : cases)
    EXPECT_EQ(manager.ignoreGiftWithId(c.id, c.num), c.ignored) << c.id << " x" << c.num;

  // An earlier entry that does not apply does not stop the walk.
  manager.setIgnoreGiftArrar(
      ZunoLiveGiftManager::IgnoreGiftArray{ignoreEntry(1, 3), ignoreEntry(1, 20)});
  EXPECT_TRUE(manager.ignoreGiftWithId(1, 15));
  EXPECT_FALSE(manager.ignoreGiftWithId(1, 20));
}

TEST_F(GiftModelTest, AGiftPictureKeptOnDiskIsFoundByIdWithoutARequest) {
  auto& manager = ZunoLiveGiftManager::sharedGiftManager();
  // With no gift catalogue set, no id has a picture.
  EXPECT_FALSE(manager.giftImageWithId(2)) << "no catalogue yet";
  auto gift = std::make_shared<ZunoLiveGift>();
  gift->gift_id = 2;
  gift->img = "http://127.0.0.1:1/gift/2.png";
  manager.setGiftArray(ZunoLiveGiftManager::GiftArray{gift});

  auto picture = gfx::Image::filled(gfx::Color::rgb(90, 170, 230), {8, 8});
  // The path is the one ZunoWebImage derives from the URL's cache key, so the manager finds the
  // file just as it would a downloaded picture.
  const auto path = ZunoWebImage::defaultCachePathForKey(ZunoWebImage::cacheKeyForURL(gift->img));
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(picture->writePNG(path));

  auto found = manager.giftImageWithId(2);
  ASSERT_TRUE(found);
  // The found image is the 8 by 8 picture written above.
  EXPECT_EQ(found->pixelWidth(), 8);
  EXPECT_FALSE(manager.giftImageWithId(3)) << "not in the catalogue";
  EXPECT_FALSE(ZunoWebImage::cachedImage(gift->img)) << "a disk hit is not put in memory";
  // After cleanAllGiftImage the same id finds no picture.
  manager.cleanAllGiftImage();
  EXPECT_FALSE(manager.giftImageWithId(2));
}

}  // namespace
