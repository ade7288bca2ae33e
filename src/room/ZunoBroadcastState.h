#pragma once

// Where one broadcast stands, as its room sees it, with every move in one place:
//
//   Ready ──▶ Live ──▶ Ending ──▶ Ended ──▶ Dismissed
//
// Ready: the room exists and holds its room item; nothing is captured or pushed yet.
// Live: the stream was started (the room's view loaded).
// Ending: one end path has claimed the end; the figures go out and the teardown is pending
//   (at once, or after the closing HUD or the "PREPARING" delay).
// Ended: torn down: the room closed on the site, the stream and the music released, the end
//   reported. Only the dismissal is left.
// Dismissed: the room has left the screen.
//
// A move goes one step forward; anything else (back, a skip, the same state again) is a
// programming error: in builds with checks it aborts naming both states, otherwise it is
// refused and the state stays. The room asks before it moves wherever a second request is
// expected (a second end path, a second tap on a tip), so a refused move is always a bug.
// Main thread only, as the room.
class ZunoBroadcastState {
 public:
  enum class Phase { Ready, Live, Ending, Ended, Dismissed };

  Phase phase() const { return phase_; }
  // True from the claim of the end on: no reconnect, restore or tip may bring the stream back.
  bool hasEnded() const { return phase_ >= Phase::Ending; }
  bool hasTornDown() const { return phase_ >= Phase::Ended; }
  bool isDismissed() const { return phase_ == Phase::Dismissed; }

  // Moves to `next` when it is the one step after the current state (see above).
  bool moveTo(Phase next);

  static bool isLegal(Phase from, Phase to);
  static const char* name(Phase phase);

 private:
  Phase phase_ = Phase::Ready;
};
