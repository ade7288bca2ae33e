#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/gfx/MissingPicture.h"
#include "support/TestSupport.h"

namespace testsupport {

// Pictures that do not ship: for the object's life the resources folder is an empty one, and
// each named picture asked for is noted (instead of logged).
class ScopedMissingPictures {
 public:
  ScopedMissingPictures() : resources_("CASTNOVA_RESOURCES", dir_.str().c_str()) {
    previous_ = gfx::setMissingPictureHandler([this](const gfx::MissingPicture& picture) {
      std::lock_guard lock(mutex_);
      asked_.emplace_back(picture.name);
    });
  }
  ~ScopedMissingPictures() { gfx::setMissingPictureHandler(std::move(previous_)); }
  ScopedMissingPictures(const ScopedMissingPictures&) = delete;
  ScopedMissingPictures& operator=(const ScopedMissingPictures&) = delete;

  bool asked(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return std::find(asked_.begin(), asked_.end(), name) != asked_.end();
  }

 private:
  TempDir dir_;
  ScopedEnv resources_;
  gfx::MissingPictureHandler previous_;
  mutable std::mutex mutex_;
  std::vector<std::string> asked_;
};

}  // namespace testsupport
