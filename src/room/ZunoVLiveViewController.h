#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "room/ZunoPanelLiveViewController.h"
#include "room/ZunoVertDanmuSettingView.h"
#include "room_panels/ZunoLiveToolBarView.h"
#include "room_panels/ZunoVertBeautySettingView.h"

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
class ZunoVLiveViewController : public ZunoPanelLiveViewController {
 public:
  static constexpr double kToolBarHeight = 56;
  static constexpr double kCommentBottomInset = 84;
  static constexpr double kWifiReconnectDelay = 1;

  static std::shared_ptr<ZunoVLiveViewController> make();
  ZunoVLiveViewController();
  ~ZunoVLiveViewController() override;
  std::string className() const override { return "ZunoVLiveViewController"; }

  void viewDidLayoutSubviews() override;

  // The pushed picture's pixels per room point, from the size the stream started with.
  ZunoTopicView::VideoScale videoScale() const { return watermarkScale(); }

  // The portrait teardown: closing HUD, 0.3 s, base teardown, status bar away, dismissal.
  void disconnectLiveStream() override { closeAfterDelay(); }

  std::shared_ptr<ZunoLiveToolBarView> vertBarView() const { return toolBar(); }
  std::shared_ptr<ui::ImageView> backBarView() const { return toolBackView(); }
  std::shared_ptr<ZunoVertDanmuSettingView> danmuSettingView() const {
    return std::static_pointer_cast<ZunoVertDanmuSettingView>(danmuPanel());
  }
  std::shared_ptr<ZunoVertBeautySettingView> beautySettingView() const {
    return std::static_pointer_cast<ZunoVertBeautySettingView>(beautyPanel());
  }

 protected:
  double wifiReconnectDelay() const override { return kWifiReconnectDelay; }
  // Just below the screen, across the open panel.
  gfx::Rect searchBarRestingFrame(const ZunoLiveDockedPanel& panel) override;
  // Below the close button and above the tool bar.
  ZunoTopicView::DragLimits watermarkDragLimits(double closeBottom) const override;
  // On the next turn of the main queue.
  void toggleUnlockButton() override;
  // Above "more", laid out with the room.
  void placeFan(ZunoLiveMoreOptionView& fan, int64_t besideTag) override;

  void createGiftView() override;
  void createSettingPanels() override;
};
