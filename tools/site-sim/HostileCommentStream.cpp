/*
 * Runs a background thread that waits for the CommentServer's first greeting. It then sends one
 * crafted packet to every open connection at a fixed interval, until `seconds` have passed or the
 * destructor raises the stop signal. packet() builds the n-th message from the plan's kind. The
 * counter behind sent() supplies n, so the growing kinds get larger with every message.
 */
#include "site-sim/HostileCommentStream.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

namespace sitesim {

namespace {

// `bytes` of plain words, so that a text lays out in lines as a long comment would.
std::string wordsOfLength(size_t bytes) {
  // Repeating a phrase and cutting it to length gives exactly `bytes` bytes; e.g. 40 bytes is one
  // full 30-byte phrase plus the first ten bytes of the next.
  static const std::string kPhrase = "a comment that goes on and on ";
  std::string text;
  text.reserve(bytes);
  while (text.size() < bytes)
    text += kPhrase;
  text.resize(bytes);
  return text;
}

std::string giftWithNameOfLength(uint64_t nameLength) {
  std::string name;
  // Each repeat of the character takes three bytes in UTF-8, so the reserve covers the whole name.
  name.reserve(3 * nameLength);
  for (uint64_t i = 0; i < nameLength; ++i)
    name += "礼";
  const nlohmann::json message = {{"cmd", "SEND_GIFT"},
                                  {"data",
                                   {{"giftName", name},
                                    {"num", 1},
                                    {"uname", "一位观众"},
                                    {"uid", 7001},
                                    {"giftId", 3},
                                    {"price", 300},
                                    {"action", "赠送"},
                                    {"giftType", 0},
                                    {"rcost", 3560},
                                    {"timestamp", 1767225600}}}};
  return base::Json::dump(message);
}

}  // namespace

HostileCommentStream::HostileCommentStream(CommentServer& server, Plan plan)
    : server_(server), plan_(plan) {
  thread_ = std::thread([this] { run(); });
}

HostileCommentStream::~HostileCommentStream() {
  stop_.raise();
  thread_.join();
}

std::string HostileCommentStream::packet(uint64_t n) const {
  switch (plan_.kind) {
    case Kind::GrowingComments:
      return server_.commandPacket(
          CommentServer::danmuMessage(wordsOfLength(plan_.step * (n + 1)), "一位观众", 7001));
    case Kind::LargeComments: {
      // The message around the text, and the packet's header, take their share of the size.
      const size_t frame =
          server_.commandPacket(CommentServer::danmuMessage("", "一位观众", 7001)).size();
      return server_.commandPacket(CommentServer::danmuMessage(
          wordsOfLength(plan_.size > frame ? plan_.size - frame : 1), "一位观众", 7001));
    }
    case Kind::GrowingGiftNames:
      return server_.commandPacket(giftWithNameOfLength(n + 1));
  }
  return {};
}

void HostileCommentStream::run() {
  // Checks every 5 ms for the first greeting; the run's clock and its `seconds` start only then.
  while (server_.greetingCount() == 0) {
    if (!stop_.sleepFor(std::chrono::duration<double>(0.005)))
      return;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(plan_.seconds);
  const auto step =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(plan_.interval));
  auto next = start;
  while (Clock::now() < end) {
    // sent_ advances even when no connection is open, so a client that connects later sees
    // messages already grown.
    server_.sendToAll(packet(sent_.fetch_add(1)));
    next += step;
    // Deadlines count from the start, so the time spent sending does not stretch the interval;
    // when a step is already late, the next packet goes out without sleeping.
    const double wait = std::chrono::duration<double>(next - Clock::now()).count();
    if (wait > 0 && !stop_.sleepFor(std::chrono::duration<double>(wait)))
      return;
  }
}

}  // namespace sitesim
