#pragma once

#include <memory>
#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuDisplaySwitches.h"
#include "platform/base/Executor.h"
#include "platform/ui/Screen.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ZunoFont.h"

// The test environment with the UI reset, the manual clock, a configured screen and the display
// switches as start-up leaves them (all on).
class OverlayTestEnvironment {
 public:
  explicit OverlayTestEnvironment(gfx::Size screen = {375, 667},
                                  ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone)
      : env_(options()) {
    ui::Screen::main().configure(screen, 2, idiom);
    setSwitches(true);
  }
  ~OverlayTestEnvironment() {
    // Timed work still pending (fly-outs, the load's notification) falls due in this test.
    env_.advance(60);
    setSwitches(false);
  }
  OverlayTestEnvironment(const OverlayTestEnvironment&) = delete;
  OverlayTestEnvironment& operator=(const OverlayTestEnvironment&) = delete;

  static void setSwitches(bool on) {
    gDanmakuShowScroll = on;
    gDanmakuShowTop = on;
    gDanmakuShowBottom = on;
    gDanmakuShowColored = on;
  }

  void advance(double seconds) { env_.advance(seconds); }
  // Converts and registers the app font here and now, as a launch does on its first run; the
  // caller resets the app font when done.
  void loadAppFont() {
    class InlineQueue : public base::Executor {
     public:
      void post(base::Task task) override { task(); }
      bool runsOnCurrentThread() const override { return true; }
    };
    ZunoFont::reset();
    ZunoFont::setConversionQueue(std::make_shared<InlineQueue>());
    ZunoFont::load();
    drain();
  }
  // Runs what the main queue has pending (accepted comments, the load's notification).
  void drain() { env_.drain(); }

  // A comment array text as the sockets hand it over.
  static std::string comment(const std::string& text,
                             int mode = 1,
                             int size = 25,
                             unsigned color = 0xffffff,
                             const std::string& tag = "c0ffee") {
    return "[\"0," + std::to_string(mode) + "," + std::to_string(size) + "," +
           std::to_string(color) + ",1767225600," + tag + ",0\",\"" + text +
           "\",[1001,\"viewer\",0]]";
  }

 private:
  static ZunoTestEnvironment::Options options() {
    ZunoTestEnvironment::Options o;
    o.ui = ZunoTestEnvironment::Options::Ui::Reset;
    o.manualClockAt = 1767225600.0;
    return o;
  }

  ZunoTestEnvironment env_;
};
