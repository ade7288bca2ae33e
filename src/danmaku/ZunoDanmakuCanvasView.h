#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "danmaku/ZunoDanmakuLabel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/View.h"

class ZunoDanmaku;
class ZunoDanmakuList;
class ZunoDanmakuRoomObserver;
class ZunoDanmakuSocketProtocol;
class ZunoDanmakuTunnel;
class ZunoDanmakuCanvasView;

// Posted (no sender) when the overlay has loaded a room; the overlay itself finishes its load
// when it hears it.
inline constexpr const char* ZunoPlayerDanmakuListLoadedNotification =
    "ZunoPlayerDanmakuListLoadedNotification";

// Told when a load has finished.
class ZunoDanmakuCanvasViewDelegate {
 public:
  virtual ~ZunoDanmakuCanvasViewDelegate() = default;
  virtual void danmakuView(ZunoDanmakuCanvasView& /*view*/, bool /*loaded*/) {}
};

// The transparent view over the camera picture on which viewers' comments fly.
//
// The live core drives it, on the main thread, in this order over one broadcast:
//
//   auto overlay = std::make_shared<ZunoDanmakuCanvasView>();   // hide it if "hideDanmaku"
//   overlay->loadByCID(roomId, 0, host, port);                  // opens the comment socket
//   overlay->play();
//   every 0.5 s:  overlay->playFrame(frameNumber);              // 0, 1, 2, ...
//   per comment:  overlay->addDanmakuWithJson(commentArrayText); // at most 12 per batch
//   at the end:   overlay->stop();                              // closes the socket
//
// Accepted comments wait for the next frame (at most kMaxWaiting), their texts laid out as they
// arrive so that a frame in a flood need not lay out the many it tries and cannot place; a frame
// lays them out in time order and forgets whatever it did not show. A comment is dropped when the
// overlay already shows more than the loaded maximum of scrolling comments (with one spare), when
// the overlay is crowded for its area (10 labels up to 160,000 square points, 30 above; the comment
// accepted last is exempt), when its display switch is off, when its text holds a block word
// (Documents/block.plist, read once when the overlay is made) or when no label can show it. Each
// comment shown gets a new label, a lane of its mode (scrolling and top comments fill upwards from
// the bottom edge, bottom comments downwards from the top edge) and joins the frame's one
// animation, which lasts the loaded speed; the frame's labels are removed together at the first
// frame at least speed + 1 s later. While not playing, frames only put that removal off by one
// frame each.
//
// Lanes: no two comments of one mode overlap on screen. A scrolling comment takes a lane only
// once the last comment in it is wholly in and will have left before the new one's faster head
// could reach it; a fixed comment keeps its lane until it is removed; a comment for which no
// lane is fit is not shown.
//
// Time: the overlay's clock is in seconds, frameNumber × kFrameInterval; lanes are held on that
// clock. Removal is timed by base::Clock.
//
// Main thread only, except addDanmakuWithJson, which may be called from any thread and does
// its work on the main queue. A stopped overlay is not loaded again.
class ZunoDanmakuCanvasView : public ui::View {
 public:
  // Seconds between two frames of the live core's tick.
  static constexpr double kFrameInterval = 0.5;
  // What the overlay's area decides: up to this many square points the crowd cap is small.
  static constexpr double kSmallAreaLimit = 160000;
  static constexpr uint64_t kSmallAreaCap = 9;
  static constexpr uint64_t kLargeAreaCap = 29;
  // Comments that may wait for one frame; later ones are dropped until the frame has run. The
  // live core hands over 12 a frame, so only a flood from elsewhere meets this.
  static constexpr size_t kMaxWaiting = 256;
  // One frame's labels stay this long past their animation.
  static constexpr double kDismissGrace = 1.0;

  using SocketMaker =
      std::function<std::shared_ptr<ZunoDanmakuSocketProtocol>(int64_t cid,
                                                               int64_t mid,
                                                               const std::string& server,
                                                               const base::Value& port)>;

  explicit ZunoDanmakuCanvasView(const gfx::Rect& frame = {});
  ~ZunoDanmakuCanvasView() override;
  std::string className() const override { return "ZunoDanmakuCanvasView"; }

