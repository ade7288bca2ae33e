#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What a headless run did, for the one summary line it ends with and for report.json in its
// pictures folder (read by the end-to-end check and the broadcast benchmark): one entry per
// broadcast with the live core's, overlay's and gift rows' own counters, the pictures written
// and how the run ended. Main thread only.
class WalkReport {
 public:
  struct Broadcast {
    std::string orientation;  // "portrait" or "landscape"
    int width = 0;            // the pushed picture
    int height = 0;
    double secondsPublished = 0;  // media time published, over every connection of the push
    double secondsOnAir = 0;      // real time from the push's start to the anchor's close
    int connections = 0;          // connections the stream was published on
    // Why the push's last connection ended or could not be made, in the kit's words ("" when
    // none did).
    std::string lastConnectionFailure;
    uint64_t bytesSent = 0;  // media bytes sent
    uint64_t framesSent = 0;
    uint64_t framesDropped = 0;
    uint64_t commentsShown = 0;
    uint64_t giftsShown = 0;
    uint64_t figureDeliveries = 0;
    std::vector<std::string> panels;  // tool-bar panels opened and closed, by name
    std::string topic;                // the topic put on the stream ("" when none)
    uint64_t tabPages = 0;            // pages of the tab panel shown
    // What went wrong with the close request's reply (it broke off, it came too slowly, it
    // refused), which the room shrugs off but a run should not hide; "" when it came back whole.
    std::string closeReply;
  };

  // Why a broadcast's push fell short of its time on the air ("" when it did not): the ingest
  // kept dropping or stalling it, so that much less media went out than time passed, and what
  // the push last ran into, when it ran into anything. A push
  // lags its time on the air by the encoder's start and the send queue, at most a second or
  // two: kShortPushSlackSeconds, or a tenth of the time on the air if that is more.
  static constexpr double kShortPushSlackSeconds = 2.0;
  static std::string shortPushReason(const Broadcast& broadcast);

  // Starts the entry of a new broadcast and answers it (valid until the next one begins).
  Broadcast& beginBroadcast(const std::string& orientation);
  Broadcast* currentBroadcast();
  const std::vector<Broadcast>& broadcasts() const { return broadcasts_; }

  void addPicture(const std::string& name) { pictures_.push_back(name); }
  const std::vector<std::string>& pictures() const { return pictures_; }
  void setOutcome(bool ok, const std::string& failure);

  // "summary: 9.6 s published, 240 frames sent, 0 dropped, ..." with one part per broadcast.
  std::string summaryLine() const;
  // Writes the report as JSON (through a temporary file, so a reader never sees half of it).
  bool write(const std::filesystem::path& file) const;

 private:
  std::vector<Broadcast> broadcasts_;
  std::vector<std::string> pictures_;
  bool ok_ = false;
  std::string failure_;
};
