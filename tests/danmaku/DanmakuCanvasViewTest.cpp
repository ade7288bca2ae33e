// The overlay's frames on the manual clock: loading, caps, switches, block words, modes, lanes,
// the removal of each frame's labels, pausing and stopping.
#include <gtest/gtest.h>

#include <algorithm>

#include "danmaku/ZunoDanmaku.h"
#include "danmaku/ZunoDanmakuCanvasView.h"
#include "danmaku/ZunoDanmakuHelper.h"
#include "danmaku/ZunoDanmakuLabel.h"
#include "danmaku/ZunoDanmakuSocketProtocol.h"
#include "danmaku/ZunoViewDanmaku.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/FileUtil.h"
#include "platform/base/PropertyList.h"
#include "tests/danmaku/OverlayTestEnvironment.h"

namespace {

// Counts the overlay's connect and close calls so a test can tell when a room's socket is opened
// and when it is shut; attach is accepted and ignored.
class RecordingSocket : public ZunoDanmakuSocketProtocol {
 public:
  void connect() override { ++connects; }
  void close() override { ++closes; }
  void attach() override {}
  int connects = 0;
  int closes = 0;
};

// The arguments one socket request carried, kept as passed, so a test can check which room, user,
// server and port a load asked for; the port stays a base::Value, for example the string "2243".
struct SocketRequest {
  int64_t cid = 0;
  int64_t mid = 0;
  std::string server;
  base::Value port;
};

// Counts only the delegate calls that report a finished load; calls with loaded false add nothing.
class LoadRecorder : public ZunoDanmakuCanvasViewDelegate {
 public:
  void danmakuView(ZunoDanmakuCanvasView&, bool loaded) override { loads += loaded ? 1 : 0; }
  int loads = 0;
};

class DanmakuCanvasViewTest : public ::testing::Test {
 protected:
  // The environment is built for the screen size; tests that pass another size to start still
  // share this one environment.
  explicit DanmakuCanvasViewTest(gfx::Size size = {375, 667}) : env_(size) {}

  // An overlay over the whole screen, loaded, playing, past its first frame.
  std::shared_ptr<ZunoDanmakuCanvasView> start(gfx::Size size = {375, 667}) {
    // Each request is recorded and gets a fresh RecordingSocket kept in sockets_, so after a
    // reload sockets_[0] is the closed socket and sockets_[1] the new one.
    overlay_ = std::make_shared<ZunoDanmakuCanvasView>(gfx::Rect{{0, 0}, size});
    overlay_->setSocketMaker(
        [this](int64_t cid, int64_t mid, const std::string& server, const base::Value& port) {
          requests_.push_back({cid, mid, server, port});
          sockets_.push_back(std::make_shared<RecordingSocket>());
          return sockets_.back();
        });
    overlay_->loadByCID(1000, 0, "127.0.0.1", base::Value("2243"));
    // The load finishes only on a later turn of the loop, so it is drained before playing.
    env_.drain();
    overlay_->play();
    // Comments accepted before the first frame are lost, so one frame runs before any test adds
    // its own.
    frame();
    return overlay_;
  }

  // Passes the running count (0, 1, 2, ...) as the frame time; tests that call start again reset
  // frameNumber_ so the new overlay's clock starts from zero too.
  void frame() { overlay_->playFrame(static_cast<double>(frameNumber_++)); }
  void add(const std::string& json) {
    overlay_->addDanmakuWithJson(json);
    // Drained so each comment has been taken in, and laid out, before the next frame looks at the
    // waiting list.
    env_.drain();
  }
  // Adds the comments, then runs one frame; answers the labels that frame put up.
  std::vector<std::shared_ptr<ZunoDanmakuLabel>> frameWith(const std::vector<std::string>& jsons) {
    for (const auto& json : jsons)
      overlay_->addDanmakuWithJson(json);
    env_.drain();
    // A frame appends its new labels after the ones already up, so everything from index before
    // onward is what this frame put up.
    const size_t before = overlay_->subviews().size();
    frame();
    std::vector<std::shared_ptr<ZunoDanmakuLabel>> shown;
    for (size_t i = before; i < overlay_->subviews().size(); ++i)
      shown.push_back(std::static_pointer_cast<ZunoDanmakuLabel>(overlay_->subviews()[i]));
    return shown;
  }
  // Texts run "comment 0" to "comment count-1"; the default mode 1 scrolls.
  static std::vector<std::string> many(size_t count, int mode = 1) {
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i)
      out.push_back(OverlayTestEnvironment::comment("comment " + std::to_string(i), mode));
    return out;
  }

