#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftModel.h"
#include "gift/ZunoGiftTableView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "room/ZunoLiveStateView.h"
#include "room/ZunoPanelLiveViewController.h"
#include "room_panels/ZunoHoriBeautySettingView.h"
#include "room_panels/ZunoHoriDanmuSettingView.h"
#include "room_panels/ZunoLiveToolBarView.h"
#include "tab_panel/ZunoLiveTabViewController.h"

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
class ZunoHLiveViewController : public ZunoPanelLiveViewController {
 public:
  static std::shared_ptr<ZunoHLiveViewController> make();
  ZunoHLiveViewController();
  ~ZunoHLiveViewController() override;
  std::string className() const override { return "ZunoHLiveViewController"; }

  void viewDidLayoutSubviews() override;

  // The landscape teardown: closing HUD, 0.3 s, base teardown, status bar away, dismissal.
  void disconnectLiveStream() override { closeAfterDelay(); }

  // ---- tool bar (the button has already toggled its selected state)
  static constexpr double kToolBarWidth = 56;
  static constexpr double kToolBarTop = 15;
  static constexpr double kFanWidth = 250;
  static constexpr double kFanHeight = 40;

  // ---- screen
  // The status bar's side inset for a screen.
  static double stateViewInset(gfx::Size screen, bool phone);

  std::shared_ptr<ZunoLiveToolBarView> horiBarView() const { return toolBar(); }
  std::shared_ptr<ZunoHoriDanmuSettingView> danmuSettingView() const {
    return std::static_pointer_cast<ZunoHoriDanmuSettingView>(danmuPanel());
  }
  std::shared_ptr<ZunoHoriBeautySettingView> beautySettingView() const {
    return std::static_pointer_cast<ZunoHoriBeautySettingView>(beautyPanel());
  }

 protected:
  // Just below the room's bottom edge (the panel covers the room).
  gfx::Rect searchBarRestingFrame(const ZunoLiveDockedPanel& panel) override;
  // Below the close button and left of the tool bar.
  ZunoTopicView::DragLimits watermarkDragLimits(double closeBottom) const override;
  // Level with the tool button that opened it.
  void placeFan(ZunoLiveMoreOptionView& fan, int64_t besideTag) override;
  // The status bar comes back.
  void inputPanelDismissed() override;
  void settingPanelsClosing() override;
  void createGiftView() override;
  // The comment display and keyword panels hide the status bar.
  void toolWillOpen(int64_t tag) override;
  // The status bar hides while the tab panel is out.
  void tabPanelSliding(bool in) override;
  void createSettingPanels() override;

 private:
  // The centre of a tool button in the room's coordinates (0 without the tool bar).
  double toolButtonCenterY(int64_t tag);
  // Where the fan sits: level with the tool button that opened it ("more"), its right end
  // under the tool bar.
  gfx::Rect fanFrame(int64_t besideTag = ZunoLiveToolBarView::kMoreTag);
};
