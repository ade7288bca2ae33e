#pragma once

#include "platform/host/Host.h"

// The program's entry: the platform's application loop run with RemoteApplication as the
// application's class and ZunoAppDelegate as its delegate's, both made here. The castnova
// program calls it once its options are read, and so do the tests that run the whole app.
//
//   host::Options options;
//   options.headless = true;
//   return ZunoAppMain::run(options);
class ZunoAppMain {
 public:
  // Main thread, once per run: makes the application and its delegate, launches the app and
  // runs the loop until the run ends (host::run). Answers the loop's exit code.
  static int run(const host::Options& options);
};