  OverlayTestEnvironment env_;
  std::shared_ptr<ZunoDanmakuCanvasView> overlay_;
  std::vector<SocketRequest> requests_;
  std::vector<std::shared_ptr<RecordingSocket>> sockets_;
  int64_t frameNumber_ = 0;
};

TEST_F(DanmakuCanvasViewTest, ALoadOpensTheRoomsSocketAndFinishesOnALaterTurn) {
  ZunoLiveConfig::sharedConfig().setMid("4242");
  auto recorder = std::make_shared<LoadRecorder>();
  overlay_ = std::make_shared<ZunoDanmakuCanvasView>(gfx::Rect{0, 0, 375, 667});
  overlay_->setDelegate(recorder);
  overlay_->setSocketMaker(
      [this](int64_t cid, int64_t mid, const std::string& server, const base::Value& port) {
        requests_.push_back({cid, mid, server, port});
        sockets_.push_back(std::make_shared<RecordingSocket>());
        return sockets_.back();
      });
  EXPECT_FALSE(overlay_->isUserInteractionEnabled());
  EXPECT_TRUE(overlay_->clipsToBounds());
  EXPECT_DOUBLE_EQ(overlay_->alpha(), 0.8);

  overlay_->loadByCID(1000, 0, "cmt.example", base::Value("2243"));
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].cid, 1000);
  // setMid("4242") made the logged-in user 4242 while the load passed 0, so the request's mid
  // comes from the config.
  EXPECT_EQ(requests_[0].mid, 4242) << "the logged-in user, not the argument";
  EXPECT_EQ(requests_[0].server, "cmt.example");
  EXPECT_EQ(requests_[0].port.stringValue(), "2243");
  EXPECT_EQ(sockets_[0]->connects, 1);
  EXPECT_FALSE(overlay_->loaded());
  // Accepted before the load finished and before the first frame: lost.
  add(OverlayTestEnvironment::comment("too early"));
  // add drained the loop, which also finished the load; the comment itself arrived too early and
  // is not kept.
  EXPECT_TRUE(overlay_->loaded());
  EXPECT_EQ(recorder->loads, 1);
  add(OverlayTestEnvironment::comment("still too early"));
  overlay_->play();
  frame();
  // Neither comment shows even after play and a frame, and nothing waits for a later one.
  EXPECT_TRUE(overlay_->subviews().empty());
  EXPECT_EQ(overlay_->pendingCount(), 0u);

  // Loading again closes the earlier socket.
  overlay_->loadByCID(1001, 0, "", base::Value());
  EXPECT_EQ(sockets_[0]->closes, 1);
  EXPECT_EQ(sockets_[1]->connects, 1);
  // Stopping closes the socket the second load opened.
  overlay_->stop();
  EXPECT_EQ(sockets_[1]->closes, 1);
}

