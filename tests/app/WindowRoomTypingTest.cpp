// Typing into the live rooms' panels in a real desktop window on a virtual display (Xvfb), by
// mouse and keyboard only (xdotool), from a session kept since the last run, broadcasting to a
// local nginx ingest: first in portrait, then, after the prepare screen's orientation option has
// turned the window, in landscape. In each room "屏" opens the shield keyword panel ready for
// typing; a click on its field keeps the panel; the letters typed show in the field, in a
// picture of the window taken while typing, with the panel in sight and nothing of it hidden
// but its own input row; Return adds the keyword at the site and leaves the emptied field for
// the next one, which holds only what is typed for it. The topic picker's custom row then opens
// its field (with the stored topic) over the row, the topics in sight; a click on it keeps the
// picker, typing and a paste show, and Return puts the topic on the stream. Every click must
// reach the control drawn under the pixel clicked. The pictures taken while typing
// are kept beside the test's others. Skipped where no Xvfb, xdotool or nginx is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ZunoWindow.h"
#include "broadcast/ZunoLiveVideoCore.h"
#include "live_container/ZunoLiveViewController.h"
#include "model/ZunoLiveConfig.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "prepare/ZunoGuideMaskView.h"
#include "prepare/ZunoPrepareBottomView.h"
#include "prepare/ZunoPrepareViewController.h"
#include "room/ZunoPanelLiveViewController.h"
#include "room_panels/ZunoLiveToolBarView.h"
#include "tests/app/WindowDriving.h"
#include "tests/app/WindowIngest.h"
#include "tests/app/WindowScreens.h"
#include "tests/app/ZunoShellTestSite.h"

namespace {

using ViewPtr = std::shared_ptr<ui::View>;
using windowtest::landscapeWindow;
using windowtest::onScreen;
using windowtest::portraitWindow;
using windowtest::Step;
using windowtest::viewNamed;

// What is typed in one room.
struct Typing {
  const char* orientation;  // "portrait" or "landscape", for the steps and pictures
  bool vertical;
  const char* keyword;
  const char* nextKeyword;
  const char* storedTopic;  // the custom topic the field starts from
  const char* typedTopic;   // typed after it
  const char* pastedTopic;  // then pasted
};

constexpr Typing kPortrait{"portrait", true, "xyz", "qq", "", "night", " songs"};
constexpr Typing kLandscape{"landscape", false, "uvw", "pp", "night songs", " and", " talk"};

// How many pixels of `picture` inside `rect` (the screen's points) `wanted` accepts.
size_t pixelsIn(const gfx::Image& picture,
                const gfx::Rect& rect,
                const std::function<bool(gfx::Color)>& wanted) {
  const double scale = picture.pixelWidth() / ui::Screen::main().bounds().width();
  size_t count = 0;
  for (int y = static_cast<int>(rect.y() * scale); y < static_cast<int>(rect.maxY() * scale); ++y)
    for (int x = static_cast<int>(rect.x() * scale); x < static_cast<int>(rect.maxX() * scale); ++x)
      if (x >= 0 && y >= 0 && x < picture.pixelWidth() && y < picture.pixelHeight() &&
          wanted(picture.pixelAt(x, y)))
        ++count;
  return count;
}

// The text of a field drawn black on its white ground (the placeholder is light grey, the caret
// blue).
bool inkOfText(gfx::Color c) {
  return c.red8() < 90 && c.green8() < 90 && c.blue8() < 90;
}
// The keyword panel's orange tip.
bool orangeTip(gfx::Color c) {
  return c.red8() > 200 && c.green8() > 100 && c.green8() < 200 && c.blue8() < 80;
}
// The topic picker's white topics (the picture under its panel is darkened to a fifth).
bool whiteText(gfx::Color c) {
  return c.red8() > 200 && c.green8() > 200 && c.blue8() > 200;
}

class Driver {
 public:
  explicit Driver(int64_t roomId, ZunoShellTestSite& site) : roomId_(roomId), site_(site) {}

  void start() {
    road_ = std::make_unique<windowtest::RoadDriver>(road(), [this](windowtest::RoadDriver& road) {
      return windowtest::clearFirstRunGuide(road, guides_, 4);
    });
    road_->start();
  }
  const windowtest::RoadDriver& walked() const { return *road_; }

 private:
  windowtest::WindowHand& hand() { return road_->hand(); }
  void note(const std::string& why) const { road_->note(why); }

