#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "SiteExchanges.h"
#include "WalkLookPace.h"
#include "WalkReport.h"
#include "platform/base/NotificationCenter.h"

class ZunoLiveToolBarView;
class ZunoLiveViewController;
namespace ui {
class View;
class Window;
}  // namespace ui

// One broadcast of the headless walk, from the live container on: waits for the room and for
// the stream to push, then opens and closes every panel of the room's tool bar the way the
// anchor does (the tool bar is found in the room's view tree by class name, its buttons by tag,
// each tapped with a touch at its centre; a panel is closed with a tap outside it, the option
// fan with a second tap on its button), puts a hot topic on the stream, swipes the tab panel in,
// shows each of its pages (interaction and rankings) and swipes it out, then stays on the air
// for the seconds asked, and ends the broadcast with the room's close button and the stop
// alert.
// Meanwhile it keeps the live core's, overlay's and gift rows' counters in the run's report.
// A broadcast whose push published much less media than its time on the air (an ingest that
// kept dropping or stalling it) fails once the room has closed, saying by how much and what the
// push last ran into; one the site ends before the anchor has confirmed its close (a cut-off, a
// locked room, a room the site took off the air by a close the walk did not send) fails naming
// the site's command and message; a push that never starts names the push address (its stream
// key hidden) and the kit's error. A step that waits on the site (the room's meta, the topic
// list) waits for its request's outcome: its limit counts from when the app last waited on the
// site, and its failure names what the request got.
// Main thread only; driven by the walker's tick.
class BroadcastWalk {
 public:
  enum class Outcome { Running, Closed, Failed };
  using Snapshot = std::function<void(const std::string& name)>;

  // `prefix` starts every picture's name ("12-portrait-"); `exchanges` records the run's
  // requests and outlives the walk.
  BroadcastWalk(WalkReport::Broadcast& figures,
                std::string prefix,
                double liveSeconds,
                Snapshot snapshot,
                const SiteExchanges& exchanges);

  // One step; `container` is the live container on screen (null once it is gone), `busyAt`
  // when the app last waited on the site.
  Outcome tick(double now,
               double busyAt,
               ui::Window& window,
               const std::shared_ptr<ZunoLiveViewController>& container);
  ~BroadcastWalk();
  const std::string& failure() const { return failure_; }
  // Whether the broadcast only stays on the air until its time is up: nothing to do meanwhile.
  bool onlyStaysOnTheAir() const { return step_ == Step::OnAir; }
  // The step it is at, for a failure that names it.
  std::string stepName() const;
  // Whether the anchor's close has taken the room away: what failed since then (a push that
  // fell short) was the push's, and the site had no part in it.
  bool closed() const { return step_ == Step::Closed; }
  // Whether the site ended the broadcast (a room command) before the anchor closed it.
  bool endedBySite() const { return !endedBySite_.empty(); }
  // Whether the anchor has asked the room to close, whether or not it has gone yet.
  bool closing() const { return step_ == Step::Closing || step_ == Step::Closed; }

 private:
  enum class Step {
    Room,
    Pushing,
    OpenPanel,
    PanelShown,
    ClosingPanel,
    TabOpening,
    TabPages,
    TabClosing,
    OnAir,
    Closing,
    Closed
  };

  // The views a tick looks for, as bits of a kind.
  enum : uint8_t { kOverlay = 1, kGiftRows = 2, kGiftStrip = 4, kToolBar = 8 };
  // Which of them `view` is. A cast answers the same for every view of a class, so each class
  // is cast once: the room holds many views of few classes, and the casts through their
  // hierarchies were most of a tick.
  uint8_t kindOf(ui::View& view);
  // Keeps the counters of the room's views in the report; answers the room's tool bar.
  std::shared_ptr<ZunoLiveToolBarView> sample(ui::View& root);
  // The rest of the report's figures, the counters of the views among them.
  void recordCounts(uint64_t comments, uint64_t gifts);
  Outcome fail(const std::string& why);
  void next(Step step, double now);
  // After the tool bar: the slide-in tab panel when the room has one, else the time on the air.
  void toTabPanel(double now);
  // The time on the air that follows the panels.
  void toOnAir(double now);
  // "; " and what the step's latest request to `address` got, or that none came back.
  std::string replyOf(const std::string& address) const;
  // The room meta's request as the cause of a room model that did not load: when it failed, or
  // when the room model was never asked for.
  std::string roomMetaCause() const;

  WalkReport::Broadcast& figures_;
  std::string prefix_;
  double liveSeconds_;
  Snapshot snapshot_;
  const SiteExchanges& exchanges_;
  uint64_t startMark_ = 0;  // the exchanges that had ended when the broadcast began
  uint64_t stepMark_ = 0;   // the exchanges that had ended when the step began
  uint64_t tickMark_ = 0;   // and when the tick began
  Step step_ = Step::Room;
  double since_ = -1;
  double onAirSince_ = -1;  // when the push was first seen pushing
  WalkLookPace lookPace_;   // when the room's counters are looked at
  int panel_ = 0;           // index of the tool button being walked
  int attempts_ = 0;        // close taps tried for the open panel
  size_t tabPage_ = 0;      // the tab panel's page being shown
  std::string failure_;
  // How the site ended the broadcast ("" while it has not), and when the walk heard it.
  std::string endedBySite_;
  bool closeConfirmed_ = false;  // the anchor has confirmed the close in the stop alert
  double endedBySiteAt_ = -1;
  base::ObserverToken siteCommands_;
  std::unordered_map<const std::type_info*, uint8_t> kinds_;  // kindOf's answers by class
};
