/*
 * Gathers what a headless run did: one Broadcast entry per broadcast, the pictures written and how
 * the run ended. The walk fills these in through beginBroadcast(), currentBroadcast(),
 * addPicture() and setOutcome(). At the end, summaryLine() sums the counters over every broadcast
 * and appends one part per broadcast. write() turns the same state into report.json.
 */
#include "WalkReport.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/base/FileUtil.h"
#include "platform/base/Json.h"

// push_back may move the vector's entries, so a reference or pointer handed out earlier by
// beginBroadcast() or currentBroadcast() is invalid once this returns.
WalkReport::Broadcast& WalkReport::beginBroadcast(const std::string& orientation) {
  broadcasts_.push_back({});
  broadcasts_.back().orientation = orientation;
  return broadcasts_.back();
}

// Null before the first broadcast begins, so a caller must check before writing counters.
WalkReport::Broadcast* WalkReport::currentBroadcast() {
  return broadcasts_.empty() ? nullptr : &broadcasts_.back();
}

void WalkReport::setOutcome(bool ok, const std::string& failure) {
  ok_ = ok;
  failure_ = failure;
}

namespace {
// Formats with one decimal, rounded: 9.64 becomes "9.6".
std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}
}  // namespace

std::string WalkReport::shortPushReason(const Broadcast& b) {
  // With 10 s on the air the slack is max(2, 1) = 2 s, so 8 s published is enough (8 + 2 >= 10),
  // but 7.5 s yields a reason. With 60 s on the air the slack is 6 s.
  const double slack = std::max(kShortPushSlackSeconds, 0.1 * b.secondsOnAir);
  if (b.secondsPublished + slack >= b.secondsOnAir)
    return {};
  return "the " + b.orientation +
         " broadcast's push fell short: " + oneDecimal(b.secondsPublished) + " s published in " +
         oneDecimal(b.secondsOnAir) + " s on the air, over " + std::to_string(b.connections) +
         (b.connections == 1 ? " connection" : " connections") +
         (b.lastConnectionFailure.empty() ? std::string()
                                          : "; the push last failed: " + b.lastConnectionFailure);
}

std::string WalkReport::summaryLine() const {
  // Used only as a set of zeroed counters to sum into; its orientation and size stay empty.
  Broadcast total;
  std::string parts;
  for (const auto& b : broadcasts_) {
    total.secondsPublished += b.secondsPublished;
    total.framesSent += b.framesSent;
    total.framesDropped += b.framesDropped;
    total.commentsShown += b.commentsShown;
    total.giftsShown += b.giftsShown;
    total.figureDeliveries += b.figureDeliveries;
    // The frame counts read as "sent/dropped", for example "240/0 frames".
    parts += "; " + b.orientation + " " + std::to_string(b.width) + "x" + std::to_string(b.height) +
             ": " + oneDecimal(b.secondsPublished) + " s, " + std::to_string(b.framesSent) + "/" +
             std::to_string(b.framesDropped) + " frames, " + std::to_string(b.commentsShown) +
             " comments, " + std::to_string(b.giftsShown) + " gifts, " +
             std::to_string(b.figureDeliveries) + " figures, " + std::to_string(b.panels.size()) +
             " panels";
    if (!b.closeReply.empty())
      parts += ", its close: " + b.closeReply;
  }
  // Each part already begins with "; ", so it joins directly. With no broadcasts, every total is 0
  // and nothing follows.
  return "summary: " + oneDecimal(total.secondsPublished) + " s published, " +
         std::to_string(total.framesSent) + " frames sent, " + std::to_string(total.framesDropped) +
         " dropped, " + std::to_string(total.commentsShown) + " comments and " +
         std::to_string(total.giftsShown) + " gifts shown, end figures delivered " +
         std::to_string(total.figureDeliveries) + " times" + parts;
}

bool WalkReport::write(const std::filesystem::path& file) const {
  nlohmann::json report;
  report["ok"] = ok_;
  report["failure"] = failure_;
  report["pictures"] = pictures_;
  // Set up front so that a run with no broadcasts writes [] rather than null.
  report["broadcasts"] = nlohmann::json::array();
  for (const auto& b : broadcasts_) {
    report["broadcasts"].push_back({{"orientation", b.orientation},
                                    {"width", b.width},
                                    {"height", b.height},
                                    {"secondsPublished", b.secondsPublished},
                                    {"secondsOnAir", b.secondsOnAir},
                                    {"connections", b.connections},
                                    {"bytesSent", b.bytesSent},
                                    {"framesSent", b.framesSent},
                                    {"framesDropped", b.framesDropped},
                                    {"commentsShown", b.commentsShown},
                                    {"giftsShown", b.giftsShown},
                                    {"figureDeliveries", b.figureDeliveries},
                                    {"panels", b.panels},
                                    {"topic", b.topic},
                                    {"tabPages", b.tabPages},
                                    {"closeReply", b.closeReply}});
  }
  // Writes with an indent of 2, a closing newline and mode 0644. Returns whether the atomic write
  // succeeded.
  return base::FileUtil::writeFileAtomically(file, base::Json::dump(report, 2) + "\n", 0644);
}
