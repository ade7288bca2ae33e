#pragma once

// Where one broadcast stands, from the anchor's tap on start to the room leaving the screen,
// with every move in one place. The prepare screen makes it at the tap and hands it to the live
// container, which hands it to the room it embeds: the three follow this one state.
//
//   Requested ──▶ Presented ──▶ Ready ──▶ Live ──▶ Ending ──▶ Ended ──▶ Dismissed
//       │    ╲         │
//       │  Quitting    │
//       │       ╲      │
//       └────────┴─────┴──▶ Abandoned
//
// Requested: the push address was asked for; no second start is taken.
// Quitting: the app began to quit while the address was on its way; the room the site may have
//   opened is closed at once, and again when the site answers, instead of shown.
// Presented: the address came and the live container is on screen, loading the room meta. The
//   site has the room on the air, and no room holds it yet.
// Ready: the room took over (it exists and holds its room item); nothing is captured or pushed
//   yet. A room made on its own, with no start before it, begins here.
// Live: the stream was started (the room's view loaded).
// Ending: one end path has claimed the end; the figures go out and the teardown is pending
//   (at once, or after the closing HUD or the "PREPARING" delay).
// Ended: torn down: the room closed on the site, the stream and the music released, the end
//   reported. Only the dismissal is left.
// Dismissed: the room has left the screen.
// Abandoned: the start ended without a room: the site refused it or gave no address, or the app
//   quit before a room took over. Whoever abandons it closes the room the site may have opened.
//
// A move goes one step along an arrow; anything else (back, a skip, the same state again) is a
// programming error: in builds with checks it aborts naming both states, otherwise it is
// refused and the state stays. Every holder asks before it moves wherever a second request is
// expected (a second end path, a second tap, a late answer), so a refused move is always a bug.
// Main thread only, as the screens that share it.
class ZunoBroadcastState {
 public:
  enum class Phase {
    Requested,
    Quitting,
    Presented,
    Ready,
    Live,
    Ending,
    Ended,
    Dismissed,
    Abandoned
  };

  ZunoBroadcastState() = default;
  explicit ZunoBroadcastState(Phase start) : phase_(start) {}

  Phase phase() const { return phase_; }
  // From the tap until the live container is shown or the start is given up: the push address
  // is on its way.
  bool isStarting() const { return phase_ == Phase::Requested || phase_ == Phase::Quitting; }
  // True from the claim of the end on: no reconnect, restore or tip may bring the stream back.
  bool hasEnded() const { return phase_ >= Phase::Ending && phase_ != Phase::Abandoned; }
  bool hasTornDown() const { return phase_ >= Phase::Ended && phase_ != Phase::Abandoned; }
  bool isDismissed() const { return phase_ == Phase::Dismissed; }

  // Moves to `next` when an arrow above leads there from the current state.
  bool moveTo(Phase next);

  static bool isLegal(Phase from, Phase to);
  static const char* name(Phase phase);

 private:
  Phase phase_ = Phase::Ready;
};
