/*
 * Checks a rendered Image against an expected one pixel by pixel and, for file references, manages
 * the reference, diff and actual PNGs around that check. compare walks both images' straight-alpha
 * RGBA bytes together, counting pixels whose largest channel difference exceeds the tolerance and
 * building a diff picture in the same pass; the diff is written only when the result fails and a
 * diff path is set. compareWithFile either rewrites the reference from the actual image, as the
 * environment variables say, or loads it, picks a default diff path in a temp folder, hands over
 * to compare and on any failure also saves the actual image there.
 */
#include "platform/gfx/ImageCompare.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gfx {
namespace {

// True only when the variable is set to exactly `value`; values such as "true" or "1 " do not
// count.
bool envIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

// Three significant digits as a percentage: 0.031 gives "3.1%", 0.0001234 gives "0.0123%".
std::string percent(double share) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g%%", share * 100);
  return buf;
}

}  // namespace

ImageCompare::Result ImageCompare::compare(const Image& actual,
                                           const Image& expected,
                                           const Options& options) {
  Result result;
  const int w = actual.pixelWidth(), h = actual.pixelHeight();
  // Images of different pixel size fail at once, with matches false, every count zero and no diff
  // made.
  if (w != expected.pixelWidth() || h != expected.pixelHeight()) {
    result.message = "sizes differ: " + std::to_string(w) + "x" + std::to_string(h) + " vs " +
                     std::to_string(expected.pixelWidth()) + "x" +
                     std::to_string(expected.pixelHeight()) + " pixels";
    return result;
  }
  // Both vectors have the same length here because the sizes matched; i steps one RGBA pixel at a
  // time.
  const std::vector<uint8_t> a = actual.rgbaPixels(), e = expected.rgbaPixels();
  std::vector<uint8_t> diff(a.size());
  for (size_t i = 0; i < a.size(); i += 4) {
    // A pixel's difference is its largest channel difference, alpha included: (10,20,30,255)
    // against (12,20,25,255) gives 5.
    int worst = 0;
    for (int c = 0; c < 4; ++c)
      worst = std::max(worst, std::abs(int(a[i + c]) - int(e[i + c])));
    result.maxChannelDifference = std::max(result.maxChannelDifference, worst);
    if (worst > options.channelTolerance) {
      ++result.differingPixels;
      // Differing pixels are opaque red in the diff.
      diff[i] = 255;
      diff[i + 1] = 0;
      diff[i + 2] = 0;
      diff[i + 3] = 255;
    } else {
      // A faded grey copy of the expected image shows where the differences sit.
      const int grey = (e[i] * 30 + e[i + 1] * 59 + e[i + 2] * 11) / 100;
      // Luma-weighted grey faded to a quarter of its darkness and by alpha: opaque black gives 255
      // - 255/4 = 192, while opaque white and fully transparent pixels give 255.
      const auto v = static_cast<uint8_t>(255 - (255 - grey) * e[i + 3] / 255 / 4);
      diff[i] = diff[i + 1] = diff[i + 2] = v;
      diff[i + 3] = 255;
    }
  }
  // With zero pixels the share is 0, so two empty images match under any non-negative allowance.
  const double total = static_cast<double>(w) * h;
  result.differingShare = total > 0 ? result.differingPixels / total : 0;
  // The share limit is inclusive: with maxDifferingShare 0 one pixel beyond tolerance fails, and
  // with 0.01 over 10000 pixels up to 100 may differ.
  result.matches = result.differingShare <= options.maxDifferingShare;
  if (!result.matches) {
    result.message = std::to_string(result.differingPixels) + " pixels (" +
                     percent(result.differingShare) + ") differ by more than " +
                     std::to_string(options.channelTolerance) + " (allowed " +
                     percent(options.maxDifferingShare) + ", largest difference " +
                     std::to_string(result.maxChannelDifference) + ")";
    if (!options.diffPath.empty()) {
      // The message names the diff only when the PNG was actually written.
      if (ImagePtr d = Image::fromRGBA(w, h, diff); d && d->writePNG(options.diffPath))
        result.message += "; diff written to " + options.diffPath.string();
    }
  }
  return result;
}

ImageCompare::Result ImageCompare::compareWithFile(const Image& actual,
                                                   const std::filesystem::path& referencePng,
                                                   const Options& options) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(referencePng, ec);
  // The update variable wins even over an existing file; writing a reference counts as a match
  // only if the PNG write succeeded.
  if (envIs("CASTNOVA_UPDATE_REFERENCES", "1") ||
      (!exists && envIs("CASTNOVA_CREATE_REFERENCES", "1"))) {
    // Errors go into ec, so a folder that cannot be made shows up as the write failing.
    std::filesystem::create_directories(referencePng.parent_path(), ec);
    Result r;
    r.matches = actual.writePNG(referencePng);
    r.message = r.matches ? "reference written: " + referencePng.string()
                          : "cannot write reference " + referencePng.string();
    return r;
  }
  const std::filesystem::path outDir =
      std::filesystem::temp_directory_path(ec) / "castnova-image-compare";
  // Failure outputs are named after the reference's stem: golden/button.png leads to
  // button.diff.png and button.actual.png.
  const std::string stem = referencePng.stem().string();
  std::string why;
  ImagePtr expected = Image::fromFile(referencePng, &why);
  Result result;
  if (!expected) {
    result.message = "no reference image: " + why;
  } else {
    Options o = options;
    // A caller's diffPath is kept; only an empty one is pointed at the temp folder, which is
    // created just then.
    if (o.diffPath.empty()) {
      std::filesystem::create_directories(outDir, ec);
      o.diffPath = outDir / (stem + ".diff.png");
    }
    result = compare(actual, *expected, o);
    // A match returns without saving the actual image; an unreadable reference or a mismatch falls
    // through to save it.
    if (result.matches)
      return result;
  }
  std::filesystem::create_directories(outDir, ec);
  const std::filesystem::path actualPath = outDir / (stem + ".actual.png");
  if (actual.writePNG(actualPath))
    result.message += "; actual image written to " + actualPath.string();
  return result;
}

}  // namespace gfx
