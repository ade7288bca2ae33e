#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftModel.h"
#include "gift/ZunoGiftTableView.h"
#include "iPhone/Live/Controller/ControllerTab/ZunoLiveTabViewController.h"
#include "iPhone/Live/Room/ZunoBaseLiveViewController.h"
#include "iPhone/Live/Room/ZunoLiveStateView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

// The broadcasting room in landscape. On top of the room base (which follows push states,
// network changes, the foreground check, the server's room commands and runs the ending) it
// builds the close button, the status bar, the tool-bar backdrop, the gift rows and the
// small-gift strip and the unlock button. Wi-Fi coming back reconnects at once.
//
// Every end path claims the room base's one end first: a second end path, a later network
// change, reconnect, foreground check or restore does nothing. The closing HUD is hidden when the
// dismissal completes. Main thread only.
class ZunoHLiveViewController : public ZunoBaseLiveViewController {
 public:
  static std::shared_ptr<ZunoHLiveViewController> make();
  ZunoHLiveViewController();
  ~ZunoHLiveViewController() override;
  std::string className() const override { return "ZunoHLiveViewController"; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // The landscape teardown: closing HUD, 0.3 s, base teardown, status bar away, dismissal.
  void disconnnectLiveStream() override { closeAfterDelay(); }

  // ---- screen
  void lockScreen() override;
  void unlockScreen() override;
  void singleTapView(ui::GestureRecognizer& recognizer) override;
  // The status bar's side inset for a screen.
  static double stateViewInset(gfx::Size screen, bool phone);

  std::shared_ptr<ui::ImageView> optionGuideView() const { return optionGuideView_.lock(); }

 private:
  void commonUI();
  void danmukuLayout();
  void createToolBackView();
  void createOptionGuideView();
  void createGiftView();
  void createTabVC();

  std::weak_ptr<ui::ImageView> toolBackView_;
  std::weak_ptr<ui::ImageView> optionGuideView_;
};
