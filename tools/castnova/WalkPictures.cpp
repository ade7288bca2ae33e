#include "WalkPictures.h"

#include <malloc.h>

#include <fstream>
#include <utility>

WalkPictures::WalkPictures(Written written) : written_(std::move(written)) {}

WalkPictures::~WalkPictures() {
  flush();
}

void WalkPictures::makeRoom() {
  if (inFlight_.load() > 0)
    flush();
}

void WalkPictures::write(gfx::ImagePtr image, std::filesystem::path path) {
  ++inFlight_;
  queue_->async([this, image = std::move(image), path = std::move(path)]() mutable {
    const bool ok = image ? image->writePNG(path) : std::ofstream(path, std::ios::binary).good();
    // Released before the next picture may be drawn, not whenever the queue drops this task.
    image.reset();
    // A screen's pixels freed here stay in the allocator's heap, resident, once the allocator
    // has raised its threshold for giving large blocks back; the walk's pictures come in bursts
    // and then not at all, so what they used goes back to the system now.
    malloc_trim(0);
    if (written_)
      written_(path, ok);
    // Only once it is told: makeRoom() that finds nothing in flight goes on without waiting, and
    // its caller counts on the picture before having been told by then.
    --inFlight_;
  });
}

void WalkPictures::flush() {
  queue_->sync([] {});
}
