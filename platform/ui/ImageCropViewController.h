#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

namespace ui {

class ImageCropViewController;

// Where the crop mask lies, in the cropper's view coordinates. Asked at every layout, so a
// mask may follow the view's size.
class ImageCropDataSource {
 public:
  virtual ~ImageCropDataSource() = default;
  virtual gfx::Rect maskRect(ImageCropViewController& cropper) = 0;
  // The outline drawn around the mask and the hole left in the dimming; the rectangle itself
  // unless a source says otherwise.
  virtual gfx::Path maskPath(ImageCropViewController& cropper) {
    return gfx::Path::rect(maskRect(cropper));
  }
  // The area the picture must keep covered while it is moved and zoomed (when empty space is
  // not allowed); the mask's rectangle unless a source says otherwise.
  virtual gfx::Rect movementRect(ImageCropViewController& cropper) { return maskRect(cropper); }
};

// Hears the outcome. The cropper neither dismisses nor pops itself: its delegate does.
class ImageCropDelegate {
 public:
  virtual ~ImageCropDelegate() = default;
  // `cropped` is the mask's area cut from the picture at the picture's own pixels (scale 1);
  // `cropRect` is that area in picture pixels.
  virtual void didCropImage(ImageCropViewController& cropper,
                            const gfx::ImagePtr& cropped,
                            const gfx::Rect& cropRect) = 0;
  virtual void didCancel(ImageCropViewController& cropper) = 0;
};

struct ImageCropOptions {
  enum class EmptySpace { NotAllowed, Allowed };
  gfx::Color maskOutlineColor = gfx::Color::whiteColor();
  // NotAllowed: the picture always covers the movement rectangle (it cannot be zoomed out or
  // dragged past it). Allowed: it may be moved anywhere that leaves part of it in the mask.
  EmptySpace emptySpace = EmptySpace::NotAllowed;
  // How far the picture may be zoomed in, as a multiple of the smallest zoom.
  double maximumZoom = 5;
  std::string cancelTitle = "取消";
  std::string chooseTitle = "选取";
};

// Lets the user place a picture under a mask and cut out what the mask covers. The picture
// starts at the smallest zoom that fills the mask, centred on it. A drag moves it; the mouse
// wheel (Window::sendWheel) or the keys "+"/"=" and "-" zoom about the pointer or the mask's
// centre. The bottom bar's buttons cancel or choose. Main thread only.
class ImageCropViewController : public ViewController {
 public:
  static constexpr double kBarHeight = 64;
  static constexpr double kKeyZoomStep = 1.25;

  explicit ImageCropViewController(gfx::ImagePtr image, ImageCropOptions options = {});
  std::string className() const override { return "ImageCropViewController"; }

  void setDataSource(std::weak_ptr<ImageCropDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
  }
  void setDelegate(std::weak_ptr<ImageCropDelegate> delegate) { delegate_ = std::move(delegate); }
  const gfx::ImagePtr& image() const { return image_; }
  const ImageCropOptions& options() const { return options_; }

  // The picture's frame in the view, and the mask and movement rectangles as last asked.
  gfx::Rect imageFrame() const { return imageFrame_; }
  gfx::Rect maskRect() const { return mask_; }
  gfx::Rect movementRect() const { return movement_; }
  // View points per picture point.
  double zoomScale() const;
  double minimumZoomScale() const;

  void moveBy(gfx::Point delta);
  // Zooms by `factor` keeping the picture's point under `anchor` (view coordinates) in place.
  void zoomBy(double factor, gfx::Point anchor);
  void zoomBy(double factor) { zoomBy(factor, mask_.center()); }

  // The mask's area in picture pixels, clipped to the picture.
  gfx::Rect cropRect() const;
  gfx::ImagePtr croppedImage() const;
  // What the bar's buttons do.
  void choose();
  void cancel();

  std::shared_ptr<Button> cancelButton() const { return cancelButton_; }
  std::shared_ptr<Button> chooseButton() const { return chooseButton_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }

 private:
  class CropView;
  void placeInitially();
  void constrain();

  gfx::ImagePtr image_;
  ImageCropOptions options_;
  std::weak_ptr<ImageCropDataSource> dataSource_;
  std::weak_ptr<ImageCropDelegate> delegate_;
  std::shared_ptr<CropView> cropView_;
  std::shared_ptr<Button> cancelButton_;
  std::shared_ptr<Button> chooseButton_;
  gfx::Rect imageFrame_;
  gfx::Rect mask_;
  gfx::Rect movement_;
  gfx::Path maskPath_;
  bool placed_ = false;
};

}  // namespace ui
