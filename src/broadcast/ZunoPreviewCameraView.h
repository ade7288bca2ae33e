#pragma once

#include <atomic>
#include <memory>

#include "broadcast/ZunoVideoFramePainter.h"
#include "platform/media/CaptureVideoPreviewLayer.h"
#include "platform/ui/View.h"

// The view that shows a preview capture session's picture, filling itself (aspect fill) in the
// orientation of its layer's connection (portrait at first).
class ZunoPreviewCameraView : public ui::View {
 public:
  static std::shared_ptr<ZunoPreviewCameraView> make(const gfx::Rect& frame);
  explicit ZunoPreviewCameraView(const gfx::Rect& frame);

  std::string className() const override { return "ZunoPreviewCameraView"; }
  void draw(gfx::Canvas& canvas) override;
  void setFrame(const gfx::Rect& frame) override;

  const std::shared_ptr<media::CaptureVideoPreviewLayer>& previewLayer() const { return layer_; }
  std::shared_ptr<media::CaptureSession> session() const { return layer_->session(); }
  void setSession(std::shared_ptr<media::CaptureSession> session);
  // Portrait (1) or landscape right (3) as the screen turns.
  void setCameraOrientation(media::CaptureVideoOrientation orientation);

 private:
  void setUp();

  std::shared_ptr<media::CaptureVideoPreviewLayer> layer_;
  ZunoVideoFramePainter painter_;
  std::shared_ptr<std::atomic<bool>> redrawQueued_ = std::make_shared<std::atomic<bool>>(false);
};
