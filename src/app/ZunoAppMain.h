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
  // The file in the app home that one running app holds locked (base::FolderLock).
  static constexpr const char* kHomeLockFileName = "castnova.lock";
  // The app's log file (base::Log::setFile), in the folder Logs of the home's Library.
  static constexpr const char* kLogFileName = "castnova.log";
  // What run() answers when another app holds the home.
  static constexpr int kHomeInUseExitCode = 1;

  // Main thread, once per run: takes the app home for itself, makes the application and its
  // delegate, keeps the app's log in the home, launches the app and runs the loop until the run
  // ends (host::run); the home and the log file are let go then. Answers the loop's exit code. With
  // the home held by another app (another process, or another run here), nothing is launched: the
  // log says which process holds it, and the answer is kHomeInUseExitCode.
  static int run(const host::Options& options);
};
