#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"

int main(int argc, char** argv) {
  // Screens, notifications and main-queue callbacks run on the test thread.
  base::RunLoop::main().bindToCurrentThread();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
