#pragma once

#include <memory>

namespace ui {

// Where the screen's frames come from: how often things on it move, and what moves them.
//
// One source is installed at a time, or none; display links and the animator follow it and
// change over at once when another is installed:
//  - None (a headless run): nothing presents the screen's frames. The animator keeps no display
//    link running (a picture drawn brings its values up to the clock first, and each animation
//    still ends at its end), a window draws itself whole each time instead of keeping account of
//    changed places, and a video's new picture does not wake the main thread. Other display
//    links (a scroll view coasting, a marquee) tick on timers of their own at
//    kDefaultFrameInterval.
//  - A source that ticks the links itself (ticksLinks(), the host's window): running links keep
//    no timers. At each frame it shows, just before drawing it, the source ticks every running
//    link once (tickLinks()), as a display's refresh would, so things move exactly as often as
//    they are shown; linksWaiting() tells it whether any link waits for a frame.
//  - A source that only paces (ClockFrames): each running link ticks on a timer of its own on
//    the main run loop at the source's interval. The process starts with the clock's frames at
//    sixty a second, and so does every test (the test main's clean slate calls reset()); a
//    manual clock moves them.
// A running link takes a new interval at its next tick.
//
// Installing, resetting, asking for the source installed and its interval, and ticking the links
// are for the main thread only (checked in debug builds). Whether one is installed may be asked
// from any thread: a capture thread asks before it wakes the main thread for a picture.
//
// Usage (the host's loop):
//   auto frames = std::make_shared<WindowFrames>(pacer.frameInterval());
//   ui::FrameSource::Scope shown(frames);  // the one before comes back as the loop ends
class FrameSource {
 public:
  static constexpr double kDefaultFrameInterval = 1.0 / 60;

  virtual ~FrameSource() = default;
  // Time between two of its frames in seconds: positive, finite and fixed for its lifetime.
  virtual double frameInterval() const = 0;
  // Whether it ticks the running display links at its frames instead of their own timers.
  virtual bool ticksLinks() const = 0;

  // Puts `source` in place of the one installed; null installs none.
  static void install(std::shared_ptr<FrameSource> source);
  // Back to where the process starts: the clock's frames at sixty a second.
  static void reset();
  // The source installed, null for none.
  static std::shared_ptr<FrameSource> installed();
  // Whether a source is installed: something presents the screen's frames. Any thread.
  static bool isInstalled();
  // The installed source's frame interval; kDefaultFrameInterval with none.
  static double currentInterval();

  // Installs a source for as long as it lives, then puts back the one it found.
  class Scope {
   public:
    explicit Scope(std::shared_ptr<FrameSource> source);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<FrameSource> before_;
  };

 protected:
  // Whether a running display link waits for the next frame.
  static bool linksWaiting();
  // A frame: every running display link ticks once, in the order they started.
  static void tickLinks();
};

}  // namespace ui
