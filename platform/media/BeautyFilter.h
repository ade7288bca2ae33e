#pragma once

#include <cstdint>
#include <vector>

#include "platform/media/VideoFrame.h"

namespace media {

// Skin smoothing that keeps edges: a self-guided filter on the luma plane. Flat areas (low local
// variance, like skin) are averaged; areas of high variance (eyes, hair, outlines) keep their
// detail. The level (0 to 1) widens the window and raises the variance below which a region
// counts as flat. The coefficients are worked out on a half-size picture (they are smooth) and
// brought back up bilinearly; every pass is a straight loop over rows that the compiler turns
// into vector code, and the box sums cost the same per pixel whatever the window (column sums
// plus prefix sums), so a 720 x 1280 picture takes about a millisecond of one core.
class BeautyFilter {
 public:
  void apply(VideoFrame& frame, double level);

 private:
  // Means of two planes over a (2r+1) x (2r+1) window clipped to the picture.
  template <typename Col, typename Prefix>
  void boxMeans(const Col* src1,
                const Col* src2,
                float* dst1,
                float* dst2,
                int w,
                int h,
                int r,
                std::vector<Col>& col1,
                std::vector<Col>& col2,
                std::vector<Prefix>& prefix1,
                std::vector<Prefix>& prefix2);

  std::vector<int32_t> small_;
  std::vector<int32_t> sq_;
  std::vector<float> meanI_, meanII_, a_, b_, meanA_, meanB_;
  std::vector<float> colF1_, colF2_;
  std::vector<int32_t> colI1_, colI2_;
  std::vector<int32_t> prefix32a_, prefix32b_;
  std::vector<int64_t> prefix64a_, prefix64b_;
  std::vector<float> prefixFa_, prefixFb_;
  std::vector<float> invCols_;
  std::vector<float> wideA_, wideB_;
};

}  // namespace media
