#pragma once

// A window's picture against a kept reference image (written when missing with
// CASTNOVA_UPDATE_REFERENCES=1).

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

inline ::testing::AssertionResult matchesReference(ui::Window& window,
                                                   const std::string& relativePath) {
  auto image = window.snapshotImage();
  if (!image)
    return ::testing::AssertionFailure() << "no snapshot";
  gfx::ImageCompare::Options options;
  options.channelTolerance = 8;
  options.maxDifferingShare = 0.01;
  auto result = gfx::ImageCompare::compareWithFile(*image, sourceDir() / relativePath, options);
  if (result)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << result.message;
}

// Waits until the window's picture matches the reference, up to 10 s: what the screen shows may
// still be arriving (a site's reply, a picture download, an animation on the real clock). A
// wrong screen never matches; a slow machine only takes longer. A missing reference (to be
// written) is taken after a second's settling instead. `beforeEachPicture` puts away what the
// picture leaves out.
inline ::testing::AssertionResult settlesToReference(
    ui::Window& window,
    const std::string& relativePath,
    const std::function<void()>& beforeEachPicture = {}) {
  auto& loop = base::RunLoop::main();
  auto compare = [&] {
    if (beforeEachPicture)
      beforeEachPicture();
    return matchesReference(window, relativePath);
  };
  if (!std::filesystem::exists(sourceDir() / relativePath)) {
    loop.runUntil([] { return false; }, 1.0);
    return compare();
  }
  ::testing::AssertionResult last = ::testing::AssertionFailure() << "never compared";
  loop.runUntil(
      [&] {
        last = compare();
        if (!last)
          loop.runUntil([] { return false; }, 0.05);  // a picture every 50 ms is enough
        return static_cast<bool>(last);
      },
      10);
  return last;
}

}  // namespace testsupport
