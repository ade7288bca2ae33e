#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Lanes for one display mode of the overlay: the overlay's height as a column of one-point
// rows, each free or taken. block() hands out the lowest run of free rows tall enough for a
// label (first fit), so two labels may touch but never share a row; a run reserved with a
// release time is freed by the first unblock() whose time has reached it. Times are seconds on
// the overlay's clock, the same clock unblock() is given.
//
// A moving label is still in its lane after the lane is freed: its tail is crossing the overlay.
// A run reserved with a leave time remembers, row by row, when the label will have left the
// lane's far end; a later request that gives the time its own leading edge will reach that end
// is granted only rows whose last label has left by then, so that a longer, faster label never
// catches a shorter one. Requests without these times see only free and taken rows.
//
// What row 0 means on screen is the caller's business. Main thread only.
class ZunoDanmakuTunnel {
 public:
  explicit ZunoDanmakuTunnel(uint64_t size);

  // The first row of the run taken, or -1 when no free run is tall enough.
  int64_t block(uint64_t rows);
  // As block(), and on success the run is freed at `unblockTime`.
  int64_t block(uint64_t rows, double unblockTime);
  // As block(rows, unblockTime), among rows whose last label leaves by `reachTime`; on success
  // the run's label is recorded as leaving at `leaveTime`.
  int64_t block(uint64_t rows, double unblockTime, double reachTime, double leaveTime);
  // Frees every run whose release time is at or before `time`.
  void unblock(double time);
  void unblock(int64_t location, uint64_t rows);

  // The first row in [from, from + size) whose byte is `value`, or -1. Ranges are cut to the
  // map.
  int64_t getFirstIndexOfTunnel(uint8_t value, int64_t from, uint64_t size) const;
  void setTunnelBytes(uint8_t value, int64_t from, uint64_t size);

  uint64_t size() const { return size_; }
  size_t pendingReleaseCount() const { return unblockTimeSet_.size(); }

 private:
  struct UnblockItem {
    double unblockTime = 0;
    int64_t location = 0;
    uint64_t size = 0;
  };

  int64_t firstFit(uint64_t rows, double reachTime) const;
  bool usable(int64_t row, double reachTime) const;

  uint64_t size_;
  std::vector<uint8_t> tunnelStatus_;
  std::vector<double> leaveTime_;
  std::vector<UnblockItem> unblockTimeSet_;
};
