#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "danmaku/ZunoLiveDanmakuViewController.h"
#include "danmaku/ZunoLiveTabBaseViewController.h"
#include "model/ZunoLiveAppRoom.h"
#include "model/ZunoLiveItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "room_panels/ZunoLiveFansCell.h"
#include "room_panels/ZunoLiveTabTopBar.h"

// The broadcasting room's slide-in tab panel. It loads the room model ("AppRoom/index") once,
// then lets the anchor swipe a panel in and out over the camera picture (from the bottom edge in
// portrait, from the right edge in landscape): a title bar over a paged row of the interaction
// page, one operation ranking per top-list entry, the seven-day and the fan-medal ranking.
//
// Whether the panel is open is persisted ("isTabControllerShow") and restored at the next
// broadcast; the first broadcast in each orientation shows a gesture hint until the panel is
// first opened. Every room reply hands the room's gift catalogue and ignore list to the shared
// gift manager, also when the panel is restored open. Without a room id no request is sent and
// the panel stays closed. A room model that does not load leaves the panel closed too, with
// why in the app's log and in roomFailure(). Opening and closing take 0.25 s and ignore swipes
// meanwhile. Main thread only.
class ZunoLiveTabViewController : public ui::ViewController, public ui::ScrollViewDelegate {
 public:
  using Action = std::function<void()>;
  static constexpr double kAnimationDuration = 0.25;
  static constexpr double kTopBarHeight = 40;
  // Ranking pages made from the room's ranking tabs: one title bar holds no more beside the
  // comment page and the two fixed rankings, and each page asks the site for its list.
  static constexpr size_t kMaxRankTabs = 4;

  static std::shared_ptr<ZunoLiveTabViewController> make();
  std::string className() const override { return "ZunoLiveTabViewController"; }

  void setIsVertical(bool vertical, std::shared_ptr<ZunoLiveItem> liveItem);
  void setShowingTabAction(Action showing, Action hiding);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // ui::ScrollViewDelegate
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

  // The swipe reactions by panel state, orientation and direction (SwipeDirection bits).
  void onSwipe(uint32_t direction);
  void showActivityView();
  void hiddenActivityView();

  bool isVertial() const { return vertical_; }
  bool isShowActivity() const { return showActivity_; }
  bool isAnimating() const { return animating_; }
  bool hasRequested() const { return hasRequested_; }
  const std::shared_ptr<ZunoLiveAppRoom>& room() const { return room_; }
  // Why the room model did not load, naming the reply and its fault ("the reply of
  // /live/AppRoom/index answered HTTP 500"); without a room id, the room meta's: the reader's
  // words when its reply was refused as it was read ("the reply of /live/api/room_info is no
  // JSON: ..."), else that it gives no room id. Empty while it may still come, or once it came.
  // The app's log has it too.
  const std::string& roomFailure() const { return roomFailure_; }
  // Built on first use.
  std::shared_ptr<ui::View> activityView();
  bool hasActivityView() const { return activityView_ != nullptr; }
  const std::shared_ptr<ui::ImageView>& guideImageView() const { return guideImageView_; }
  const std::shared_ptr<ZunoLiveTabTopBar>& topBar() const { return topBar_; }
  const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::vector<std::shared_ptr<ZunoLiveTabBaseViewController>>& tabVCs() const {
    return tabVCs_;
  }
  std::vector<std::string> titles() const;
  // The panel's offset from its parked place (0 parked, minus its height or width open).
  double animationOffset() const { return offset_; }
  size_t swipeRecognizerCount() const { return swipes_.size(); }

  // The page index that a content offset selects (a page counts from half-way); 0 for a scroll
  // view without width.
  static int64_t pageIndexFor(double offsetX, double width);

 private:
  void requestLiveRoom();
  void noteRoomFailure(std::string fault);
  void updateUI();
  void setupGuideImageView();
  void updateFirstLiveConfig();
  void addActivitySubView();
  std::vector<std::shared_ptr<ZunoLiveTabBaseViewController>> getPageContainers();
  void prepareDownloadGiftImages();
  void layoutPanel();
  gfx::Rect panelFrame(double offset);

  bool vertical_ = false;
  bool showActivity_ = false;
  bool animating_ = false;
  Action showingTabAction_;
  Action hiddeningTabAction_;
  std::shared_ptr<ui::View> activityView_;
  std::shared_ptr<ui::ImageView> guideImageView_;
  std::shared_ptr<ZunoLiveTabTopBar> topBar_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  bool hasRequested_ = false;
  std::shared_ptr<ZunoLiveAppRoom> room_;
  std::string roomFailure_;
  std::shared_ptr<ZunoLiveItem> liveItem_;
  std::shared_ptr<ZunoLiveDanmakuViewController> danmakuVC_;
  std::vector<std::shared_ptr<ZunoLiveTabBaseViewController>> tabVCs_;
  std::vector<std::shared_ptr<ui::SwipeGestureRecognizer>> swipes_;
  double offset_ = 0;
  gfx::Size panelSize_;
};
