#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/base/DispatchQueue.h"
#include "platform/gfx/Image.h"

// Writes the walk's pictures of the screens as PNG files on a serial queue of its own, in the
// order they are handed over. The main thread only draws a picture and hands it over: encoding
// a whole screen takes a loaded machine seconds, which the app's stall watch would report as
// the app's own stall. A screen's pixels are held until its file is written, so a caller that
// pictures screens in quick succession asks for room before drawing the next.
//
// `written` is told of each picture on the writer's queue, with whether its file was written
// whole (a full disk, a folder that is gone: false).
class WalkPictures {
 public:
  using Written = std::function<void(const std::filesystem::path& path, bool ok)>;

  explicit WalkPictures(Written written);
  // Waits for the pictures handed over.
  ~WalkPictures();
  WalkPictures(const WalkPictures&) = delete;
  WalkPictures& operator=(const WalkPictures&) = delete;

  // Waits until every picture handed over is written and told: one screen's pixels at most wait.
  void makeRoom();
  // Hands `image` over to be written to `path` (an empty file for a null image) and returns.
  void write(gfx::ImagePtr image, std::filesystem::path path);
  // Waits until every picture handed over is written.
  void flush();

 private:
  Written written_;
  std::shared_ptr<base::DispatchQueue> queue_ =
      base::DispatchQueue::makeSerial("castnova.pictures");
  std::atomic<int> inFlight_{0};
};