TEST_F(DanmakuCanvasViewTest, CommentsThatAreNotCommentArraysAreDropped) {
  start();
  ZunoDanmakuHelper::shared().addSkipSelfDanmaku("mine");
  // In order: empty, not JSON, an object, a one-element array, a non-string first element, a
  // parameter string with six fields, text with bare quotes, and an echo of the user's own
  // comment.
  const std::vector<std::string> bad = {
      "",
      "not json",
      "{\"a\":1}",
      "[\"0,1,25,16777215,0,t,0\"]",
      "[1,\"text\"]",
      "[\"0,1,25,16777215,0,t\",\"six fields\"]",
      "[\"0,1,25,16777215,0,t,0\",\"a \"quoted\" text\"]",
      OverlayTestEnvironment::comment("my own echo", 1, 25, 0xffffff, "mine"),
  };
  EXPECT_TRUE(frameWith(bad).empty());
  // The skip entry is used up by the one echo it matched, so a second check for it fails.
  EXPECT_FALSE(ZunoDanmakuHelper::shared().checkoutIsSelfDanmaku("mine")) << "skipped once";
  EXPECT_EQ(frameWith({OverlayTestEnvironment::comment("ok")}).size(), 1u);
}

TEST_F(DanmakuCanvasViewTest, ACrowdedOverlayTakesOnlyTheCommentAddedLast) {
  struct {
    gfx::Size size;
    size_t offered;
    size_t shown;
  } cases[] = {
      {{320, 480}, 12, 11},   // 10 by the cap, plus the one added last
      {{375, 1000}, 40, 31},  // 30 by the cap, plus the one added last (the overlay has a
                              // lane for each)
      {{320, 480}, 10, 10},
  };
  for (const auto& c : cases) {
    frameNumber_ = 0;
    start(c.size);
    auto shown = frameWith(many(c.offered));
    EXPECT_EQ(shown.size(), c.shown) << c.size.width;
    // The extra label is always the last offered, not the first one past the cap.
    EXPECT_EQ(shown.back()->danmakuObj()->text(), "comment " + std::to_string(c.offered - 1));
    // Nothing waits for the next frame.
    EXPECT_TRUE(frameWith({}).empty());
  }
}

TEST_F(DanmakuCanvasViewTest, ScrollingCommentsStopOneAfterTheMaximum) {
  start();
  // One scrolling comment a frame, so the crowd cap never applies; all 82 go up and the count
  // reaches 82 before any is refused.
  for (int i = 0; i < 82; ++i)
    ASSERT_EQ(frameWith({OverlayTestEnvironment::comment("c" + std::to_string(i))}).size(), 1u)
        << i;
  EXPECT_EQ(overlay_->visibleCount(), 82u);
  EXPECT_TRUE(frameWith({OverlayTestEnvironment::comment("one too many")}).empty());
  // The cap on the scrolling count holds back every kind, rightward comments too.
  EXPECT_TRUE(frameWith({OverlayTestEnvironment::comment("rightward", 6)}).empty());
  // A top comment is refused too: while the scrolling count is full, nothing of any mode goes up.
  EXPECT_EQ(frameWith({OverlayTestEnvironment::comment("top", 5)}).size(), 0u);

  // The limit is read from this setting after it changes, so raising it to 200 frees room at the
  // next frame.
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setMaxVisibleDanmaku(200);
  EXPECT_EQ(frameWith({OverlayTestEnvironment::comment("room again")}).size(), 1u);
}

TEST_F(DanmakuCanvasViewTest, SwitchesAndModesDecideWhatIsShown) {
  struct {
    const char* what;
    std::atomic<bool>* off;
    int mode;
    unsigned color;
    bool shown;
  } cases[] = {
      {"scrolling off hides mode 1", &gDanmakuShowScroll, 1, 0xffffff, false},
      {"scrolling off keeps mode 6", &gDanmakuShowScroll, 6, 0xffffff, true},
      {"scrolling off keeps the top", &gDanmakuShowScroll, 5, 0xffffff, true},
      {"top off hides mode 5", &gDanmakuShowTop, 5, 0xffffff, false},
      {"top off keeps the bottom", &gDanmakuShowTop, 4, 0xffffff, true},
      {"bottom off hides mode 4", &gDanmakuShowBottom, 4, 0xffffff, false},
      {"colour off hides red", &gDanmakuShowColored, 1, 0xff0000, false},
      {"colour off keeps white", &gDanmakuShowColored, 1, 0xffffff, true},
      {"mode 7 is never shown", nullptr, 7, 0xffffff, false},
      {"mode 2 is never shown", nullptr, 2, 0xffffff, false},
  };
  start();
  // setSwitches(true) turns every switch back on first, so each case has exactly one switch off.
  for (const auto& c : cases) {
    OverlayTestEnvironment::setSwitches(true);
    if (c.off)
      *c.off = false;
    const auto shown =
        frameWith({OverlayTestEnvironment::comment("x", c.mode, 25, c.color)}).size();
    EXPECT_EQ(shown, c.shown ? 1u : 0u) << c.what;
  }
}

