#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "room/ZunoStopwatch.h"

// The small bar at the top of both broadcasting rooms: push state, elapsed live time and viewer
// count, three equal segments side by side. A text wider than its segment is drawn smaller
// (down to 7 of its 10 points) rather than cut. The room feeds it every push state
// (updateConnectState) and viewer text (setWatchState) and reads the elapsed time back for the
// end figures (livePlayTime).
//
// A push state changes the display on the next turn of the main queue, never inside the call,
// and in the order of the calls. The stopwatch starts at the first state 2 (pushing) and keeps
// counting through disconnections; its once-a-second refresh runs only while the bar is in a
// window, and stopTimer() ends it for good when the room is torn down. Main thread only.
class ZunoLiveStateView : public ui::View {
 public:
  static std::shared_ptr<ZunoLiveStateView> make();
  ZunoLiveStateView();
  std::string className() const override { return "ZunoLiveStateView"; }

  void updateConnectState(uint64_t state);
  void setWatchState(const std::string& text);
  // The elapsed live time as "HH:mm:ss" ("00:00:00" before the first state 2).
  std::string livePlayTime() const;
  // The room's teardown: the refresh timer stops and does not come back.
  void stopTimer();

  std::shared_ptr<ui::ImageView> connectImageView() const { return connectImageView_.lock(); }
  std::shared_ptr<ui::Label> connectStateLbl() const { return connectStateLbl_.lock(); }
  std::shared_ptr<ui::Label> timeLbl() const { return timeLbl_.lock(); }
  std::shared_ptr<ui::Label> watchLbl() const { return watchLbl_.lock(); }
  const ZunoStopwatch& stopwatch() const { return *stopwatch_; }

  // The icon and text of a push state.
  static const char* connectImageName(uint64_t state);
  static const char* connectText(uint64_t state);

  void layoutSubviews() override;
  void didMoveToWindow() override;

 private:
  void initViewControls();

  std::weak_ptr<ui::ImageView> connectImageView_;
  std::weak_ptr<ui::Label> connectStateLbl_;
  std::weak_ptr<ui::Label> timeLbl_;
  std::weak_ptr<ui::Label> watchLbl_;
  std::unique_ptr<ZunoStopwatch> stopwatch_;
  bool stopped_ = false;
};
