#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

// A small image downloader for image views: a memory cache of decoded pictures, downloads on a
// global queue, the picture set on the main queue when the view still wants that URL.
// Pictures fetched ahead with downloadImage() are also kept on disk under the caches folder, so
// cachedImageForUrlStr() finds them in a later run without a request. Called on the main thread.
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

  // Fetches `url` into the memory cache and the disk cache, for no view. `completion`
  // (optional) runs on the main queue with the picture or null.
  static void downloadImage(const std::string& url,
                            uint32_t options,
                            std::function<void(gfx::ImagePtr)> completion = nullptr);
  // The picture the caches hold for the URL text: the memory cache first, else the disk file
  // (read without putting it in memory), else null. Never starts a download.
  static gfx::ImagePtr cachedImageForUrlStr(const std::string& url);
  // The key a URL is cached under, and the disk file of a key.
  static std::string cacheKeyForURL(const std::string& url);
  static std::filesystem::path defaultCachePathForKey(const std::string& key);

 private:
  // Downloads and decodes on a global queue; on the main queue records the outcome in the
  // caches (the disk one when asked) and calls `done`.
  static void fetch(const std::string& url,
                    uint32_t options,
                    bool keepOnDisk,
                    std::function<void(gfx::ImagePtr)> done);
};