TEST_F(DanmakuCanvasViewTest, EachKindIsCountedAndRemovedFromItsCount) {
  struct {
    int mode;
    uint64_t scrolling;
    uint64_t fixed;
  } cases[] = {
      {1, 1, 0}, {4, 0, 1}, {5, 0, 1}, {6, 0, 0},  // shown, and counted nowhere
  };
  for (const auto& c : cases) {
    frameNumber_ = 0;
    start();
    ASSERT_EQ(frameWith({OverlayTestEnvironment::comment("x", c.mode)}).size(), 1u) << c.mode;
    EXPECT_EQ(overlay_->visibleCount(), c.scrolling) << c.mode;
    EXPECT_EQ(overlay_->visibleTopAndBottomCount(), c.fixed) << c.mode;
    // 9 s is past the 8.5 s (7.5 s of animation and 1 s more) after which a frame's labels are
    // removed, so this frame clears the label and both counts.
    env_.advance(9);
    frame();
    EXPECT_EQ(overlay_->visibleCount(), 0u) << c.mode;
    EXPECT_EQ(overlay_->visibleTopAndBottomCount(), 0u) << c.mode;
    EXPECT_TRUE(overlay_->subviews().empty()) << c.mode;
  }
}

// Rightward comments are not counted, so a crowd of them leaves the caps where they were.
TEST_F(DanmakuCanvasViewTest, RightwardCommentsLeaveTheCapsAlone) {
  start({320, 480});
  // Eleven rightward labels exceed the cap of 10 at this size but are all shown, and the scrolling
  // count stays 0.
  EXPECT_EQ(frameWith(many(11, 6)).size(), 11u);
  EXPECT_EQ(overlay_->visibleCount(), 0u);
  EXPECT_EQ(frameWith(many(10)).size(), 10u) << "the crowd cap still has room for ten";
}

TEST_F(DanmakuCanvasViewTest, BlockWordsComeFromTheFileReadWhenTheOverlayIsMade) {
  const auto file = base::AppFolders::documents() / "block.plist";
  base::FileUtil::makeFolders(base::AppFolders::documents());
  // The empty string and the number 7 are dropped when the file is read, leaving two words.
  base::Value words = base::Value::array(
      {base::Value("广告"), base::Value(""), base::Value(7), base::Value("Spam")});
  ASSERT_TRUE(base::PropertyList::writeFile(file, words));
  start();
  EXPECT_EQ(overlay_->blockWords(), (std::vector<std::string>{"广告", "Spam"}));
  struct {
    const char* text;
    bool shown;
  } cases[] = {{"看广告了", false}, {"no Spam here", false}, {"spam", true}, {"plain", true}};
  for (const auto& c : cases)
    EXPECT_EQ(frameWith({OverlayTestEnvironment::comment(c.text)}).size(), c.shown ? 1u : 0u)
        << c.text;
  // Words written later do not count for this overlay.
  ASSERT_TRUE(base::PropertyList::writeFile(file, base::Value::array({base::Value("plain")})));
  EXPECT_EQ(frameWith({OverlayTestEnvironment::comment("plain")}).size(), 1u);
}

