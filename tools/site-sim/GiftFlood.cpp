/*
 * Runs a background thread that watches a CommentServer's greeting count. Whenever that count
 * rises, the thread writes gift packets to every open connection as the parsed Plan says: first a
 * burst, then optionally a paced stretch. The thread starts in the constructor; the destructor
 * raises the StopSignal and joins it. One atomic counter numbers every gift, so names and uids
 * differ across chunks, steps and floods.
 */
#include "site-sim/GiftFlood.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace sitesim {

std::optional<GiftFlood::Plan> GiftFlood::parse(const std::string& text, std::string* error) {
  // An empty text means no flood at all and leaves `*error` untouched.
  if (text.empty())
    return std::nullopt;
  Plan plan;
  std::stringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ',')) {
    const auto equals = part.find('=');
    const std::string name = part.substr(0, equals);
    // A part without '=' gets an empty value, which only "first" accepts.
    const std::string value = equals == std::string::npos ? "" : part.substr(equals + 1);
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // The whole value must parse as a number from 0 to 1e9, so "5x" or "-1" fail here and make the
    // whole text unreadable.
    const bool numeric = !value.empty() && end && *end == '\0' && number >= 0 && number <= 1e9;
    if (name == "first" && value.empty()) {
      plan.firstOnly = true;
    } else if (name == "burst" && numeric) {
      // A fractional burst is truncated, e.g. 2.7 gives 2.
      plan.burst = static_cast<uint64_t>(number);
    } else if (name == "seconds" && numeric) {
      plan.seconds = number;
    } else if (name == "rate" && numeric && number > 0) {
      // A rate must also be above zero, since zero would make pacing meaningless.
      plan.rate = number;
    } else {
      if (error)
        *error = "not a gift flood: \"" + part + "\" (burst=N, seconds=S, rate=R, first)";
      return std::nullopt;
    }
  }
  return plan;
}

GiftFlood::GiftFlood(CommentServer& server, Plan plan) : server_(server), plan_(plan) {
  thread_ = std::thread([this] { run(); });
}

GiftFlood::~GiftFlood() {
  stop_.raise();
  thread_.join();
}

std::string GiftFlood::gifts(uint64_t count) {
  std::string bytes;
  for (uint64_t i = 0; i < count; ++i) {
    // fetch_add gives each gift a distinct n, from which the uid 100000 + n and a gift id cycling
    // 1 to 7 follow; e.g. n = 9 gives gift id 3.
    const uint64_t n = sent_.fetch_add(1);
    bytes += server_.commandPacket(R"({"cmd":"SEND_GIFT","data":{"uname":"flood )" +
                                   std::to_string(n) + R"(","uid":)" + std::to_string(100000 + n) +
                                   R"(,"giftName":"飞机","giftId":)" + std::to_string(n % 7 + 1) +
                                   R"(,"num":1,"action":"赠送","timestamp":1700000000}})");
  }
  return bytes;
}

void GiftFlood::run() {
  size_t greeted = 0;
  bool flooded = false;
  for (;;) {
    // Polls every 5 ms and leaves the loop once the stop signal is raised.
    if (!stop_.sleepFor(std::chrono::milliseconds(5)))
      return;
    const size_t greetings = server_.greetingCount();
    // Several greetings between two polls start one flood, not several.
    if (greetings == greeted)
      continue;
    greeted = greetings;
    if (plan_.firstOnly && flooded)
      continue;
    flooded = true;
    flood();
  }
}

void GiftFlood::flood() {
  constexpr uint64_t kChunk = 1000;
  // The burst goes out in chunks of at most 1000 gifts, so 2500 is written as 1000, 1000 and 500.
  for (uint64_t left = plan_.burst; left > 0;) {
    const uint64_t now = std::min(left, kChunk);
    server_.sendToAll(gifts(now));
    left -= now;
  }
  if (plan_.seconds <= 0)
    return;
  // Paced in steps of 10 ms, so the server writes about `rate` gifts a second.
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration<double>(plan_.seconds);
  // Ten-millisecond steps make 100 steps a second, so rate 20000 gives 200 gifts a step; any rate
  // below 100 still sends one gift a step.
  const uint64_t perStep = std::max<uint64_t>(1, static_cast<uint64_t>(plan_.rate / 100));
  auto next = start;
  while (std::chrono::steady_clock::now() < end) {
    server_.sendToAll(gifts(perStep));
    // Deadlines advance from the start, not from each wakeup, so a late step is followed by
    // shorter waits instead of drifting.
    next += std::chrono::milliseconds(10);
    if (!stop_.sleepUntil(next))
      return;
  }
}

}  // namespace sitesim
