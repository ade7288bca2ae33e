#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "iPhone/Live/Panels/ZunoLiveKeywordDelegate.h"
#include "iPhone/Live/Panels/ZunoLiveKeywordView.h"
#include "iPhone/Live/Panels/ZunoLiveMoreOptionView.h"
#include "iPhone/Live/Panels/ZunoLiveSearchBarDelegate.h"
#include "iPhone/Live/Panels/ZunoLiveSearchBarView.h"
#include "iPhone/Live/Panels/ZunoLiveToolBarView.h"
#include "iPhone/Live/Panels/ZunoLiveTopicDelegate.h"
#include "iPhone/Live/Panels/ZunoLiveTopicView.h"
#include "iPhone/Live/Panels/ZunoMusicPlayerView.h"
#include "iPhone/Live/Panels/ZunoTopicView.h"
#include "iPhone/Live/Panels/ZunoVertBeautySettingView.h"
#include "iPhone/Live/Room/ZunoBaseLiveViewController.h"
#include "iPhone/Live/Room/ZunoVertDanmuSettingView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyboardFrameObserver.h"
#include "platform/ui/PanGestureRecognizer.h"

// The broadcasting room in portrait. On top of the room base (push states, network, foreground
// check, room commands, gifts and the ending, all shared with the landscape room) it builds the
// anchor's controls over the camera picture: the close button and the status bar at the top,
// the bottom bar with the tool bar (topic, beauty, comment settings, music, shield keywords and
// the option fan), the gift rows and the small-gift strip, the lock button, the slide-in tab
// panel, the two setting panels with the full-screen catcher that closes them, the music panel
// (one per broadcast), and the keyword panel and topic picker with the input bar riding on the
// keyboard.
//
// While a panel is open the tool bar and the fan are hidden (transparent while the tab panel is
// out) and come back when it closes. A selected topic is burnt into the stream as a watermark
// laid out in the pixels of the size the stream started with; a tap on its close mark removes
// it, a tap on its body reopens the picker, and a drag moves it while the finger stays on it.
// Wi-Fi coming back reconnects the push after 1 s unless the broadcast has ended by then.
//
// Made with make(); main thread only.
class ZunoVLiveViewController : public ZunoBaseLiveViewController,
                                public ZunoLiveKeywordDelegate,
                                public ZunoLiveTopicDelegate,
                                public ZunoLiveSearchBarDelegate,
                                public ZunoMusicPlayerViewDelegate,
                                public ui::KeyboardObserver {
 public:
  static constexpr double kToolBarHeight = 56;
  static constexpr double kCommentBottomInset = 84;
  static constexpr double kSearchBarHeight = 44;
  static constexpr double kEditAnimation = 0.3;
  static constexpr double kWifiReconnectDelay = 1;
  static constexpr const char* kStartMusicEvent = "castnova_start_music";

  static std::shared_ptr<ZunoVLiveViewController> make();
  ZunoVLiveViewController();
  ~ZunoVLiveViewController() override;
  std::string className() const override { return "ZunoVLiveViewController"; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // ---- tool bar, fan, lock
  void toolBarAction(ui::Button& button);
  void createMoreOptionView(ui::Button& more);
  void lockScreen() override;
  void unlockScreen() override;
  // Locked: only shows or hides the lock button. Else the watermark's close mark or body, or
  // the focus tap that also closes an open fan.
  void singleTapView(ui::GestureRecognizer& recognizer) override;

  // ---- setting panels
  void openSettingPanel(int64_t tag);
  void closeDanmuSetting();

  // ---- keyword panel, topic picker, input bar
  void showKeywordView();
  void showTopicView();
  void createSearchBar();
  // ui::KeyboardObserver: the input bar rides on the keyboard's top edge.
  void keyboardChangedWithTransition(const ui::KeyboardTransition& transition) override;
  void beginEditKeyword() override;
  void endKeywordEditing() override;
  void dismissKeywordView() override;
  void searchBarDidEndEdit(const std::string& text) override;
  void topicDidSelected(const std::string& topic) override;
  void handlePan(ui::GestureRecognizer& pan);
  // The pushed picture's pixels per room point, from the size the stream started with.
  ZunoTopicView::VideoScale videoScale() const;

  // ---- music
  void showMusicPlayer();
  void musicPlayerViewDissmiss() override;

  // The portrait teardown: closing HUD, 0.3 s, base teardown, status bar away, dismissal.
  void disconnnectLiveStream() override { closeAfterDelay(); }

  std::shared_ptr<ZunoLiveToolBarView> vertBarView() const { return vertBarView_.lock(); }
  std::shared_ptr<ZunoLiveMoreOptionView> moreView() const { return moreView_.lock(); }
  std::shared_ptr<ui::ImageView> backBarView() const { return backBarView_.lock(); }
  std::shared_ptr<ui::ImageView> optionGuideView() const { return optionGuideView_; }
  const std::shared_ptr<ui::Button>& closeDanmuSettingBtn() const { return closeDanmuSettingBtn_; }
  const std::shared_ptr<ZunoVertDanmuSettingView>& danmuSettingView() const {
    return danmuSettingView_;
  }
  const std::shared_ptr<ZunoVertBeautySettingView>& beautySettingView() const {
    return beautySettingView_;
  }
  std::shared_ptr<ZunoLiveKeywordView> keywordView() const { return keywordView_.lock(); }
  std::shared_ptr<ZunoLiveTopicView> topicView() const { return topicView_.lock(); }
  std::shared_ptr<ZunoLiveSearchBarView> searchBar() const { return searchBar_.lock(); }
  const std::shared_ptr<ZunoMusicPlayerView>& musicPlayer() const { return musicPlayer_; }
  const std::shared_ptr<ZunoTopicView>& waterMarkView() const { return waterMarkView_; }
  const std::shared_ptr<ui::PanGestureRecognizer>& pan() const { return pan_; }

 protected:
  double wifiReconnectDelay() const override { return kWifiReconnectDelay; }
  void willDeliverEndFigures() override;

 private:
  void commonUI();
  void createToolBackView();
  void createVertToolBar();
  void createOptionGuideView();
  void createGiftView();
  void createTabVC();
  void createDanmuSettingView();
  void createMusicPlayer();
  void removeOptionGuide();
  void removeTopic();
  void setControlsHidden(bool hidden);
  // The keyword panel when open, else the topic picker when open.
  std::shared_ptr<ZunoLiveDockedPanel> openPanel() const;
  gfx::Rect searchBarRestingFrame();

  std::weak_ptr<ui::ImageView> backBarView_;
  std::weak_ptr<ZunoLiveToolBarView> vertBarView_;
  std::weak_ptr<ZunoLiveMoreOptionView> moreView_;
  std::shared_ptr<ui::ImageView> optionGuideView_;
  std::shared_ptr<ui::Button> closeDanmuSettingBtn_;
  std::shared_ptr<ZunoVertDanmuSettingView> danmuSettingView_;
  std::shared_ptr<ZunoVertBeautySettingView> beautySettingView_;
  std::weak_ptr<ZunoLiveKeywordView> keywordView_;
  std::weak_ptr<ZunoLiveTopicView> topicView_;
  std::weak_ptr<ZunoLiveSearchBarView> searchBar_;
  std::shared_ptr<ZunoMusicPlayerView> musicPlayer_;
  std::shared_ptr<ZunoTopicView> waterMarkView_;
  std::shared_ptr<ui::PanGestureRecognizer> pan_;
};