  std::shared_ptr<ZunoPrepareViewController> prepare() const { return windowtest::prepareScreen(); }
  std::shared_ptr<ZunoPanelLiveViewController> room() const {
    auto p = prepare();
    auto container =
        p ? std::dynamic_pointer_cast<ZunoLiveViewController>(p->presentedViewController())
          : nullptr;
    auto room =
        container
            ? std::dynamic_pointer_cast<ZunoPanelLiveViewController>(container->viewController())
            : nullptr;
    return room && room->isViewLoaded() ? room : nullptr;
  }
  std::shared_ptr<ui::Button> tool(int64_t tag) const {
    auto r = room();
    auto bar = r ? r->toolBar() : nullptr;
    return bar && onScreen(bar) ? bar->button(tag) : nullptr;
  }
  std::shared_ptr<ui::TextField> field() const {
    auto r = room();
    auto bar = r ? r->searchBar() : nullptr;
    return bar ? bar->searchField() : nullptr;
  }
  // The panel being typed for: the keyword panel, else the topic picker.
  std::shared_ptr<ZunoLiveDockedPanel> panel() const {
    auto r = room();
    if (!r)
      return nullptr;
    if (auto keywords = r->keywordView())
      return keywords;
    return r->topicView();
  }
  // The panel has slid in whole and shows its content.
  bool panelInSight() const {
    auto p = panel();
    auto content = p ? p->contentView() : nullptr;
    if (!content || !onScreen(content) || content->alpha() < 0.99 ||
        !content->transform().isIdentity()) {
      note("the panel is not in sight");
      return false;
    }
    return true;
  }
  // The field is drawn whole on the screen, nothing over it, and its bar hides nothing of the
  // panel but the panel's own input row.
  bool fieldInSight() const {
    auto f = field();
    auto p = panel();
    auto window = ZunoWindow::current();
    if (!f || !p || !window || !onScreen(f)) {
      note("no field on the screen");
      return false;
    }
    const gfx::Rect r = f->convertRectTo(f->bounds(), nullptr);
    const gfx::Rect screen = ui::Screen::main().bounds();
    if (r.x() < 0 || r.y() < 0 || r.maxX() > screen.width() || r.maxY() > screen.height() ||
        window->hitTest(r.center()) != f) {
      note("the field lies at y " + std::to_string(r.y()) + " to " + std::to_string(r.maxY()) +
           " or is covered");
      return false;
    }
    auto bar = room()->searchBar();
    const gfx::Rect barRect = bar->convertRectTo(bar->bounds(), nullptr);
    for (const auto& part : p->contentView()->subviews()) {
      if (part == p->typingRow() || part->isHidden() || part->alpha() <= 0)
        continue;
      const gfx::Rect under = part->convertRectTo(part->bounds(), nullptr).intersection(barRect);
      if (under.width() > 0.5 && under.height() > 0.5) {
        note("the input bar hides the panel's " + part->className());
        return false;
      }
    }
    return true;
  }
  bool typing() const { return fieldFocused() && fieldInSight() && panelInSight(); }
  bool fieldFocused() const {
    auto f = field();
    return f && f->isFirstResponder();
  }
  // The field reads `text`.
  bool fieldReads(const std::string& text) const {
    auto f = field();
    if (f && f->text() != text)
      note("the field reads \"" + f->text() + "\"");
    return f && f->text() == text;
  }
  std::shared_ptr<ZunoLiveKeywordView> keywordView() const {
    auto r = room();
    return r ? r->keywordView() : nullptr;
  }
  std::shared_ptr<ZunoLiveTopicView> topicView() const {
    auto r = room();
    return r ? r->topicView() : nullptr;
  }
  // A picture of the window now shows the field's text and the panel; it is kept as `name`.
  bool pictureShowsTyping(const std::string& name) const {
    auto window = ZunoWindow::current();
    auto picture = window ? window->snapshotImage() : nullptr;
    auto f = field();
    auto r = room();
    if (!picture || !f || !r)
      return false;
    picture->writePNG(std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/" + name);
    const size_t ink = pixelsIn(*picture, f->convertRectTo(f->textRect(), nullptr), inkOfText);
    size_t panelPixels = 0;
    if (auto keywords = r->keywordView()) {
      auto tip = keywords->tipLbl();
      panelPixels = pixelsIn(*picture, tip->convertRectTo(tip->bounds(), nullptr), orangeTip);
    } else if (auto picker = r->topicView()) {
      auto table = picker->tableView();
      panelPixels = pixelsIn(*picture, table->convertRectTo(table->bounds(), nullptr), whiteText);
    }
    if (ink < 20 || panelPixels < 20) {
      note(name + " shows " + std::to_string(ink) + " pixels of text in the field and " +
           std::to_string(panelPixels) + " of the panel");
      return false;
    }
    return true;
  }
  std::vector<std::string> siteKeywords() const {
    std::lock_guard lock(site_.state().mutex());
    return site_.state().shieldKeywords[roomId_];
  }
  bool siteHas(const std::string& keyword) const {
    const auto list = siteKeywords();
    return std::find(list.begin(), list.end(), keyword) != list.end();
  }

  Step goLive(const Typing& t) {
    return {std::string("开始直播 in ") + t.orientation,
            [this]() -> ViewPtr {
              auto p = prepare();
              auto bottom = p ? p->bottomView() : nullptr;
              return bottom && !p->presentedViewController() ? bottom->playBtn() : nullptr;
            },
            [this, t] {
              auto core = ZunoLiveVideoCore::sharedinstance();
              auto session = core ? core->session() : nullptr;
              return tool(ZunoLiveToolBarView::kKeywordTag) && session &&
                     session->state() == media::LiveState::Start &&
                     (t.vertical ? portraitWindow(hand()) : landscapeWindow(hand()));
            }};
  }

  // A step that types `text`, or presses `key`, at the field being typed in.
  Step atTheField(const std::string& name,
                  std::function<bool()> done,
                  const std::string& text,
                  const std::string& key = {}) {
    Step step{name,
              [this]() -> ViewPtr {
                auto f = field();
                return f && f->isFirstResponder() ? f : nullptr;
              },
              std::move(done)};
    if (!text.empty())
      step.typed = [text] { return text; };
    step.pressed = key;
    return step;
  }

  void keywordSteps(std::vector<Step>& s, const Typing& t) {
    const std::string o = t.orientation;
    const std::string keyword = t.keyword, next = t.nextKeyword;
    s.push_back({"屏 in " + o, [this] { return tool(ZunoLiveToolBarView::kKeywordTag); },
                 [this] { return keywordView() && typing(); }});
    s.push_back({"the keyword field in " + o, [this]() -> ViewPtr { return field(); },
                 [this] { return keywordView() && typing(); }});
    s.push_back(atTheField(
        "a keyword in " + o,
        [this, keyword, o] {
          return fieldReads(keyword) && typing() &&
                 pictureShowsTyping("window-" + o + "-keyword-typing.png");
        },
        keyword));
    s.push_back(atTheField(
        "the keyword in " + o,
        [this, keyword] {
          auto panel = keywordView();
          const auto list = panel ? panel->keywordArray() : std::vector<std::string>{};
          return siteHas(keyword) && !list.empty() && list.front() == keyword && fieldReads("") &&
                 typing();
        },
        {}, "Return"));
    s.push_back(atTheField(
        "the next keyword in " + o,
        [this, next, o] {
          return fieldReads(next) && typing() &&
                 pictureShowsTyping("window-" + o + "-keyword-next.png");
        },
        next));
    s.push_back(atTheField(
        "the next keyword in " + o,
        [this, next] {
          const auto list = siteKeywords();
          return !list.empty() && list.back() == next && fieldReads("") && typing();
        },
        {}, "Return"));
    // One click on the clear part ends the typing and closes the panel.
    s.push_back(
        {"the keyword panel's clear part in " + o, [this]() -> ViewPtr { return keywordView(); },
         [this] {
           return !keywordView() && !fieldFocused() && tool(ZunoLiveToolBarView::kKeywordTag);
         }});
  }

  void topicSteps(std::vector<Step>& s, const Typing& t) {
    const std::string o = t.orientation;
    const std::string stored = t.storedTopic;
    const std::string typed = stored + t.typedTopic;
    const std::string topic = typed + t.pastedTopic;
    const std::string pasted = t.pastedTopic;
    s.push_back({"题 in " + o, [this] { return tool(ZunoLiveToolBarView::kTopicTag); },
                 [this] { return topicView() && panelInSight(); }});
    s.push_back({"the custom topic row in " + o,
                 [this]() -> ViewPtr {
                   auto picker = topicView();
                   return picker && panelInSight() ? picker->inputView() : nullptr;
                 },
                 [this, stored] { return typing() && fieldReads(stored); }});
    s.push_back({"the custom topic field in " + o, [this]() -> ViewPtr { return field(); },
                 [this, stored] { return topicView() && typing() && fieldReads(stored); }});
    s.push_back(atTheField(
        "a custom topic in " + o,
        [this, typed, o] {
          return fieldReads(typed) && typing() &&
                 pictureShowsTyping("window-" + o + "-topic-typing.png");
        },
        t.typedTopic));
    s.push_back({"the pasteboard holding \"" + pasted + "\"", nullptr, [pasted] {
                   ui::Pasteboard::general().setString(pasted);
                   return ui::Pasteboard::general().string() == pasted;
                 }});
    s.push_back(atTheField(
        "the pasted topic in " + o, [this, topic] { return fieldReads(topic) && typing(); }, {},
        "ctrl+v"));
    s.push_back(atTheField(
        "the custom topic in " + o,
        [this, topic] {
          auto r = room();
          auto mark = r ? r->waterMarkView() : nullptr;
          return mark && mark->topicStr() == topic &&
                 ZunoLiveConfig::sharedConfig().userCustomTopic() == topic && !fieldFocused() &&
                 topicView() && panelInSight();
        },
        {}, "Return"));
    s.push_back({"the topic picker's clear part in " + o,
                 [this]() -> ViewPtr { return topicView(); },
                 [this] { return !topicView() && tool(ZunoLiveToolBarView::kTopicTag); }});
  }

  std::vector<Step> road() {
    std::vector<Step> s;
    for (const Typing& t : {kPortrait, kLandscape}) {
      if (!t.vertical) {
        s.push_back({"the orientation option",
                     [this]() -> ViewPtr {
                       auto p = prepare();
                       auto bottom = p ? p->bottomView() : nullptr;
                       return bottom && portraitWindow(hand())
                                  ? bottom->optionButton(ZunoPrepareBottomView::kOrientationTag)
                                  : nullptr;
                     },
                     [this] {
                       return !ZunoLiveConfig::sharedConfig().isLiveVertical() &&
                              ui::isLandscape(ui::Screen::main().orientation()) &&
                              landscapeWindow(hand());
                     }});
      }
      s.push_back(goLive(t));
      keywordSteps(s, t);
      topicSteps(s, t);
      const bool vertical = t.vertical;
      for (Step& step : windowtest::endTheBroadcast(
               [this]() -> ViewPtr {
                 auto r = room();
                 return r ? r->view() : nullptr;
               },
               [this, vertical] {
                 return vertical ? portraitWindow(hand()) : landscapeWindow(hand());
               }))
        s.push_back(std::move(step));
    }
    return s;
  }

  int64_t roomId_;
  ZunoShellTestSite& site_;
  std::unique_ptr<windowtest::RoadDriver> road_;
  int guides_ = 0;
};

using WindowRoomTyping = BroadcastWindowTest;

TEST_F(WindowRoomTyping, KeywordsAndTopicsAreTypedInSightInBothRooms) {
  auto& site = this->site();
  // A session kept from the last run, in portrait; the broadcasts' first-run guides were seen.
  auto& config = ZunoLiveConfig::sharedConfig();
  const std::string key = site.openDemoSession();
  int64_t roomId = 0;
  {
    std::lock_guard lock(site.state().mutex());
    auto* account = site.state().accountByName(sitesim::SiteState::kDemoUser);
    config.setMid(std::to_string(account->mid));
    config.setLiveRoomId(std::to_string(account->roomId));
    roomId = account->roomId;
    site.state().shieldKeywords[roomId] = {};
  }
  config.setAccessKey(key);
  config.setUsername(std::string(sitesim::SiteState::kDemoUser));
  config.setIgnorePoster(true);
  config.setIsLiveVertical(true);
  config.setClearType(200);
  config.setIsFirstTopic(true);
  config.setFirstVerticalLive(false);
  config.setFirstHorizontalLive(false);

  Driver driver(roomId, site);
  // A safety net; the road takes well under half of it.
  windowtest::runApp(std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/window-room-typing.png", 240,
                     [&driver] { driver.start(); });

  for (const auto& failure : driver.walked().failures())
    ADD_FAILURE() << failure;
  EXPECT_TRUE(driver.walked().finished()) << "steps taken: " << driver.walked().steps();
  std::lock_guard lock(site.state().mutex());
  EXPECT_EQ(site.state().shieldKeywords[roomId],
            (std::vector<std::string>{kPortrait.keyword, kPortrait.nextKeyword, kLandscape.keyword,
                                      kLandscape.nextKeyword}))
      << "each keyword holds only what was typed for it";
}

}  // namespace
