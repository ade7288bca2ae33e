#pragma once

#include <filesystem>
#include <string>

#include "platform/gfx/Image.h"

namespace gfx {

// Compares rendered images with reference images, for tests of anything that draws.
class ImageCompare {
 public:
  struct Options {
    // Largest difference per channel (0-255, straight alpha) that still counts as equal.
    int channelTolerance = 2;
    // Share (0...1) of pixels allowed to differ beyond the tolerance.
    double maxDifferingShare = 0.0;
    // Where to write a diff picture when the comparison fails (empty: nowhere). Differing
    // pixels are red over a faded copy of the expected image.
    std::filesystem::path diffPath;
  };
  struct Result {
    bool matches = false;
    long differingPixels = 0;
    double differingShare = 0;
    int maxChannelDifference = 0;
    // Why it failed ("sizes differ: 10x10 vs 12x10", "3.1% of pixels differ (max 0%)").
    std::string message;
    explicit operator bool() const { return matches; }
  };

  // Pixel sizes must be equal; scales are not compared.
  static Result compare(const Image& actual, const Image& expected, const Options& options);
  static Result compare(const Image& actual, const Image& expected) {
    return compare(actual, expected, Options{});
  }
  // Compares with a PNG file. When the environment has CASTNOVA_UPDATE_REFERENCES=1, or the
  // file does not exist and CASTNOVA_CREATE_REFERENCES=1, the file is (re)written from `actual`
  // and the result matches. On a failure the actual image is written to
  // <temp folder>/castnova-image-compare/<stem>.actual.png and, unless diffPath is set, the diff
  // to <stem>.diff.png beside it; the message names both.
  static Result compareWithFile(const Image& actual,
                                const std::filesystem::path& referencePng,
                                const Options& options);
};

}  // namespace gfx
