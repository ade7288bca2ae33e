#pragma once

// What the music panel hears from the player, on the main thread.
class ZunoMusicPlayerDelegate {
 public:
  virtual ~ZunoMusicPlayerDelegate() = default;
  // The current song has played to its end (sent before the player moves on).
  virtual void musicDidPlayToEnd() {}
  // Playing is about to start.
  virtual void musicDidBeginPlaying() {}
};
