#pragma once

#include <memory>

#include "broadcast/ZunoVideoFramePainter.h"
#include "platform/media/CaptureVideoPreviewLayer.h"
#include "platform/ui/VideoView.h"

// The view that shows a preview capture session's picture, filling itself (aspect fill) in the
// orientation of its layer's connection (portrait at first).
class ZunoPreviewCameraView : public ui::VideoView {
 public:
  static std::shared_ptr<ZunoPreviewCameraView> make(const gfx::Rect& frame);
  explicit ZunoPreviewCameraView(const gfx::Rect& frame);

  std::string className() const override { return "ZunoPreviewCameraView"; }
  void setFrame(const gfx::Rect& frame) override;

  // ui::VideoView
  std::shared_ptr<const ui::VideoPlanes> picture() const override;
  bool fillsBounds() const override;

  const std::shared_ptr<media::CaptureVideoPreviewLayer>& previewLayer() const { return layer_; }
  std::shared_ptr<media::CaptureSession> session() const { return layer_->session(); }
  void setSession(std::shared_ptr<media::CaptureSession> session);
  // Portrait (1) or landscape right (3) as the screen turns.
  void setCameraOrientation(media::CaptureVideoOrientation orientation);

 protected:
  void drawPicture(gfx::Canvas& canvas) override;

 private:
  void setUp();

  std::shared_ptr<media::CaptureVideoPreviewLayer> layer_;
  ZunoVideoFramePainter painter_;
};