TEST_F(DanmakuCanvasViewTest, LanesFillFromTheirEdgeAndOverflowPastIt) {
  start();
  const double H = 667;
  auto shown = frameWith(
      {OverlayTestEnvironment::comment("one", 1), OverlayTestEnvironment::comment("two", 1),
       OverlayTestEnvironment::comment("top", 5), OverlayTestEnvironment::comment("bottom one", 4),
       OverlayTestEnvironment::comment("bottom two", 4)});
  ASSERT_EQ(shown.size(), 5u);
  // Lanes are whole points tall, so positions are checked against the floored label height.
  const double h = std::floor(shown[0]->frame().height());
  // Scrolling and top comments sit on the bottom edge and stack upwards.
  EXPECT_EQ(shown[0]->frame().y(), H - h);
  EXPECT_EQ(shown[1]->frame().y(), H - 2 * h);
  // The top comment sits at H - h like the first scrolling one: each mode has lanes of its own.
  EXPECT_EQ(shown[2]->frame().y(), H - h);
  // Bottom comments fill downwards from the top edge (lanes are whole points; the label's
  // fraction of a point reaches past the lane's top).
  const double fraction = shown[3]->frame().height() - h;
  // With a label 30.6 tall, h is 30 and fraction 0.6: the first bottom label's y is -0.6 and the
  // second's 29.4, so each label's bottom meets its lane's bottom.
  EXPECT_DOUBLE_EQ(shown[3]->frame().y(), -fraction);
  EXPECT_DOUBLE_EQ(shown[4]->frame().y(), h - fraction);

  // A label taller than half the overlay takes no lane and sits on the bottom edge.
  std::string tall = "x";
  for (int i = 0; i < 20; ++i)
    tall += "/nx";
  auto big = frameWith({OverlayTestEnvironment::comment(tall, 1)});
  ASSERT_EQ(big.size(), 1u);
  ASSERT_GT(big[0]->frame().height(), H / 2);
  // With no lane, its y is H minus its floored height, cut to a whole number.
  EXPECT_EQ(big[0]->frame().y(), std::trunc(H - std::floor(big[0]->frame().height())));
  EXPECT_EQ(big[0]->tunnel(), nullptr);
}

TEST_F(DanmakuCanvasViewTest, WhenEveryLaneIsTakenTheNextIsNotShownAndTheLanesAreKept) {
  // A short overlay: fewer lanes than its crowd cap of 10.
  const double H = 200;
  start({375, H});
  ZunoDanmaku::loadConfig();
  // A mode-5 label built the same way as the overlay's, to learn how tall one lane is before any
  // is shown.
  auto probe = ZunoViewDanmaku::labelWithDanmaku(
      ZunoDanmaku::initWithParamString("0,5,25,16777215,0,t,0", "comment 0"));
  const int64_t h = static_cast<int64_t>(probe->frame().height());
  // With h at 30, 200 / 30 gives 6 lanes; 8 comments are offered and 6 shown, the last at 200 -
  // 180 = 20.
  const size_t lanes = static_cast<size_t>(H) / static_cast<size_t>(h);
  // Keeping the offer under the cap of 10 means only the lanes decide how many are shown.
  ASSERT_LE(lanes + 2, 10u);
  auto shown = frameWith(many(lanes + 2, 5));
  ASSERT_EQ(shown.size(), lanes);
  EXPECT_EQ(shown[lanes - 1]->frame().y(), H - static_cast<double>(lanes) * h);
  EXPECT_EQ(overlay_->visibleTopAndBottomCount(), lanes);
  // The lanes filled by the last frame are still held, so another mode-5 comment finds none free.
  EXPECT_TRUE(frameWith({OverlayTestEnvironment::comment("still full", 5)}).empty())
      << "the mode's lanes were forgotten";
}

