/*
 * Tests sharing a live room through the platform SDKs. Types 0 and 1 go through the QQ SDK, 2 and
 * 3 through WeChat and 4 through Weibo. Each test installs recording backends that capture what is
 * sent, and a simulated site serves the preview pictures. Results surface through the progress HUD
 * or an alert on the key window's root controller, and SDK answers come back as hand-back URLs
 * passed to handleOpenURL. TearDown removes the backends and resets the manager so that nothing
 * carries into the next test.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/base/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "share/ZunoQQApiManager.h"
#include "share/ZunoShareManager.h"
#include "share/ZunoWXApiManager.h"
#include "share/ZunoWeiboApiManager.h"
#include "site-sim/SiteSim.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ProgressHUD.h"

namespace {

using Kind = sdk::ShareResponse::Kind;

// Builds an opaque PNG. With noise on, the colour channels get bytes from a fixed-seed generator
// while alpha stays 255, so the picture stays large after compression and every run produces the
// same bytes.
std::string png(int width, int height, bool noise) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4), 255);
  std::mt19937 random(7);
  if (noise)
    for (size_t i = 0; i < rgba.size(); ++i)
      if (i % 4 != 3)
        rgba[i] = static_cast<uint8_t>(random());
  auto bytes = gfx::Image::fromRGBA(width, height, rgba)->encodePNG();
  return std::string(bytes.begin(), bytes.end());
}

class ShareManagerTest : public ::testing::Test {
 protected:
  static ZunoTestEnvironment::Options options() {
    ZunoTestEnvironment::Options options;
    options.ui = ZunoTestEnvironment::Options::Ui::Reset;
    options.site = ZunoTestEnvironment::Options::Site::Bare;
    return options;
  }
  // The simulated site must be up before routes are added. face.png is a flat 64×64 picture and
  // big.png a noisy 400×200 one.
  void SetUp() override {
    ASSERT_TRUE(env_.siteStarted()) << env_.siteError();
    env_.http().route("GET", "/face.png", [](const sitesim::Request&) {
      return sitesim::Reply::bytes(png(64, 64, false), "image/png");
    });
    env_.http().route("GET", "/big.png", [](const sitesim::Request&) {
      return sitesim::Reply::bytes(png(400, 200, true), "image/png");
    });
    // A visible key window with a root controller is where the failure alerts are presented. QQ is
    // not registered here.
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->setRootViewController(std::make_shared<ui::ViewController>());
    window_->makeKeyAndVisible();
    ZunoWXApiManager::sdk().registerApp("wx-test");
    ZunoWeiboApiManager::sdk().registerApp("wb-test");
  }
  void TearDown() override {
    for (auto* sdk :
         {&ZunoWXApiManager::sdk(), &ZunoWeiboApiManager::sdk(), &ZunoQQApiManager::sdk()})
      sdk->setBackend(nullptr);
    ZunoShareManager::resetManager();
  }

  // Returns "" when the HUD has no label, so "nothing shown" and "empty text" compare the same.
  std::string hudText() const {
    auto label = ProgressHUD::shared()->label();
    return label ? label->text() : std::string();
  }
  std::string url(const std::string& path) { return env_.sim().origin() + path; }
  static bool waitFor(const std::function<bool()>& predicate) {
    return base::RunLoop::main().runUntil(predicate, 10);
  }
  // The returned app records each message the SDK hands it and builds hand-back URLs for the
  // tests.
  std::shared_ptr<sdk::RecordingShareApp> install(sdk::ShareSdk& sdk, const std::string& prefix) {
    auto app = std::make_shared<sdk::RecordingShareApp>(prefix);
    sdk.setBackend(app);
    return app;
  }
  // Shares a fixed title, description and room link. The picture defaults to the site's face.png.
  void share(uint64_t type, const std::string& image = {}) {
    ZunoShareManager::sharePlatformType(type, "#祖诺祖诺直播# 晚安", "播主：小白",
                                        image.empty() ? url("/face.png") : image,
                                        "http://live.example/5201");
  }

  ZunoTestEnvironment env_{options()};
  std::shared_ptr<ui::Window> window_;
};

// Types 0–4 name the missing app, while 5 and 99 match no platform and show nothing.
TEST_F(ShareManagerTest, AppsThatAreNotInstalledSaySoAndGetNothing) {
  struct Case {
    uint64_t type;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{0, "没有安装腾讯QQ"},
                                         {1, "没有安装腾讯QQ"},
                                         {2, "没有安装微信"},
                                         {3, "没有安装微信"},
                                         {4, "没有安装微博"},
                                         {5, ""},
                                         {99, ""}}) {
    // A fresh HUD for each case, so text from the previous case cannot be mistaken for this one.
    ProgressHUD::resetSharedForTesting();
    share(c.type);
    EXPECT_EQ(hudText(), c.text) << c.type;
  }
  // No picture is fetched when the target app is missing.
  EXPECT_TRUE(env_.http().requestsTo("/face.png").empty());
}

TEST_F(ShareManagerTest, QQAndQZoneSendTheSameNewsWithTheirFlag) {
  auto qq = install(ZunoQQApiManager::sdk(), "tencent");
  share(0);
  share(1);
  auto sent = qq->sent();
  ASSERT_EQ(sent.size(), 2u);
  const base::Value& news = sent[0]["message"];
  EXPECT_EQ(news["url"].string(), "http://live.example/5201");
  EXPECT_EQ(news["title"].string(), "#祖诺祖诺直播# 晚安");
  EXPECT_EQ(news["description"].string(), "播主：小白");
  EXPECT_EQ(news["previewImageURL"].string(), url("/face.png"));
  // Type 0 sends cflag 4, and type 1 (QZone) sends the same news with cflag 1.
  EXPECT_EQ(news["cflag"].intValue(), 4);
  EXPECT_EQ(sent[1]["message"]["cflag"].intValue(), 1);
  // QQ is not registered in SetUp, so the share path itself has set kQQAppId.
  EXPECT_EQ(ZunoQQApiManager::sdk().appId(), ZunoQQApiManager::kQQAppId);
  // The QQ app fetches the preview picture itself.
  EXPECT_TRUE(env_.http().requestsTo("/face.png").empty());
  EXPECT_FALSE(window_->rootViewController()->presentedViewController());
}

// Each send result maps to one alert text: 3, 4 and 5 share a text, and 0 and the unlisted 7 show
// no alert.
TEST_F(ShareManagerTest, EachFailedQQSendShowsItsAlert) {
  auto qq = install(ZunoQQApiManager::sdk(), "tencent");
  struct Case {
    int code;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{0, ""},
                                         {-1, "发送失败"},
                                         {1, "未安装手Q"},
                                         {2, "API接口不支持"},
                                         {3, "发送参数错误"},
                                         {4, "发送参数错误"},
                                         {5, "发送参数错误"},
                                         {6, "App未注册"},
                                         {10002, "当前QQ版本太低，需要更新"},
                                         {7, ""}}) {
    qq->setSendResult(c.code);
    share(0);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(
        window_->rootViewController()->presentedViewController());
    if (c.text.empty()) {
      EXPECT_FALSE(alert) << c.code;
      continue;
    }
    ASSERT_TRUE(alert) << c.code;
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), c.text);
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "取消");
    // Dismissed so that the next case's alert can be presented and checked.
    window_->rootViewController()->dismissViewController(false);
  }
}

TEST_F(ShareManagerTest, WeChatSendsAVideoMessageWithASmallThumbnail) {
  auto wechat = install(ZunoWXApiManager::sdk(), "wx");
  share(2);
  share(3, url("/big.png"));
  // The pictures are fetched off the main thread, so the test waits until both messages have been
  // sent.
  ASSERT_TRUE(waitFor([&] { return wechat->sent().size() == 2; }));
  // Each share fetches its picture off the main thread, so they may arrive in either order.
  auto sent = wechat->sent();
  // Picks whichever of the two messages has the given scene, so the check does not depend on
  // arrival order.
  auto inScene = [&](int64_t scene) -> const base::Value& {
    return sent[0]["scene"].intValue() == scene ? sent[0] : sent[1];
  };
  const base::Value& chat = inScene(0);
  EXPECT_EQ(chat["scene"].intValue(), 0);
  EXPECT_FALSE(chat["bText"].boolValue());
  const base::Value& media = chat["message"];
  EXPECT_EQ(media["title"].string(), "#祖诺祖诺直播# 晚安");
  EXPECT_EQ(media["description"].string(), "播主：小白");
  EXPECT_EQ(media["mediaTagName"].string(), "WECHAT_TAG_JUMP_SHOWRANK");
  EXPECT_EQ(media["mediaObject"]["videoUrl"].string(), "http://live.example/5201");
  ASSERT_TRUE(media["thumbData"].isBytes());
  auto small = gfx::Image::decode(media["thumbData"].bytes());
  ASSERT_TRUE(small);
  // The flat 64×64 face stays small, so it is sent at its own width.
  EXPECT_EQ(small->pixelWidth(), 64);

  // A picture whose JPEG is over 32 KB is redrawn 100 wide.
  const base::Value& moments = inScene(1);
  EXPECT_EQ(moments["scene"].intValue(), 1);
  const base::Value& big = moments["message"]["thumbData"];
  ASSERT_TRUE(big.isBytes());
  auto thumb = gfx::Image::decode(big.bytes());
  ASSERT_TRUE(thumb);
  // A 400×200 picture redrawn 100 wide keeps its 2:1 shape, giving a height of 50.
  EXPECT_EQ(thumb->pixelWidth(), 100);
  EXPECT_EQ(thumb->pixelHeight(), 50);
}

TEST_F(ShareManagerTest, ThumbnailRedrawStartsAtThirtyThreeKilobytes) {
  // The threshold is 33 × 1024 = 33792 bytes: one byte less is kept as it is, and exactly that
  // size is redrawn.
  EXPECT_FALSE(ZunoShareManager::thumbnailNeedsRedraw(33 * 1024 - 1));
  EXPECT_TRUE(ZunoShareManager::thumbnailNeedsRedraw(33 * 1024));
}

TEST_F(ShareManagerTest, APictureThatCannotBeFetchedSharesWithoutIt) {
  auto wechat = install(ZunoWXApiManager::sdk(), "wx");
  auto weibo = install(ZunoWeiboApiManager::sdk(), "wb");
  // Serves one byte more than kMaxImageBytes.
  env_.http().route("GET", "/huge.png", [](const sitesim::Request&) {
    return sitesim::Reply::bytes(std::string(ZunoShareManager::kMaxImageBytes + 1, 'x'),
                                 "image/png");
  });
  // Four failing pictures: a missing route, a file URL, an oversized body and text that is no link
  // at all. Each must still produce a message.
  const std::vector<std::string> links = {url("/missing.png"), "file:///etc/hostname",
                                          url("/huge.png"), "not a link"};
  for (const auto& link : links) {
    share(2, link);
    share(4, link);
  }
  // One WeChat and one Weibo message per link, four each.
  ASSERT_TRUE(waitFor([&] {
    return wechat->sent().size() == links.size() && weibo->sent().size() == links.size();
  }));
  for (const auto& message : wechat->sent())
    EXPECT_FALSE(message["message"].contains("thumbData"));
  for (const auto& message : weibo->sent())
    EXPECT_FALSE(message["message"].contains("imageData"));
}

TEST_F(ShareManagerTest, WeiboSendsTextAndPictureWithTheLastToken) {
  auto weibo = install(ZunoWeiboApiManager::sdk(), "wb");
  share(4);
  ASSERT_TRUE(waitFor([&] { return weibo->sent().size() == 1; }));
  base::Value first = weibo->sent()[0];
  EXPECT_EQ(first["message"]["text"].string(),
            "#祖诺祖诺直播# 晚安\n播主：小白\n http://live.example/5201");
  ASSERT_TRUE(first["message"]["imageData"].isBytes());
  EXPECT_TRUE(gfx::Image::decode(first["message"]["imageData"].bytes()));
  EXPECT_EQ(first["authRequest"]["redirectURI"].string(), ZunoShareManager::kWeiboRedirectURI);
  EXPECT_EQ(first["authRequest"]["scope"].string(), "all");
  EXPECT_EQ(first["userInfo"]["ShareFromZunoLive"].string(), "Share_TO_Weibo");
  // No token has been received yet, so the first share sends none.
  EXPECT_FALSE(first.contains("accessToken"));

  // The answer's token goes with the next share.
  EXPECT_TRUE(ZunoWeiboApiManager::handleOpenURL(weibo->answerURL(Kind::SendMessage, 0, "t&k=1")));
  EXPECT_EQ(ZunoWeiboApiManager::sharedManager()->sinaAccessToken(), "t&k=1");
  share(4);
  ASSERT_TRUE(waitFor([&] { return weibo->sent().size() == 2; }));
  EXPECT_EQ(weibo->sent()[1]["accessToken"].string(), "t&k=1");
}

TEST_F(ShareManagerTest, AnswersHandedBackShowTheirResult) {
  auto wechat = install(ZunoWXApiManager::sdk(), "wx");
  auto weibo = install(ZunoWeiboApiManager::sdk(), "wb");
  // Created before any answer arrives, so the manager exists to show the results.
  ZunoShareManager::sharedManager();
  struct Case {
    std::shared_ptr<sdk::RecordingShareApp> app;
    bool (*handle)(const std::string&);
    int code;
    std::string text;
  };
  // WeChat and Weibo use different codes for cancelled and for authorisation failure. A code not
  // listed (-3 and -2) shows nothing.
  const std::vector<Case> cases = {
      {wechat, &ZunoWXApiManager::handleOpenURL, 0, "分享成功"},
      {wechat, &ZunoWXApiManager::handleOpenURL, -2, "分享已取消"},
      {wechat, &ZunoWXApiManager::handleOpenURL, -4, "授权失败"},
      {wechat, &ZunoWXApiManager::handleOpenURL, -3, ""},
      {weibo, &ZunoWeiboApiManager::handleOpenURL, 0, "分享成功"},
      {weibo, &ZunoWeiboApiManager::handleOpenURL, -1, "分享已取消"},
      {weibo, &ZunoWeiboApiManager::handleOpenURL, -8, "授权失败"},
      {weibo, &ZunoWeiboApiManager::handleOpenURL, -2, ""},
  };
  for (const Case& c : cases) {
    ProgressHUD::resetSharedForTesting();
    EXPECT_TRUE(c.handle(c.app->answerURL(Kind::SendMessage, c.code)));
    EXPECT_EQ(hudText(), c.text) << c.code;
  }
  // A hand-back address without a readable code is no success.
  for (const char* code : {"", "&code=", "&code=ok", "&code=0x", "&code=%200"}) {
    for (const Case& c : {cases[0], cases[4]}) {
      std::string url = c.app->answerURL(Kind::SendMessage, 0);
      // Replaces the 7 characters "&code=0" with each broken variant.
      url.replace(url.find("&code=0"), 7, code);
      ProgressHUD::resetSharedForTesting();
      EXPECT_TRUE(c.handle(url));
      EXPECT_EQ(hudText(), "") << url;
    }
  }
  // An authorisation answer is no share result.
  ProgressHUD::resetSharedForTesting();
  // An Authorize answer is accepted but shows no share result.
  EXPECT_TRUE(ZunoWXApiManager::handleOpenURL(wechat->answerURL(Kind::Authorize, 0)));
  EXPECT_EQ(hudText(), "");
  // A URL of another app is not taken.
  EXPECT_FALSE(ZunoWXApiManager::handleOpenURL("other://response?kind=send&code=0"));
}

TEST(ShareResponseTest, HandBackUrlsCarryKindCodeAndToken) {
  sdk::ShareResponse response;
  response.kind = Kind::Authorize;
  response.code = -8;
  response.accessToken = "a b&c=d";
  // The round trip through a URL keeps the kind, a negative code and a token containing a space,
  // '&' and '='.
  auto back = sdk::ShareResponse::fromURL(sdk::ShareResponse::toURL("wb123", response));
  EXPECT_EQ(back.kind, Kind::Authorize);
  EXPECT_EQ(back.code, -8);
  EXPECT_EQ(back.accessToken, "a b&c=d");
  // An unknown kind reads as Unknown, and a code with trailing letters reads as kNoCode rather
  // than 12.
  auto junk = sdk::ShareResponse::fromURL("wb123://response?kind=zz&code=12x");
  EXPECT_EQ(junk.kind, Kind::Unknown);
  EXPECT_EQ(junk.code, sdk::ShareResponse::kNoCode);
  EXPECT_EQ(sdk::ShareResponse::fromURL("wb123://response?kind=send").code,
            sdk::ShareResponse::kNoCode);
  // A URL without a token leaves accessToken empty.
  EXPECT_FALSE(junk.accessToken);
}

}  // namespace
