/*
 * Runs a crop screen. A full-size CropView draws the picture at imageFrame_ with the area outside
 * the mask dimmed, and forwards drags, wheel turns and keys to moveBy and zoomBy. Each layout
 * takes the mask, mask path and movement rectangles from the data source, or the view's bounds
 * without one. It places the picture once, when the bounds are first non-empty, then
 * re-constrains. Every move and zoom ends in constrain, which clamps the zoom and the origin.
 * choose turns the mask into picture pixels with cropRect and hands that area, redrawn at scale 1,
 * to the delegate.
 */
#include "platform/ui/ImageCropViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Touch.h"

namespace ui {

// The picture under the mask: draws it, dims what lies outside the mask, outlines the mask and
// turns drags, wheel turns and zoom keys into moves and zooms of its controller.
class ImageCropViewController::CropView : public View {
 public:
  explicit CropView(ImageCropViewController& owner) : owner_(owner) {}
  std::string className() const override { return "ImageCropView"; }

  void draw(gfx::Canvas& canvas) override {
    if (owner_.image_)
      owner_.image_->drawInRect(canvas, owner_.imageFrame_);
    if (owner_.maskPath_.isEmpty())
      return;
    // An even-odd fill of the bounds plus the mask path darkens only what lies outside the mask.
    // With an empty path nothing is dimmed or outlined.
    gfx::Path dim = gfx::Path::rect(bounds());
    dim.addPath(owner_.maskPath_);
    canvas.setFillColor(gfx::Color(0, 0, 0, 0.6));
    canvas.fill(dim, gfx::FillRule::EvenOdd);
    canvas.setStrokeColor(owner_.options_.maskOutlineColor);
    canvas.setLineWidth(1);
    canvas.stroke(owner_.maskPath_);
  }

  // Only the first touch counts; loadView turns multiple touch off.
  void touchesBegan(const Touches& touches, const Event&) override {
    if (!touches.empty())
      last_ = touches.front()->locationInView(this);
  }
  void touchesMoved(const Touches& touches, const Event&) override {
    if (touches.empty())
      return;
    gfx::Point now = touches.front()->locationInView(this);
    // Each event moves by its own step since the last one. last_ follows the finger rather than
    // the clamped picture, so dragging past a limit stores no slack to work off on the way back.
    owner_.moveBy({now.x - last_.x, now.y - last_.y});
    last_ = now;
  }
  bool scrollWheel(gfx::Point point, double delta) override {
    // 1.1 raised to delta: a delta of 2 zooms by 1.21, and -1 by about 0.909. The wheel is always
    // consumed.
    owner_.zoomBy(std::pow(1.1, delta), point);
    return true;
  }
  // insertText arrives only at the first responder; viewDidAppear makes this view one.
  bool canBecomeFirstResponder() const override { return true; }
  void insertText(const std::string& text) override {
    // Every '+' or '=' zooms in by 1.25 about the mask's centre, so "++" gives 1.5625. '-' zooms
    // out by the inverse, and other characters are ignored.
    for (char c : text) {
      if (c == '+' || c == '=')
        owner_.zoomBy(kKeyZoomStep);
      else if (c == '-')
        owner_.zoomBy(1 / kKeyZoomStep);
    }
  }

