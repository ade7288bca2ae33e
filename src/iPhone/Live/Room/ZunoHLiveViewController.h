#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftModel.h"
#include "gift/ZunoGiftTableView.h"
#include "iPhone/Live/Controller/ControllerTab/ZunoLiveTabViewController.h"
#include "iPhone/Live/Panels/ZunoHoriBeautySettingView.h"
#include "iPhone/Live/Panels/ZunoHoriDanmuSettingView.h"
#include "iPhone/Live/Panels/ZunoLiveKeywordView.h"
#include "iPhone/Live/Panels/ZunoLiveMoreOptionView.h"
#include "iPhone/Live/Panels/ZunoLiveSearchBarView.h"
#include "iPhone/Live/Panels/ZunoLiveToolBarView.h"
#include "iPhone/Live/Panels/ZunoLiveTopicView.h"
#include "iPhone/Live/Panels/ZunoMusicPlayerView.h"
#include "iPhone/Live/Panels/ZunoTopicView.h"
#include "iPhone/Live/Room/ZunoBaseLiveViewController.h"
#include "iPhone/Live/Room/ZunoLiveStateView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyboardFrameObserver.h"
#include "platform/ui/PanGestureRecognizer.h"

// The broadcasting room in landscape. On top of the room base (which follows push states,
// network changes, the foreground check, the server's room commands and runs the ending) it
// builds the close button, the status bar, the tool-bar backdrop, the gift rows and the
// small-gift strip and the unlock button. Wi-Fi coming back reconnects at once.
//
// Every end path claims the room base's one end first: a second end path, a later network
// change, reconnect, foreground check or restore does nothing. The closing HUD is hidden when the
// dismissal completes.
//
// The tool bar down the right edge (buttons 109 to 114) opens the panels: the topic picker and
// the shield keyword panel, each with the input bar that rides on the keyboard; the beauty and
// comment display panels, closed by a tap anywhere outside them (an invisible full-screen
// button); the music panel; and the option fan. While a panel is open the tool bar and the fan
// are hidden. A chosen topic is burnt into the stream as a watermark in the picture's pixels,
// mapped from the room's points with the size the stream was started with; it can be dragged
// (held below the close button and left of the tool bar), removed with its close mark, and a tap
// on it opens the picker again. Main thread only.
class ZunoHLiveViewController : public ZunoBaseLiveViewController,
                                public ZunoLiveKeywordDelegate,
                                public ZunoLiveTopicDelegate,
                                public ZunoLiveSearchBarDelegate,
                                public ZunoMusicPlayerViewDelegate,
                                public ui::KeyboardObserver {
 public:
  static std::shared_ptr<ZunoHLiveViewController> make();
  ZunoHLiveViewController();
  ~ZunoHLiveViewController() override;
  std::string className() const override { return "ZunoHLiveViewController"; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // The landscape teardown: closing HUD, 0.3 s, base teardown, status bar away, dismissal.
  void disconnnectLiveStream() override { closeAfterDelay(); }

  // ---- tool bar (the button has already toggled its selected state)
  static constexpr double kToolBarWidth = 56;
  static constexpr double kToolBarTop = 15;
  static constexpr double kFanWidth = 250;
  static constexpr double kFanHeight = 40;
  static constexpr double kSearchBarHeight = 44;
  static constexpr double kPanelAnimation = 0.3;
  static constexpr uint64_t kLandscape = 1;
  static constexpr const char* kStartMusicEvent = "castnova_start_music";
  void toolBarAction(ui::Button& button);
  void createMoreOptionView(ui::Button& button);

  // ---- panels
  void showTopicView();
  void showKeywordView();
  void createSearchBar();
  void showMusicPlayer();
  void closeDanmuSetting();
  // ZunoLiveKeywordDelegate / ZunoLiveTopicDelegate (the open panel decides what they act on)
  void beginEditKeyword() override;
  void endKeywordEditing() override;
  void dismissKeywordView() override;
  void topicDidSelected(const std::string& topic) override;
  // ZunoLiveSearchBarDelegate
  void searchBarDidEndEdit(const std::string& text) override;
  // ZunoMusicPlayerViewDelegate
  void musicPlayerViewDissmiss() override;
  // ui::KeyboardObserver
  void keyboardChangedWithTransition(const ui::KeyboardTransition& transition) override;
  void handlePan(ui::GestureRecognizer& recognizer);
  // The room's points to the pushed picture's pixels, by the size the stream was started with.
  ZunoTopicView::VideoScale watermarkScale() const;

  // ---- screen
  void lockScreen() override;
  void unlockScreen() override;
  void singleTapView(ui::GestureRecognizer& recognizer) override;
  // The status bar's side inset for a screen.
  static double stateViewInset(gfx::Size screen, bool phone);

  std::shared_ptr<ui::ImageView> optionGuideView() const { return optionGuideView_.lock(); }
  std::shared_ptr<ZunoLiveToolBarView> horiBarView() const { return horiBarView_.lock(); }
  // The open fan and panels; null while closed (a closed one has left the view tree).
  std::shared_ptr<ZunoLiveMoreOptionView> moreView() const;
  std::shared_ptr<ZunoLiveKeywordView> keywordView() const;
  std::shared_ptr<ZunoLiveTopicView> topicView() const;
  std::shared_ptr<ZunoLiveSearchBarView> searchBar() const { return searchBar_.lock(); }
  const std::shared_ptr<ZunoMusicPlayerView>& musicPlayer() const { return musicPlayer_; }
  const std::shared_ptr<ZunoTopicView>& waterMarkView() const { return waterMarkView_; }
  const std::shared_ptr<ZunoHoriDanmuSettingView>& danmuSettingView() const {
    return danmuSettingView_;
  }
  const std::shared_ptr<ZunoHoriBeautySettingView>& beautySettingView() const {
    return beautySettingView_;
  }
  const std::shared_ptr<ui::Button>& closeDanmuSettingBtn() const { return closeDanmuSettingBtn_; }
  const std::shared_ptr<ui::PanGestureRecognizer>& pan() const { return pan_; }

 protected:
  void willDeliverEndFigures() override;

 private:
  void commonUI();
  void danmukuLayout();
  void createToolBackView();
  void createHoriToolBar();
  void createOptionGuideView();
  void createGiftView();
  void createTabVC();
  void createDanmuSettingView();
  void createMucisPlayerView();
  // Tool bar and fan shown again (false) or hidden (true) around a panel.
  void setBarsHidden(bool hidden);
  // Hides the bars and lays `panel` over the whole room, on top.
  void coverRoomWith(const std::shared_ptr<ui::View>& panel);
  // The open keyword panel, else the open topic picker: the one the input bar serves.
  std::shared_ptr<ZunoLiveDockedPanel> openInputPanel() const;
  // Puts the input bar back just below the room's bottom edge.
  void parkSearchBar();
  // Handles a tap on the topic watermark; answers whether the tap was on it.
  bool watermarkTapped(gfx::Point point);
  std::shared_ptr<ZunoHLiveViewController> self();
  // The centre of a tool button in the room's coordinates (0 without the tool bar).
  double toolButtonCenterY(int64_t tag);
  // Where the fan sits: level with the tool button that opened it ("more"), its right end
  // under the tool bar.
  gfx::Rect fanFrame(int64_t besideTag = ZunoLiveToolBarView::kMoreTag);

  std::weak_ptr<ui::ImageView> toolBackView_;
  std::weak_ptr<ui::ImageView> optionGuideView_;
  std::weak_ptr<ZunoLiveToolBarView> horiBarView_;
  std::weak_ptr<ZunoLiveMoreOptionView> moreView_;
  std::weak_ptr<ZunoLiveKeywordView> keywordView_;
  std::weak_ptr<ZunoLiveSearchBarView> searchBar_;
  std::weak_ptr<ZunoLiveTopicView> topicView_;
  std::shared_ptr<ZunoMusicPlayerView> musicPlayer_;
  std::shared_ptr<ZunoTopicView> waterMarkView_;
  std::shared_ptr<ZunoHoriDanmuSettingView> danmuSettingView_;
  std::shared_ptr<ZunoHoriBeautySettingView> beautySettingView_;
  std::shared_ptr<ui::Button> closeDanmuSettingBtn_;
  std::shared_ptr<ui::PanGestureRecognizer> pan_;
};