// Every label of one mode, sampled every tenth of a second: two labels whose lanes share a row
// never overlap on screen.
class LaneOverlapTest : public DanmakuCanvasViewTest {
 protected:
  // The first overlap found on screen now, or an empty text.
  std::string overlapOnScreen() const {
    const double W = overlay_->bounds().width();
    const auto& views = overlay_->subviews();
    for (size_t i = 0; i < views.size(); ++i) {
      for (size_t j = i + 1; j < views.size(); ++j) {
        auto a = std::static_pointer_cast<ZunoDanmakuLabel>(views[i]);
        auto b = std::static_pointer_cast<ZunoDanmakuLabel>(views[j]);
        // Different modes use separate lanes that may share rows, so only labels of one type are
        // compared.
        if (a->danmakuObj()->type() != b->danmakuObj()->type())
          continue;
        const gfx::Rect fa = a->presentationFrame();
        const gfx::Rect fb = b->presentationFrame();
        // Floored heights match the whole-point lanes, so the fraction a label reaches past its
        // lane is not counted as overlap.
        const double ha = std::floor(fa.height());
        const double hb = std::floor(fb.height());
        if (!(fa.y() < fb.y() + hb && fb.y() < fa.y() + ha))
          continue;
        // Clipped to the overlay's width: parts still off either side are not on screen and cannot
        // overlap.
        const double left = std::max({fa.x(), fb.x(), 0.0});
        const double right = std::min({fa.maxX(), fb.maxX(), W});
        // Touching within half a point is not reported, allowing for the rounding of animated
        // positions.
        if (right - left > 0.5)
          return "\"" + a->text() + "\" and \"" + b->text() + "\" overlap by " +
                 std::to_string(right - left) + " at y " + std::to_string(fa.y());
      }
    }
    return {};
  }
};