 private:
  ImageCropViewController& owner_;
  gfx::Point last_;
};

ImageCropViewController::ImageCropViewController(gfx::ImagePtr image, ImageCropOptions options)
    : image_(std::move(image)), options_(std::move(options)) {}

void ImageCropViewController::loadView() {
  auto root = View::make();
  root->setBackgroundColor(gfx::Color::blackColor());
  cropView_ = std::make_shared<CropView>(*this);
  cropView_->setClipsToBounds(true);
  cropView_->setMultipleTouchEnabled(false);
  root->addSubview(cropView_);
  auto makeButton = [this](const std::string& title, bool choose) {
    auto button = std::make_shared<Button>();
    button->setTitle(title);
    button->setTitleColor(gfx::Color::whiteColor());
    button->titleLabel()->setFont(gfx::Font::systemFont(17));
    // The buttons hold the controller weakly, so a tap after it is gone does nothing.
    // shared_from_this needs the controller to be owned by a shared_ptr when it loads.
    std::weak_ptr<ImageCropViewController> weak =
        std::static_pointer_cast<ImageCropViewController>(shared_from_this());
    button->addAction(
        [weak, choose](Control&, uint32_t) {
          if (auto self = weak.lock())
            choose ? self->choose() : self->cancel();
        },
        ControlEventTouchUpInside);
    return button;
  };
  cancelButton_ = makeButton(options_.cancelTitle, false);
  chooseButton_ = makeButton(options_.chooseTitle, true);
  root->addSubview(cancelButton_);
  root->addSubview(chooseButton_);
  setView(root);
}

void ImageCropViewController::viewDidLayoutSubviews() {
  auto b = view()->bounds();
  // The crop view fills the whole root, the bar included. The buttons are 90 wide in the bottom
  // corners.
  cropView_->setFrame(b);
  cancelButton_->setFrame({0, b.height() - kBarHeight, 90, kBarHeight});
  chooseButton_->setFrame({b.width() - 90, b.height() - kBarHeight, 90, kBarHeight});
  // The rectangles are asked at every layout, so a data source can follow size changes.
  if (auto source = dataSource_.lock()) {
    mask_ = source->maskRect(*this);
    maskPath_ = source->maskPath(*this);
    movement_ = source->movementRect(*this);
  } else {
    mask_ = b;
    maskPath_ = gfx::Path::rect(b);
    movement_ = b;
  }
  // The picture is placed only once, so later layouts keep the user's position and constrain
  // merely fits it to the new rectangles. Empty bounds wait for a real size.
  if (!placed_ && !b.isEmpty()) {
    placeInitially();
    placed_ = true;
  }
  constrain();
  cropView_->setNeedsDisplay();
}

void ImageCropViewController::viewDidAppear(bool animated) {
  (void)animated;
  cropView_->becomeFirstResponder();
}

double ImageCropViewController::minimumZoomScale() const {
  if (!image_)
    return 1;
  auto size = image_->size();
  if (size.width <= 0 || size.height <= 0)
    return 1;
  const gfx::Rect& area =
      options_.emptySpace == ImageCropOptions::EmptySpace::NotAllowed ? movement_ : mask_;
  // The smallest zoom that covers the area both ways. An area of 300x200 over a 600x800 picture
  // gives max(0.5, 0.25) = 0.5, a 300x400 picture. A missing or zero-sized picture gives 1.
  return std::max(area.width() / size.width, area.height() / size.height);
}

double ImageCropViewController::zoomScale() const {
  if (!image_ || image_->size().width <= 0)
    return 1;
  // Width alone is enough, since every frame keeps the picture's aspect ratio.
  return imageFrame_.width() / image_->size().width;
}

void ImageCropViewController::placeInitially() {
  if (!image_)
    return;
  double z = minimumZoomScale();
  auto size = image_->size();
  gfx::Size shown{size.width * z, size.height * z};
  // Centred on the mask, not on the view.
  imageFrame_ = {mask_.midX() - shown.width / 2, mask_.midY() - shown.height / 2, shown.width,
                 shown.height};
}

// Keeps the zoom within its bounds and, when empty space is not allowed, the movement area
// covered; otherwise at least part of the picture stays inside the mask.
void ImageCropViewController::constrain() {
  if (!image_)
    return;
  double minZ = minimumZoomScale();
  // A maximumZoom below 1 counts as 1. With minZ 0.5 and maximumZoom 5, the zoom stays within 0.5
  // to 2.5.
  double z = std::clamp(zoomScale(), minZ, minZ * std::max(1.0, options_.maximumZoom));
  // Rescales about the frame's centre only when clamping changed the zoom, for instance after the
  // mask grew.
  if (std::abs(z - zoomScale()) > 1e-12) {
    gfx::Point c = imageFrame_.center();
    auto size = image_->size();
    imageFrame_ = {c.x - size.width * z / 2, c.y - size.height * z / 2, size.width * z,
                   size.height * z};
  }
  double x = imageFrame_.x(), y = imageFrame_.y();
  if (options_.emptySpace == ImageCropOptions::EmptySpace::NotAllowed) {
    // The left edge may go no further right than the movement area's left, and the right edge no
    // further left than its right. Example: movement 0..300 with frame width 400 gives x in [-100,
    // 0]. The minimum zoom keeps the frame at least as wide.
    x = std::clamp(x, movement_.maxX() - imageFrame_.width(), movement_.minX());
    y = std::clamp(y, movement_.maxY() - imageFrame_.height(), movement_.minY());
  } else {
    // At least one point of picture stays over the mask on each axis.
    x = std::clamp(x, mask_.minX() - imageFrame_.width() + 1, mask_.maxX() - 1);
    y = std::clamp(y, mask_.minY() - imageFrame_.height() + 1, mask_.maxY() - 1);
  }
  imageFrame_.origin = {x, y};
}

void ImageCropViewController::moveBy(gfx::Point delta) {
  BASE_DCHECK_MAIN_THREAD();
  imageFrame_.origin = {imageFrame_.x() + delta.x, imageFrame_.y() + delta.y};
  constrain();
  if (cropView_)
    cropView_->setNeedsDisplay();
}

void ImageCropViewController::zoomBy(double factor, gfx::Point anchor) {
  BASE_DCHECK_MAIN_THREAD();
  // Zero, negative, NaN and infinite factors are ignored.
  if (!image_ || !(factor > 0) || !std::isfinite(factor))
    return;
  double minZ = minimumZoomScale();
  double z = std::clamp(zoomScale() * factor, minZ, minZ * std::max(1.0, options_.maximumZoom));
  // applied is the factor left after clamping. Keeping anchor minus origin scaled by it holds the
  // picture point under the anchor still: anchor 100, x 0 and applied 2 give x = -100.
  double applied = z / zoomScale();
  imageFrame_ = {anchor.x - (anchor.x - imageFrame_.x()) * applied,
                 anchor.y - (anchor.y - imageFrame_.y()) * applied, imageFrame_.width() * applied,
                 imageFrame_.height() * applied};
  constrain();
  if (cropView_)
    cropView_->setNeedsDisplay();
}

gfx::Rect ImageCropViewController::cropRect() const {
  if (!image_ || imageFrame_.isEmpty())
    return {};
  // View points to picture pixels.
  double perPixel = imageFrame_.width() / image_->pixelWidth();
  // perPixel uses pixel width, so results are pixels whatever the image's scale. Example: a
  // 600-point frame over 1200 pixels gives 0.5, and mask minX 150 with frame x 0 gives x0 = 300.
  double x0 = std::round((mask_.minX() - imageFrame_.x()) / perPixel);
  double y0 = std::round((mask_.minY() - imageFrame_.y()) / perPixel);
  double x1 = std::round((mask_.maxX() - imageFrame_.x()) / perPixel);
  double y1 = std::round((mask_.maxY() - imageFrame_.y()) / perPixel);
  // Clamped to the picture, so with empty space allowed only the overlapping part is cropped.
  x0 = std::clamp(x0, 0.0, double(image_->pixelWidth()));
  x1 = std::clamp(x1, 0.0, double(image_->pixelWidth()));
  y0 = std::clamp(y0, 0.0, double(image_->pixelHeight()));
  y1 = std::clamp(y1, 0.0, double(image_->pixelHeight()));
  return {x0, y0, x1 - x0, y1 - y0};
}

gfx::ImagePtr ImageCropViewController::croppedImage() const {
  gfx::Rect r = cropRect();
  if (r.isEmpty())
    return nullptr;
  auto image = image_;
  // The whole picture is drawn at pixel size, shifted by the crop origin, into a canvas of the
  // crop's size. Only the crop lands inside it.
  return gfx::ImageContext::draw(r.size, 1, [&](gfx::Canvas& canvas) {
    image->drawInRect(canvas,
                      {-r.x(), -r.y(), double(image->pixelWidth()), double(image->pixelHeight())});
  });
}

void ImageCropViewController::choose() {
  BASE_DCHECK_MAIN_THREAD();
  // Without a delegate, choose does nothing and no crop is computed.
  auto delegate = delegate_.lock();
  if (!delegate)
    return;
  // Keeps the controller alive while the delegate may dismiss it.
  auto keep = shared_from_this();
  delegate->didCropImage(*this, croppedImage(), cropRect());
}

void ImageCropViewController::cancel() {
  BASE_DCHECK_MAIN_THREAD();
  // Same hold as in choose, for a delegate that dismisses.
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock())
    delegate->didCancel(*this);
}

}  // namespace ui
