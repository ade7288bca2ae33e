#include "platform/ui/WindowComposition.h"

#include <algorithm>
#include <typeinfo>

#include "platform/base/SequenceChecker.h"
#include "platform/ui/ChangedPlaces.h"
#include "platform/ui/VideoView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
bool holds(const gfx::Rect& outer, const gfx::Rect& inner) {
  return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() &&
         outer.maxX() >= inner.maxX() && outer.maxY() >= inner.maxY();
}
}  // namespace

// The walk itself: a friend of View, for the layers it tells each view.
class LayerWalk {
 public:
  struct FoundVideo {
    std::shared_ptr<VideoView> view;
    gfx::Rect frame;
    gfx::Rect seen;
    bool covered = false;
  };
  struct FoundFloating {
    FloatingPlacement placed;
    bool covered = false;
  };

  explicit LayerWalk(ChangedPlaces& places) : places_(places) {}

  // `toWindow` maps `view`'s bounds to window points, `alpha` is what its superviews leave of
  // its own, `clip` what they let through. Nothing in a hidden or transparent view is drawn:
  // the walk does not look into it (live, most of the room's views are panels hidden until
  // opened).
  void walk(View& view, const gfx::AffineTransform& toWindow, double alpha, const gfx::Rect& clip) {
    if (view.isHidden() || view.presentationAlpha() <= 0.001)
      return;
    alpha *= view.presentationAlpha();
    const bool seeable = alpha > 0.001;
    const gfx::Rect rect = toWindow.apply(view.presentationBounds());
    if (view.floatsOverVideo() && view.isFloatingNow()) {
      floatingView(view, toWindow, alpha, clip, seeable);
      return;
    }
    const uint16_t oldFirst = view.firstLayer_, oldLast = view.lastLayer_;
    auto* video = dynamic_cast<VideoView*>(&view);
    if (video) {
      const gfx::Rect seen = rect.intersection(clip);
      if (seeable && !seen.isEmpty())
        found_.push_back(
            {std::static_pointer_cast<VideoView>(video->shared_from_this()), rect, seen});
    } else {
      if (drawsOwnContent(view))
        drawingComes();
      if (seeable && !found_.empty())
        cover(view, toWindow, alpha, rect.intersection(clip));
    }
    view.firstLayer_ = layer_;
    const gfx::Rect inner = view.clipsToBounds() ? clip.intersection(rect) : clip;
    // Nothing on the way changes the tree: the subviews are walked in place, not copied.
    for (const auto& sub : view.subviews())
      walk(*sub, sub->presentationToSuperview().concat(toWindow), alpha, inner);
    if (view.borderWidth() > 0)
      drawingComes();
    view.lastLayer_ = layer_;
    // Found for the first time: it comes into the layers it lands in (View::setNeedsDisplay
    // leaves a view not walked yet to this). Its drawing moved between layers: gone from the old
    // ones, come into the new ones.
    if (oldLast == View::kEveryLayer)
      places_.mark(toWindow.apply(view.extent(false)), view.firstLayer_, view.lastLayer_);
    else if (oldFirst != view.firstLayer_ || oldLast != layer_)
      places_.mark(toWindow.apply(view.extent(false)), std::min(oldFirst, view.firstLayer_),
                   std::max(oldLast, view.lastLayer_));
  }

  // The walk is over: the floating views after the last drawing stay over the last layer.
  void finish() { keepApart(); }

  size_t layers() const { return size_t(layer_) + 1; }
  std::vector<FoundVideo>& videos() { return found_; }
  std::vector<FoundFloating>& floating() { return floating_; }

 private:
  struct Candidate {
    View* view;
    gfx::AffineTransform toWindow;
    bool wasInPlace;
    uint16_t oldFirst, oldLast;
  };

  // Whether `view` draws anything itself: one with no background, border or shadow that draws
  // nothing now (View::drawsOwnContent) only holds others. A video view's picture goes under
  // everything.
  static bool drawsOwnContent(const View& view) {
    const auto bg = view.presentationBackgroundColor();
    return (bg && !bg->isClear()) || view.borderWidth() > 0 ||
           (view.shadowOpacity() > 0 && !view.shadowColor().isClear()) || view.drawsOwnContent();
  }

  void floatingView(View& view,
                    const gfx::AffineTransform& toWindow,
                    double alpha,
                    const gfx::Rect& clip,
                    bool seeable) {
    group_.push_back({&view, toWindow, view.drawnInPlace_, view.firstLayer_, view.lastLayer_});
    view.drawnInPlace_ = false;
    view.firstLayer_ = view.lastLayer_ = layer_;
    // Seen or not (a comment flying in from past the edge, a row fading in), it parts the
    // layers: they stay as they are while floating views come into sight and leave it.
    floatingSince_ = true;
    const gfx::Rect frame = toWindow.apply(view.drawnExtent());
    const gfx::Rect seen = frame.intersection(clip);
    if (!seeable || seen.isEmpty())
      return;
    floating_.push_back({{view.shared_from_this(), frame, seen, alpha, size_t(layer_) + 1}});
  }

