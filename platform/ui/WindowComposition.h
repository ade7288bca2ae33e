#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace ui {

class ChangedPlaces;
class VideoView;
class View;
class Window;

// A video view that can be seen, and its frame in window points.
struct VideoPlacement {
  std::shared_ptr<VideoView> view;
  gfx::Rect frame;
  // The part of the frame its superviews let through.
  gfx::Rect visible;
};

// A floating view shown as a picture of its own (View::setFloatsOverVideo): the window points
// its drawing covers, the part of them its superviews let through, the alpha it is shown with,
// and how many of the window's layers lie under it.
struct FloatingPlacement {
  std::shared_ptr<View> view;
  gfx::Rect frame;
  gfx::Rect visible;
  double alpha = 1;
  size_t layersUnder = 1;
};

// Where a composed window shows what, found by walking its tree in drawing order as a picture
// taken draws it: the video pictures go under everything; the plain views are drawn into layers,
// and the floating views shown apart go between them where the tree puts them. Walking the tree
// yields runs: the plain views under the first floating view, the floating views, the plain
// views over them, and so on; each run of plain views that draws something is a layer of its
// own. At most ChangedPlaces::kMostLayers layers are made (each is of the window's size): a
// floating view that a further layer would lie over is drawn in place, into the last layer.
//
// Each view walked learns the layers its drawing lies in (View::firstLayer_, lastLayer_): a
// change marks only those, and a view whose layers changed since the last walk marks its place
// in the old and the new ones. Main thread only.
class WindowComposition {
 public:
  // Walks `window`'s tree: the video views that can be seen, bottom to top (in the window, not
  // hidden, not fully transparent, in its bounds and under no opaque view: one of full alpha
  // with an opaque square background, untransformed or only moved and scaled, that holds the
  // picture's whole frame); each video view of the window learns whether it is shown. With
  // `floating`, also the floating views shown apart that can be seen, bottom to top, by the same
  // rules; what lies inside them is not looked into. Changes of layers are marked in `places`.
  std::vector<VideoPlacement> place(Window& window,
                                    ChangedPlaces& places,
                                    std::vector<FloatingPlacement>* floating);
  // Layers found by the last walk (at least one).
  size_t layerCount() const { return layers_; }
  // A video view came into the window: the walk tells it when it cannot be seen without
  // looking into the hidden views that hold it.
  void videoViewArrived(Window& window, const std::shared_ptr<VideoView>& view);

 private:
  size_t layers_ = 1;
  // The video views that came into the window (some since gone elsewhere).
  std::vector<std::weak_ptr<VideoView>> videoViews_;
};

}  // namespace ui
