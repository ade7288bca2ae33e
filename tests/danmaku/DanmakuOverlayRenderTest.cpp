// The overlay drawn over a picture, compared with a kept reference picture
// (tests/danmaku/reference). CASTNOVA_UPDATE_REFERENCES=1 rewrites it.
#include <gtest/gtest.h>

#include <vector>

#include "danmaku/ZunoDanmakuCanvasView.h"
#include "danmaku/ZunoDanmakuSocketProtocol.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/gfx/ImageContext.h"
#include "tests/danmaku/OverlayTestEnvironment.h"
#include "uikit/ZunoFont.h"

namespace {

// A socket whose calls do nothing, so loading the overlay opens no network connection.
class NullSocket : public ZunoDanmakuSocketProtocol {
 public:
  void connect() override {}
  void close() override {}
  void attach() override {}
};

// Stands for the camera picture: a sky over a street with a few blocks.
class Picture : public ui::View {
 public:
  using ui::View::View;
  // Draws a fixed scene behind the comments. A gradient sky covers the top 60% and a grey street
  // the rest. Four blocks each start 30 points higher and stand 30 points taller than the one
  // before.
  void draw(gfx::Canvas& canvas) override {
    const gfx::Rect b = bounds();
    const gfx::GradientStop sky[] = {{0, gfx::Color::rgb(40, 90, 160)},
                                     {1, gfx::Color::rgb(230, 200, 150)}};
    // save and restore bound the clip to the sky, so the street and blocks drawn afterwards are
    // not cut.
    canvas.save();
    canvas.clipToRect({0, 0, b.width(), b.height() * 0.6});
    canvas.drawLinearGradient(sky, {0, 0}, {0, b.height() * 0.6});
    canvas.restore();
    canvas.setFillColor(gfx::Color::rgb(70, 70, 80));
    canvas.fillRect({0, b.height() * 0.6, b.width(), b.height() * 0.4});
    const gfx::Color blocks[] = {gfx::Color::rgb(200, 60, 50), gfx::Color::rgb(250, 250, 250),
                                 gfx::Color::rgb(20, 20, 20), gfx::Color::rgb(60, 160, 90)};
    for (int i = 0; i < 4; ++i) {
      canvas.setFillColor(blocks[i]);
      canvas.fillRect({20.0 + i * 90, b.height() * 0.35 - i * 30, 70, 160.0 + i * 30});
    }
  }
};

// One comment to send: its text, mode, colour as 0xRRGGBB and server size.
struct Comment {
  const char* text;
  int mode;
  unsigned color;
  int size;
};

// `comments` added to a playing overlay over the picture, five a frame, and the picture taken a
// second after the last, compared with the kept reference `reference`.
::testing::AssertionResult overlayMatches(const std::vector<Comment>& comments,
                                          const char* reference) {
  OverlayTestEnvironment env;
  env.loadAppFont();
  // Fails early, before anything is drawn, when the app font did not become current.
  if (ZunoFont::currentFontName() != ZunoFont::kAppFontName)
    return ::testing::AssertionFailure() << "the app font did not load";

  auto root = std::make_shared<Picture>(gfx::Rect{0, 0, 375, 667});
  auto overlay = std::make_shared<ZunoDanmakuCanvasView>(root->bounds());
  // The socket maker is set before loadByCID, so the overlay gets a NullSocket. drain then runs
  // the queued loading work before play.
  overlay->setSocketMaker([](int64_t, int64_t, const std::string&, const base::Value&) {
    return std::make_shared<NullSocket>();
  });
  root->addSubview(overlay);
  overlay->loadByCID(1, 0, "", base::Value());
  env.drain();
  overlay->play();
  overlay->playFrame(0);

  int frameNumber = 1;
  for (size_t i = 0; i < comments.size(); ++i) {
    const Comment& c = comments[i];
    overlay->addDanmakuWithJson(OverlayTestEnvironment::comment(c.text, c.mode, c.size, c.color));
    // Comments go in five at a time. After every fifth (i = 4, 9, …) and after the last, queued
    // work is drained, a frame is played and the clock moves half a second. Thirty comments
    // therefore span six frames and three seconds.
    if (i % 5 == 4 || i + 1 == comments.size()) {
      env.drain();
      overlay->playFrame(frameNumber++);
      env.advance(0.5);
    }
  }
  // Every comment must be on screen as its own subview; otherwise the failure reports how many
  // are.
  if (overlay->subviews().size() != comments.size())
    return ::testing::AssertionFailure() << overlay->subviews().size() << " comments fly";
  // One more second lets the last batch move before the picture is taken.
  env.advance(1.0);

  // Drawn at scale 2, so the picture is 750×1334 pixels.
  auto image = gfx::ImageContext::draw({375, 667}, 2,
                                       [&](gfx::Canvas& canvas) { root->renderContent(canvas); });
  // Resets the font before any later return, so the app font does not carry into other tests.
  ZunoFont::reset();
  if (!image)
    return ::testing::AssertionFailure() << "no picture";
  gfx::ImageCompare::Options options;
  // Channels may differ by up to 16, and up to 1% of pixels may differ before the comparison
  // fails.
  options.channelTolerance = 16;
  options.maxDifferingShare = 0.01;
  const auto result = gfx::ImageCompare::compareWithFile(
      *image, testsupport::sourceDir() / "tests" / "danmaku" / "reference" / reference, options);
  if (!result.matches)
    return ::testing::AssertionFailure() << result.message;
  return ::testing::AssertionSuccess();
}

// Thirty comments cover modes 1, 4, 5 and 6, sizes 18, 25 and 36, and several colours. These
// include the dark 0x101010, which takes the grey outline.
TEST(DanmakuOverlayRenderTest, ThirtyCommentsOfEveryModeOverAPicture) {
  EXPECT_TRUE(overlayMatches(
      {
          {"主播好厉害", 1, 0xffffff, 25},
          {"666666", 1, 0xffffff, 25},
          {"来了来了", 6, 0xfe0302, 25},
          {"置顶公告：今晚八点", 5, 0xffff00, 25},
          {"底部弹幕 bottom", 4, 0x00cd00, 25},
          {"Hello from the crowd", 1, 0xffffff, 18},
          {"这个画面好美", 1, 0x89d5ff, 25},
          {"哈哈哈哈哈", 6, 0xffffff, 36},
          {"前方高能", 5, 0xff7204, 36},
          {"深色文字", 4, 0x101010, 25},
          {"第一次来看直播", 1, 0xffffff, 25},
          {"求BGM", 1, 0xcc0273, 25},
          {"路过", 6, 0xffffff, 18},
          {"欢迎新朋友", 5, 0xffffff, 25},
          {"礼物刷起来", 4, 0xffff00, 25},
          {"打卡", 1, 0xffffff, 25},
          {"好听好听", 1, 0x00fffc, 25},
          {"Nice stream!", 6, 0xffffff, 25},
          {"弹幕护体", 5, 0x4266be, 25},
          {"下播了吗", 4, 0xffffff, 18},
          {"前排", 1, 0xffffff, 36},
          {"表白主播", 1, 0xff6868, 25},
          {"晚上好", 6, 0xffffff, 25},
          {"关注了", 5, 0xffffff, 25},
          {"再来一首", 4, 0x009a00, 25},
          {"wow", 1, 0xffffff, 25},
          {"高清无码", 1, 0xfff200, 25},
          {"这里是哪里", 6, 0xe33fff, 25},
          {"主播加油", 5, 0xffffff, 25},
          {"晚安", 4, 0x7fffff, 25},
      },
      "overlay_comments.png"));
}

// Emoji fly in colour inside their outline, and kaomoji keep their shape, in every mode.
TEST(DanmakuOverlayRenderTest, CommentsWithEmojiAndKaomoji) {
  EXPECT_TRUE(overlayMatches(
      {
          {"主播\xF0\x9F\x8E\x89生日快乐", 1, 0xffffff, 25},
          {"\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x9D\xA4\xEF\xB8\x8F 表白", 1, 0xff6868, 25},
          {"好听\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 6, 0xffffff, 25},
          {"╮(╯3╰)╭ 没有歌", 5, 0xffff00, 25},
          {"哈哈\xF0\x9F\x98\x82\xF0\x9F\x98\x82", 4, 0x00cd00, 36},
          {"晚安 (╯_╰)", 1, 0x89d5ff, 18},
      },
      "overlay_emoji_comments.png"));
}

}  // namespace