  // Drawing comes in the walk: over the floating views found since the last drawing it starts a
  // layer of its own, or, with no layer left, those are drawn in place into the last one.
  void drawingComes() {
    if (!floatingSince_) {
      keepApart();
      return;
    }
    floatingSince_ = false;
    if (size_t(layer_) + 1 < ChangedPlaces::kMostLayers) {
      keepApart();
      ++layer_;
      return;
    }
    for (const auto& c : group_) {
      View& view = *c.view;
      view.drawnInPlace_ = true;
      stampInPlace(view);
      // Come into the layer, or into another one.
      if (!c.wasInPlace || c.oldFirst != layer_) {
        const gfx::Rect place = c.toWindow.apply(view.drawnExtent());
        places_.mark(place, layer_, layer_);
        if (c.wasInPlace)
          places_.mark(place, c.oldFirst, c.oldLast);
      }
      std::erase_if(floating_,
                    [&](const FoundFloating& f) { return f.placed.view.get() == &view; });
    }
    group_.clear();
  }

  // The floating views found since the last drawing are shown apart: one drawn in place before
  // leaves its layer.
  void keepApart() {
    for (const auto& c : group_) {
      if (c.wasInPlace)
        places_.mark(c.toWindow.apply(c.view->drawnExtent()), c.oldFirst, c.oldLast);
    }
    group_.clear();
  }

  void stampInPlace(View& view) {
    view.firstLayer_ = view.lastLayer_ = layer_;
    for (const auto& sub : view.subviews())
      stampInPlace(*sub);
  }

  // An opaque view hides the pictures and floating views wholly under it.
  void cover(View& view, const gfx::AffineTransform& toWindow, double alpha, const gfx::Rect& cut) {
    const auto bg = view.presentationBackgroundColor();
    const bool square = toWindow.b == 0 && toWindow.c == 0;
    if (!(square && alpha >= 0.999 && bg && bg->alpha() >= 0.999 && view.cornerRadius() <= 0 &&
          !view.mask()))
      return;
    for (auto& f : found_) {
      if (holds(cut, f.seen))
        f.covered = true;
    }
    for (auto& f : floating_) {
      if (holds(cut, f.placed.visible))
        f.covered = true;
    }
  }

  ChangedPlaces& places_;
  std::vector<FoundVideo> found_;
  std::vector<FoundFloating> floating_;
  uint16_t layer_ = 0;
  // Floating views were found since the last drawing: those (shown or not).
  bool floatingSince_ = false;
  std::vector<Candidate> group_;
};

void WindowComposition::videoViewArrived(Window& window, const std::shared_ptr<VideoView>& view) {
  BASE_DCHECK_MAIN_THREAD();
  // Where nothing places videos (a headless run), the ones gone go here.
  std::erase_if(videoViews_, [&](const std::weak_ptr<VideoView>& weak) {
    const auto known = weak.lock();
    return !known || known == view || known->window() != &window;
  });
  videoViews_.push_back(view);
}

std::vector<VideoPlacement> WindowComposition::place(Window& window,
                                                     ChangedPlaces& places,
                                                     std::vector<FloatingPlacement>* floating) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = window.presentationBounds();
  const gfx::Rect whole(0, 0, b.width(), b.height());
  const auto toWindow = gfx::AffineTransform::translation(-b.x(), -b.y());
  LayerWalk walk(places);
  // The window itself starts hidden until made visible; what it holds is drawn all the same.
  window.firstLayer_ = 0;
  for (const auto& sub : window.subviews())
    walk.walk(*sub, sub->presentationToSuperview().concat(toWindow), window.presentationAlpha(),
              whole);
  walk.finish();
  layers_ = walk.layers();
  window.lastLayer_ = uint16_t(layers_ - 1);
  auto& found = walk.videos();
  std::vector<VideoPlacement> out;
  for (auto& f : found) {
    f.view->setShown(!f.covered);
    if (!f.covered)
      out.push_back({f.view, f.frame, f.seen});
  }
  // The others are hidden, transparent, out of sight or gone from the window.
  std::erase_if(videoViews_, [&](const std::weak_ptr<VideoView>& weak) {
    const auto video = weak.lock();
    if (!video || video->window() != &window)
      return true;
    if (std::none_of(found.begin(), found.end(),
                     [&](const LayerWalk::FoundVideo& f) { return f.view == video; }))
      video->setShown(false);
    return false;
  });
  if (floating) {
    floating->clear();
    for (auto& f : walk.floating()) {
      if (!f.covered)
        floating->push_back(std::move(f.placed));
    }
  }
  return out;
}

}  // namespace ui
