#pragma once

#include <vector>

#include "platform/media/VideoFrame.h"

namespace media {

// Skin smoothing that keeps edges: a self-guided filter on the luma plane. Flat areas (low local
// variance, like skin) are averaged; areas of high variance (eyes, hair, outlines) keep their
// detail. The level (0 to 1) widens the window and raises the variance below which a region
// counts as flat. Cost is constant per pixel whatever the level (running box sums), and the
// coefficients are computed at half size.
class BeautyFilter {
 public:
  void apply(VideoFrame& frame, double level);

 private:
  template <typename In, typename Acc, typename Out>
  void boxMean(const In* src, Out* dst, int w, int h, int r, std::vector<Acc>& col);

  std::vector<int> colI_;
  std::vector<int> colII_;
  std::vector<float> colF_;
  std::vector<float> meanI_, meanII_, a_, b_, meanA_, meanB_;
  std::vector<int> sq_;
  std::vector<uint8_t> small_;
  std::vector<float> invCols_;
  std::vector<int> x0_;
  std::vector<float> wx_;
  std::vector<float> wideA_, wideB_;
};

}  // namespace media
