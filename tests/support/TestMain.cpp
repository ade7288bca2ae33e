#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/RunLoop.h"
#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
  // Text is drawn with the faces the setup installs, standing in for each other in a fixed
  // order, whatever else the machine has; before anything asks fontconfig.
  setenv("FONTCONFIG_FILE", (testsupport::sourceDir() / "tests/support/fonts.conf").c_str(), 1);
  // Screens, notifications and main-queue callbacks run on the test thread.
  base::RunLoop::main().bindToCurrentThread();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
