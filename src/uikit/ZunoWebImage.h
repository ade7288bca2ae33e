#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

// A small image downloader for image views: a memory cache of decoded pictures, downloads on a
// global queue, the picture set on the main queue when the view still wants that URL.
class ZunoWebImage {
 public:
  enum Options : uint32_t {
    None = 0,
    // Try again a URL that failed before (otherwise a failed URL is not asked for again).
    RetryFailed = 1,
    // Download on the low-priority global queue.
    LowPriority = 2,
  };

  // Shows `placeholder` (when given) and loads `url` into `view`. `completion` (optional) runs
  // on the main queue with the picture or null.
  static void setImage(const std::shared_ptr<ui::ImageView>& view,
                       const std::string& url,
                       gfx::ImagePtr placeholder,
                       uint32_t options,
                       std::function<void(gfx::ImagePtr)> completion = nullptr);
  static gfx::ImagePtr cachedImage(const std::string& url);
  static void clearMemory();
};
