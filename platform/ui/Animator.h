#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Timer.h"
#include "platform/ui/AnimationOptions.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/TimingFunction.h"
#include "platform/ui/View.h"

namespace ui {

class DisplayLink;

// The engine behind View::animate and View::addAnimation. Main thread only.
//
// An animation block opens a context; each model change of an animatable property inside it
// becomes a track (from, to, start, end, timing) for that view and property. A display link
// ticks at 60 Hz while any track runs and writes the in-flight values into the views'
// presentation state; a track also gets a tick exactly at its end, so completion never waits
// for the next frame. A group's completion runs when its last track ends, with finished false
// when any of its tracks was interrupted (replaced by a new animation, removed, or its view
// destroyed).
class Animator {
 public:
  static Animator& shared();

  struct Params {
    double duration = 0.2;
    double delay = 0;
    AnimationOptions options = AnimationOptions::None;
    TimingFunction timing = TimingFunction::easeInOut();
    bool keyframes = false;
  };

  // Runs `animations` inside a context with `params`.
  void run(const Params& params,
           const std::function<void()>& animations,
           std::function<void(bool)> completion);
  // Inside a key-frame block: runs `animations` with their changes placed in the given part.
  void keyframe(double relativeStart,
                double relativeDuration,
                const std::function<void()>& animations);
  void runWithoutAnimation(const std::function<void()>& changes);

  // Called by View's setters after the model value changed.
  void propertyChanged(View& view, AnimatableProperty property, const AnimationValue& oldModel);

  void addLayerAnimation(View& view, const std::string& key, const LayerAnimation& animation);
  void removeLayerAnimation(View& view, const std::string& key);
  void removeAll(View& view);
  void viewDestroyed(View* view);
  bool isAnimating(const View& view) const;
  std::vector<std::string> keys(const View& view) const;
  // Tracks still running (all views).
  size_t runningCount() const;
  bool isDisplayLinkRunning() const;
  // Brings every presentation value up to the clock's present.
  void tick();
  // A frame source was installed where there was none, or none where there was one
  // (FrameSource.h; none while the host runs headless). With none there is no frame to tick
  // for: the display link stays off, a picture drawn brings presentation values up to date
  // first (catchUp), and each animation still ends exactly at its end.
  void frameSourceChanged();
  // Before drawing: brings presentation values to the present when no frame has.
  void catchUp();

  Animator();
  ~Animator();

 private:
  struct Group;
  struct Segment;
  struct Track;
  struct Context;

  Context* current();
  Track* modelTrack(const View& view, AnimatableProperty property) const;
  void addTrack(std::unique_ptr<Track> track);
  void endTrack(Track& track, bool finished, bool deferCompletion);
  AnimationValue evaluate(const Track& track, double now, bool* done) const;
  void scheduleEndTick(double at);
  static double endOf(const Track& track);
  void refreshPresentation(View* view);

  std::vector<std::unique_ptr<Track>> tracks_;
  // The tracks still running on each view, in the order they began (a later one paints over an
  // earlier one on the same property). A change or a frame looks up its own view's few tracks
  // instead of every animated view's: a screen with hundreds of moving views stays linear.
  std::unordered_map<const View*, std::vector<Track*>> live_;
  std::vector<Context> contexts_;
  std::shared_ptr<DisplayLink> link_;
  std::shared_ptr<base::Timer> endTick_;
  const base::Clock* endTickClock_ = nullptr;
  std::vector<std::pair<std::function<void(bool)>, bool>> dueCompletions_;
};

}  // namespace ui
