#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyboardFrameObserver.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "room/ZunoBaseLiveViewController.h"
#include "room_panels/ZunoLiveKeywordDelegate.h"
#include "room_panels/ZunoLiveKeywordView.h"
#include "room_panels/ZunoLiveMoreOptionView.h"
#include "room_panels/ZunoLiveSearchBarDelegate.h"
#include "room_panels/ZunoLiveSearchBarView.h"
#include "room_panels/ZunoLiveToolBarView.h"
#include "room_panels/ZunoLiveTopicDelegate.h"
#include "room_panels/ZunoLiveTopicView.h"
#include "room_panels/ZunoMusicPlayerView.h"
#include "room_panels/ZunoPlayerComponent.h"
#include "room_panels/ZunoTopicView.h"

// The panel wiring the portrait and the landscape room share, between the room base and the
// two rooms; never shown by itself. It owns the tool bar with its backdrop and first-run guide,
// the option fan, the keyword panel and the topic picker with the input bar that rides on the
// keyboard, the music panel (one per broadcast), the topic watermark with its drag recogniser,
// and the beauty and comment display panels over the full-screen catcher that closes them. It
// builds the room's views in one order when the view loads (the rooms make their own gift views,
// tab panel and setting panels) and lays nothing out: the rooms do.
//
// A panel covers the whole room and hides the tool bar and the fan until it closes; locking the
// screen hides them too. The keyword panel and the topic picker (at most one picker at a time)
// each get an input bar resting just below the room's bottom edge; while the anchor types, the
// panel's content hides and the bar follows the keyboard. At a desktop, where no keyboard comes
// up on the screen, the panel stays in sight while the anchor types, with the bar over the
// panel's own input row (the keyword panel's, the picker's custom row), hiding nothing else of
// it; the keyword panel opens ready for typing, and after each keyword the emptied field stays
// for the next. A chosen topic is burnt into the stream as a watermark laid out in the pixels of
// the size the stream started with (once the room has torn down a topic is ignored); a drag moves
// it while the finger stays on it.
//
// A panel or fan counts as open only while it is in the view tree: one that has closed but is
// still held elsewhere is not the one the input bar or a tap acts on.
//
// The rooms give their direction and art, and fill the hooks where they differ: where the input
// bar rests, how far the watermark may be dragged, where the fan goes, and what a closing input
// or setting panel does besides. Main thread only.
class ZunoPanelLiveViewController : public ZunoBaseLiveViewController,
                                    public ZunoLiveKeywordDelegate,
                                    public ZunoLiveTopicDelegate,
                                    public ZunoLiveSearchBarDelegate,
                                    public ZunoMusicPlayerViewDelegate,
                                    public ui::KeyboardObserver {
 public:
  // The panels' direction values.
  static constexpr uint64_t kPortrait = 0;
  static constexpr uint64_t kLandscape = 1;
  static constexpr double kSearchBarHeight = 44;
  static constexpr double kEditAnimation = 0.3;
  static constexpr double kFanCornerRadius = 20;
  static constexpr const char* kStartMusicEvent = "castnova_start_music";

  ~ZunoPanelLiveViewController() override;

  // The start score, the room's views, then the notifications.
  void viewDidLoad() override;

  // ---- tool bar, fan, lock
  // A tool bar button (it has already toggled its selected state) opens its panel or the fan.
  void toolBarAction(ui::Button& button);
  // "More" opens the fan or closes the open one; disabled until the fan's 0.3 s fade ends, so
  // no tap lands during it.
  void toggleMoreOption(ui::Button& more);
  void createMoreOptionView(ui::Button& button);
  void lockScreen() override;
  void unlockScreen() override;
  // Locked: only shows or hides the unlock button. Else the watermark's close mark or body, or
  // the focus tap that also closes an open fan.
  void singleTapView(ui::GestureRecognizer& recognizer) override;
  // Closes the open fan as a tap beside it does.
  void closeFan();

  // ---- keyword panel, topic picker, input bar
  void showKeywordView();
  // Does nothing while a picker is open.
  void showTopicView();
  void createSearchBar();
  // ui::KeyboardObserver: the input bar rides on the keyboard's top edge.
  void keyboardChangedWithTransition(const ui::KeyboardTransition& transition) override;
  // ZunoLiveKeywordDelegate / ZunoLiveTopicDelegate (the open panel decides what they act on)
  void beginEditKeyword() override;
  void endKeywordEditing() override;
  void dismissKeywordView() override;
  void topicDidSelected(const std::string& topic) override;
  // ZunoLiveSearchBarDelegate
  void searchBarDidEndEdit(const std::string& text) override;
  void handlePan(ui::GestureRecognizer& pan);
  // The room's points to the pushed picture's pixels, by the size the stream was started with
  // (by the settings before the stream has started).
  ZunoTopicView::VideoScale watermarkScale() const;

  // ---- setting panels
  // Opens the beauty panel for its tag, else the comment display panel, over the catcher; the
  // bars hide.
  void openSettingPanel(int64_t tag);
  // Closes whichever setting panel is open (the beauty button then shows whether the filter is
  // on) and brings the bars back.
  void closeDanmuSetting();

  // ---- music
  void showMusicPlayer();
  // ZunoMusicPlayerViewDelegate
  void musicPlayerViewDismiss() override;

  // The open fan and panels; null while closed.
  std::shared_ptr<ZunoLiveMoreOptionView> moreView() const { return shown(moreView_); }
  std::shared_ptr<ZunoLiveKeywordView> keywordView() const { return shown(keywordView_); }
  std::shared_ptr<ZunoLiveTopicView> topicView() const { return shown(topicView_); }
  std::shared_ptr<ZunoLiveSearchBarView> searchBar() const { return searchBar_.lock(); }
  std::shared_ptr<ZunoLiveToolBarView> toolBar() const { return toolBar_.lock(); }
  std::shared_ptr<ui::ImageView> toolBackView() const { return toolBackView_.lock(); }
  const std::shared_ptr<ui::ImageView>& optionGuideView() const { return optionGuideView_; }
  const std::shared_ptr<ZunoMusicPlayerView>& musicPlayer() const { return musicPlayer_; }
  const std::shared_ptr<ZunoTopicView>& waterMarkView() const { return waterMarkView_; }
  const std::shared_ptr<ui::PanGestureRecognizer>& pan() const { return pan_; }
  const std::shared_ptr<ui::Button>& closeDanmuSettingBtn() const { return closeDanmuSettingBtn_; }

 protected:
  // What sets the rooms apart when they build.
  struct Look {
    uint64_t direction = kPortrait;  // handed to the panels
    std::string toolBackImage;       // behind the tool bar
    std::string optionGuideImage;    // the first-run guide to the topic button
  };
  explicit ZunoPanelLiveViewController(Look look);

  uint64_t direction() const { return look_.direction; }
  // The first-run guide goes for good.
  void removeOptionGuide();
  // The catcher, then `danmu` and `beauty` (hidden until opened), added to the room's view.
  void installSettingPanels(std::shared_ptr<ZunoPlayerComponent> danmu,
                            std::shared_ptr<ZunoPlayerComponent> beauty);
  const std::shared_ptr<ZunoPlayerComponent>& danmuPanel() const { return danmuPanel_; }
  const std::shared_ptr<ZunoPlayerComponent>& beautyPanel() const { return beautyPanel_; }
  // Tool bar and fan shown again (false) or hidden (true) around a panel.
  void setBarsHidden(bool hidden);
  // Hides the bars and lays `panel` over the whole room, on top.
  void coverRoomWith(const std::shared_ptr<ui::View>& panel);
  // A tap on the watermark in the stream: its close mark removes it, its body opens the
  // picker. Answers whether the tap was on it.
  bool watermarkTapped(gfx::Point point);
  // Takes the watermark out of the stream and forgets the topic.
  void removeTopic();
  // The open keyword panel, else the open topic picker: the one the input bar serves.
  std::shared_ptr<ZunoLiveDockedPanel> openInputPanel() const;
  // Puts the input bar back where it rests while nobody types.
  void parkSearchBar();

  // ---- what the rooms decide
  // The gift strip and tables, and the setting panels (installSettingPanels).
  virtual void createGiftView() = 0;
  virtual void createSettingPanels() = 0;
  // Where the input bar rests in `panel`'s coordinates.
  virtual gfx::Rect searchBarRestingFrame(const ZunoLiveDockedPanel& panel) = 0;
  // How far the room's bars let the watermark be dragged.
  virtual ZunoTopicView::DragLimits watermarkDragLimits(double closeBottom) const = 0;
  // Sizes a new fan (already in the view tree) opened from the tool button `besideTag`.
  virtual void placeFan(ZunoLiveMoreOptionView& fan, int64_t besideTag) = 0;
  // Runs after the keyword panel or topic picker has closed and the bars are back.
  virtual void inputPanelDismissed() {}
  // A tap on the locked room: the unlock button shows or hides.
  virtual void toggleUnlockButton();
  // Runs before the tool button `tag` opens its panel.
  virtual void toolWillOpen(int64_t /*tag*/) {}
  // Runs first when the setting panels close.
  virtual void settingPanelsClosing() {}
  // Runs as the tab panel slides in (true) and out (false), after the bars have faded.
  virtual void tabPanelSliding(bool /*in*/) {}

  // Runs first in the end figures: the music panel's observers go off.
  void willDeliverEndFigures() override;

 private:
  template <typename Panel>
  static std::shared_ptr<Panel> shown(const std::weak_ptr<Panel>& weak) {
    auto panel = weak.lock();
    return panel && panel->superview() ? panel : nullptr;
  }
  std::shared_ptr<ZunoPanelLiveViewController> self();
  void commonUI();
  void createToolBackView();
  void createToolBar();
  void createOptionGuideView();
  // The tab panel; at alpha 0 the tool bar and the fan neither show nor take touches.
  void createTabVC();
  void createMusicPlayer();

  Look look_;
  std::weak_ptr<ui::ImageView> toolBackView_;
  std::weak_ptr<ZunoLiveToolBarView> toolBar_;
  std::shared_ptr<ui::ImageView> optionGuideView_;
  std::weak_ptr<ZunoLiveMoreOptionView> moreView_;
  std::weak_ptr<ZunoLiveKeywordView> keywordView_;
  std::weak_ptr<ZunoLiveTopicView> topicView_;
  std::weak_ptr<ZunoLiveSearchBarView> searchBar_;
  std::shared_ptr<ZunoMusicPlayerView> musicPlayer_;
  std::shared_ptr<ZunoTopicView> waterMarkView_;
  std::shared_ptr<ui::PanGestureRecognizer> pan_;
  std::shared_ptr<ui::Button> closeDanmuSettingBtn_;
  std::shared_ptr<ZunoPlayerComponent> danmuPanel_;
  std::shared_ptr<ZunoPlayerComponent> beautyPanel_;
};