TEST_F(LaneOverlapTest, CommentsInOneLaneNeverOverlapOnScreen) {
  const std::vector<std::string> crowd = {
      "主播晚上好",       "这个画面好清楚",   "666",
      "第一次来，关注了", "背景音乐是什么？", "哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈"};
  struct Case {
    const char* what;
    gfx::Size size;
    int mode;
    size_t perFrame;
  } cases[] = {
      {"one crowd comment a frame", {375, 620}, 1, 1},
      {"rightward crowd comments", {375, 620}, 6, 1},
      {"more comments than lanes", {375, 200}, 1, 6},
      {"fixed comments outstay their animation", {375, 200}, 5, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frameNumber_ = 0;
    start(c.size);
    size_t next = 0;
    std::string overlap;
    // Each frame is followed by five 0.1 s steps of the clock, with a check after each, so a frame
    // spans 0.5 s and an overlap between frames is caught too.
    for (int f = 0; f < 60 && overlap.empty(); ++f) {
      std::vector<std::string> jsons;
      for (size_t i = 0; i < c.perFrame; ++i, ++next)
        jsons.push_back(OverlayTestEnvironment::comment(crowd[next % crowd.size()], c.mode));
      frameWith(jsons);
      for (int step = 0; step < 5 && overlap.empty(); ++step) {
        env_.advance(0.1);
        overlap = overlapOnScreen();
      }
    }
    EXPECT_EQ(overlap, "");
    // More than 20 labels shown means the check saw a real crowd, not a mostly empty overlay.
    EXPECT_GT(overlay_->shownCount(), 20u);
    // Stopped so the next case starts with no labels or socket left from this one.
    overlay_->stop();
  }
}

TEST_F(DanmakuCanvasViewTest, LanesAreHeldForTheHoldTimeInSecondsOfTheFrameClock) {
  start();
  auto first = frameWith({OverlayTestEnvironment::comment("first")});
  // The time the label keeps its lane, from its size and the overlay's bounds.
  const double hold = first[0]->blockTunnelDuration(overlay_->bounds());
  const double placedAt = overlay_->seekPos();
  const double y0 = first[0]->frame().y();
  const double h = std::floor(first[0]->frame().height());
  ASSERT_GT(hold, 1.0);
  // Frames come every 0.5 s; the lane stays taken until the overlay's clock reaches the hold.
  while (true) {
    // The clock is never advanced here, so the overlay time at the next frame follows the frame
    // count, 0.5 s a frame. With placedAt 0.5 and hold 3.2, the lane is first free at the frame
    // whose clock is 4.0.
    const double clockOfNext = static_cast<double>(frameNumber_) * 0.5;
    auto next = frameWith({OverlayTestEnvironment::comment("next")});
    ASSERT_EQ(next.size(), 1u);
    if (clockOfNext - placedAt >= hold) {
      EXPECT_EQ(next[0]->frame().y(), y0) << "freed at " << clockOfNext;
      break;
    }
    EXPECT_NE(next[0]->frame().y(), y0) << "still held at " << clockOfNext;
    // While held, the next label goes to another lane at least one lane height higher.
    EXPECT_GE(y0 - next[0]->frame().y(), h);
  }
}

TEST_F(DanmakuCanvasViewTest, AFramesLabelsGoTogetherAtTheFirstFrameAfterSpeedPlusOneSecond) {
  start();
  frameWith({OverlayTestEnvironment::comment("fixed", 5), OverlayTestEnvironment::comment("a")});
  // Both labels of that frame share one removal note, whatever their modes.
  EXPECT_EQ(overlay_->deathNoteCount(), 1u);
  // 7.5 s of animation and 1 s more.
  for (int i = 0; i < 16; ++i) {
    env_.advance(0.5);
    frame();
  }
  EXPECT_EQ(overlay_->subviews().size(), 2u) << "8 s after";
  env_.advance(1.0);
  frame();
  EXPECT_TRUE(overlay_->subviews().empty()) << "9 s after";
  EXPECT_EQ(overlay_->deathNoteCount(), 0u);
}

TEST_F(DanmakuCanvasViewTest, ScrollingLabelsCrossTheOverlayInOneAnimationOfTheLoadedSpeed) {
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuSpeed(4);
  start();
  auto shown = frameWith({OverlayTestEnvironment::comment("moving")});
  ASSERT_EQ(shown.size(), 1u);
  const double w = shown[0]->frame().width();
  EXPECT_EQ(shown[0]->presentationFrame().x(), 375);
  env_.advance(2);
  EXPECT_NEAR(shown[0]->presentationFrame().x(), (375 - w) / 2, 1.0);
  env_.advance(2);
  EXPECT_NEAR(shown[0]->presentationFrame().x(), -w, 0.01);
}

TEST_F(DanmakuCanvasViewTest, AChangedSettingTakesEffectAtTheNextFrame) {
  start();
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuAlpha(0.5);
  EXPECT_DOUBLE_EQ(overlay_->alpha(), 0.8);
  frame();
  // The new alpha is read at the frame, not when the setting changes.
  EXPECT_DOUBLE_EQ(overlay_->alpha(), 0.5);
}

TEST_F(DanmakuCanvasViewTest, WhileNotPlayingNoFramesLabelsExpire) {
  start();
  frameWith({OverlayTestEnvironment::comment("kept")});
  overlay_->stop();
  EXPECT_TRUE(overlay_->isStopped());
  EXPECT_FALSE(overlay_->isPlaying());
  EXPECT_TRUE(overlay_->subviews().empty());
  EXPECT_EQ(sockets_[0]->closes, 1);
  // 100 frames of 0.5 s pass 50 s of clock, yet the note is kept because each frame while not
  // playing moves its time on by 0.5 s.
  for (int i = 0; i < 100; ++i) {
    env_.advance(0.5);
    frame();
  }
  // The frame's note and the counts stay: frames only put the removal off.
  EXPECT_EQ(overlay_->deathNoteCount(), 1u);
  EXPECT_EQ(overlay_->visibleCount(), 1u);
  overlay_->play();
  frame();
  EXPECT_EQ(overlay_->deathNoteCount(), 1u) << "pushed 0.5 s per frame while not playing";
  // After playing again the note keeps its full wait: at 8 s it stays, at 9 s it goes.
  env_.advance(8);
  frame();
  EXPECT_EQ(overlay_->deathNoteCount(), 1u);
  env_.advance(1);
  frame();
  EXPECT_EQ(overlay_->deathNoteCount(), 0u);
  EXPECT_EQ(overlay_->visibleCount(), 0u);
}

TEST_F(DanmakuCanvasViewTest, CommentsOfEqualTimeKeepTheirArrivalOrder) {
  start();
  std::vector<std::string> jsons;
  // All five have the same time, so only their arrival order decides the order they go up in.
  for (int i = 0; i < 5; ++i)
    jsons.push_back(OverlayTestEnvironment::comment("n" + std::to_string(i)));
  auto shown = frameWith(jsons);
  ASSERT_EQ(shown.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(shown[i]->danmakuObj()->text(), "n" + std::to_string(i));
}

// In a flood a frame tries far more comments than it has lanes for, and a comment's fit is
// known only from its size: the texts are laid out while they wait, not by the frame.
TEST_F(DanmakuCanvasViewTest, AFrameLaysOutNoTextThatWasLaidOutWhileWaiting) {
  start();
  // More than the lanes of one mode hold, and more than the crowd cap lets through.
  const auto flood = many(60);
  // Sixty is more than one mode's lanes and more than the crowd cap, so the frame tries many
  // comments that will not fit.
  for (const auto& json : flood)
    overlay_->addDanmakuWithJson(json);
  env_.drain();
  // The counter is per thread, so it counts only layout done by the frame itself on this thread.
  const uint64_t before = gfx::TextLayout::layoutPassesOnThisThread();
  frame();
  EXPECT_EQ(gfx::TextLayout::layoutPassesOnThisThread() - before, 0u);
  ASSERT_FALSE(overlay_->subviews().empty());
  const double heightBefore = overlay_->subviews().front()->frame().height();

  // A font size changed while they waited: the frame measures them again, at the new size.
  for (int i = 0; i < 40; ++i) {
    env_.advance(ZunoDanmakuCanvasView::kFrameInterval);
    frame();
  }
  ASSERT_TRUE(overlay_->subviews().empty());
  for (const auto& json : flood)
    overlay_->addDanmakuWithJson(json);
  env_.drain();
  // The size changes after the texts were laid out while waiting, so the frame must measure them
  // again.
  ZunoPlayerCommonDanmakuConfig::sharedConfig().setDanmakuFontSize(2.0);
  const uint64_t again = gfx::TextLayout::layoutPassesOnThisThread();
  frame();
  EXPECT_GT(gfx::TextLayout::layoutPassesOnThisThread() - again, 0u);
  ASSERT_FALSE(overlay_->subviews().empty());
  auto first = std::static_pointer_cast<ZunoDanmakuLabel>(overlay_->subviews().front());
  // A label built now from the same comment has the new size; the shown label must match it.
  auto probe = ZunoViewDanmaku::labelWithDanmaku(first->danmakuObj());
  ASSERT_TRUE(probe);
  EXPECT_EQ(first->frame().size, probe->frame().size);
  EXPECT_GT(first->frame().height(), heightBefore);
}

}  // namespace

namespace {

TEST_F(DanmakuCanvasViewTest, AFloodWaitsNoLongerThanTheWaitingCap) {
  start({375, 1000});  // a lane for each comment the crowd cap lets through
  // Fifty more comments than the waiting list holds.
  for (size_t i = 0; i < ZunoDanmakuCanvasView::kMaxWaiting + 50; ++i)
    overlay_->addDanmakuWithJson(OverlayTestEnvironment::comment("c" + std::to_string(i)));
  env_.drain();
  // The list keeps the first kMaxWaiting comments; the later ones are dropped, not the older ones.
  EXPECT_EQ(overlay_->pendingCount(), ZunoDanmakuCanvasView::kMaxWaiting);
  frame();
  // The crowd cap, plus the last comment that found room.
  ASSERT_EQ(overlay_->subviews().size(), 31u);
  auto last = std::static_pointer_cast<ZunoDanmakuLabel>(overlay_->subviews().back());
  // The last label is the last comment kept in the list, c(kMaxWaiting - 1), and nothing stays
  // waiting after the frame.
  EXPECT_EQ(last->danmakuObj()->text(),
            "c" + std::to_string(ZunoDanmakuCanvasView::kMaxWaiting - 1));
  EXPECT_EQ(overlay_->pendingCount(), 0u);
}

}  // namespace
