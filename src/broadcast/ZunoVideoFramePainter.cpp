/*
 * Converts a frame to RGBA on each paint and draws it centred and clipped in the bounds; planesOf
 * exposes the YUV planes unconverted.
 */
#include "broadcast/ZunoVideoFramePainter.h"

#include <algorithm>

#include "platform/gfx/Image.h"

void ZunoVideoFramePainter::paint(gfx::Canvas& canvas,
                                  const media::VideoFrame& frame,
                                  const gfx::Rect& b,
                                  bool aspectFill) {
  if (frame.empty() || b.isEmpty())
    return;
  const int w = frame.width(), h = frame.height();
  auto image = gfx::Image::fromRGBA(w, h, converter_.toRGBA(frame));
  if (!image)
    return;
  // Fill takes the larger scale and crops, fit the smaller: a 400x200 frame in 100x100 bounds
  // fills at 0.5 as 200x100 at x -50, or fits at 0.25 as 100x50 at y 25.
  const double sx = b.width() / w, sy = b.height() / h;
  const double s = aspectFill ? std::max(sx, sy) : std::min(sx, sy);
  const double dw = w * s, dh = h * s;
  canvas.save();
  canvas.clipToRect(b);
  canvas.drawImage(*image,
                   gfx::Rect(b.x() + (b.width() - dw) / 2, b.y() + (b.height() - dh) / 2, dw, dh));
  canvas.restore();
}

ui::VideoPlanes ZunoVideoFramePainter::planesOf(const media::VideoFrame& frame) {
  return {frame.width(), frame.height(),  frame.y(),       frame.u(),
          frame.v(),     frame.strideY(), frame.strideUV()};
}