  // Opens the room's comment connection (closing any earlier one) for the logged-in user; the
  // user id given is not used. The load finishes on a later turn of the main run loop; comments
  // accepted before the first frame after it are lost.
  void loadByCID(int64_t cid, int64_t mid, const std::string& server, const base::Value& port);
  // Accepts one comment array text (["params", "text", ...]); anything else is dropped.
  void addDanmakuWithJson(const std::string& json);
  // One frame of the live core's tick; `frameNumber` counts ticks from 0.
  void playFrame(double frameNumber);
  void play();
  void stop();

  bool loaded() const { return loaded_; }
  bool isPlaying() const { return playing_; }
  bool isStopped() const { return isStop_; }
  void setDelegate(std::weak_ptr<ZunoDanmakuCanvasViewDelegate> delegate);

  // What is on screen now: scrolling comments (mode 1) and fixed ones (modes 4 and 5); mode 6
  // is shown but counted in neither.
  uint64_t visibleCount() const { return visibleCount_; }
  uint64_t visibleTopAndBottomCount() const { return visibleTopAndBottomCount_; }
  // Comments put on screen since the overlay was made (the run's summary counts them).
  uint64_t shownCount() const { return shownCount_; }
  // Frames whose labels are still up.
  size_t deathNoteCount() const { return deathDanmakuNote_.size(); }
  // Comments waiting for the next frame.
  size_t pendingCount() const;
  // The overlay's clock, in seconds.
  double seekPos() const { return seekPos_; }
  const std::vector<std::string>& blockWords() const { return danmakuBlockArray_; }

  // Where sockets come from; the shared socket group unless a test says otherwise.
  void setSocketMaker(SocketMaker maker);
  // Who hears the room events of the connections loadByCID opens from now on (the live core).
  void setRoomObserver(std::weak_ptr<ZunoDanmakuRoomObserver> observer);

 private:
  struct DeathNote {
    double dismissTime = 0;
    std::vector<std::pair<std::shared_ptr<ZunoDanmakuLabel>, int64_t>> dmset;
  };

  void onDanmakuLoadComplete();
  void acceptDanmaku(const std::string& json);
  void layOut(const ZunoDanmakuList* list);
  bool shouldDrop(const ZunoDanmaku& danmaku) const;
  // The switches and the block words: what drops a comment whatever is on screen.
  bool filteredOut(const ZunoDanmaku& danmaku) const;
  // Where a label goes: its offset, and the lanes that hold it (none for a label too tall to
  // share the height).
  struct Lane {
    int64_t offset = 0;
    std::shared_ptr<ZunoDanmakuTunnel> tunnel;
  };
  // The lane of a label the comment fits, or none when its mode has no free lane for it.
  std::optional<Lane> place(const ZunoDanmakuLabel::Fit& fit, int64_t mode);
  void retire(DeathNote& note);
  void readBlockWords();

  int64_t cid_ = 0;
  std::shared_ptr<ZunoDanmakuSocketProtocol> danmakuSocket_;
  SocketMaker socketMaker_;
  std::weak_ptr<ZunoDanmakuRoomObserver> roomObserver_;
  bool isLiveDanmaku_ = false;
  std::unique_ptr<ZunoDanmakuList> list_;
  std::unique_ptr<ZunoDanmakuList> listAdd_;
  double liveDanmakuTimeGroup_ = 0;
  std::shared_ptr<ZunoDanmaku> lastAddedDanmaku_;
  // The texts of waiting comments, laid out as they were accepted.
  std::unordered_map<const ZunoDanmaku*, ZunoDanmakuLabel::Measurement> measured_;
  std::map<int64_t, std::shared_ptr<ZunoDanmakuTunnel>> tunnels_;
  uint64_t visibleCount_ = 0;
  uint64_t shownCount_ = 0;
  uint64_t visibleTopAndBottomCount_ = 0;
  double seekPos_ = 0;
  std::vector<DeathNote> deathDanmakuNote_;
  // The emptied list of a retired frame, whose storage the next frame's labels reuse: a list of
  // more than a few dozen labels is a large request for the allocator (see the label's layout_).
  std::vector<std::pair<std::shared_ptr<ZunoDanmakuLabel>, int64_t>> spareDmset_;
  std::vector<std::string> danmakuBlockArray_;
  bool playing_ = false;
  bool isStop_ = false;
  bool loaded_ = false;
  std::weak_ptr<ZunoDanmakuCanvasViewDelegate> delegate_;
  base::ObserverToken loadedObserver_;
};
