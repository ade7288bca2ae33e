#include "site-sim/ViewerCrowd.h"

#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "site-sim/CommentServer.h"

namespace sitesim {

namespace {

using json = nlohmann::json;

struct Viewer {
  int64_t uid;
  const char* name;
  int admin, vip, svip;
  int medalLevel;
  const char* medalName;
  int64_t medalColor;
  int userLevel;
  int64_t levelColor;
};

// Every badge combination the interaction list draws, and viewers with none.
const Viewer kViewers[] = {
    {5001, "年费老爷", 0, 1, 1, 12, "演示", 0x61c05a, 25, 0x969696},
    {5002, "月费观众", 0, 1, 0, 3, "咸鱼", 0x5896de, 9, 0x61c05a},
    {5003, "房管小助手", 1, 0, 1, 0, "", 0, 31, 0xff86b2},
    {5004, "路人甲", 0, 0, 0, 0, "", 0, 0, 0},
    {5005, "粉丝团长", 1, 0, 0, 20, "演示", 0xa068f1, 0, 0},
    {5006, "名字很长很长很长的一位观众朋友", 0, 0, 0, 5, "演示", 0x61c05a, 3, 0x969696},
};

const char* kTexts[] = {"主播晚上好", "这个画面好清楚", "666", "第一次来，关注了",
                        "背景音乐是什么？", "哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈",
                        "\"quoted\" <b>words</b> & more"};

json comment(const Viewer& v, const char* text, int64_t now) {
  return {{"cmd", "DANMU_MSG"},
          {"info",
           {{0, 1, 25, 16777215, now, -1, 0, "c0ffee", 0},
            text,
            {v.uid, v.name, v.admin, v.vip, v.svip, 10000, 1, ""},
            v.medalLevel > 0 ? json{v.medalLevel, v.medalName, "demo_anchor", 5201, v.medalColor}
                             : json::array(),
            {v.userLevel, 0, v.levelColor, ">50000"}}}};
}

json welcome(const Viewer& v) {
  return {{"cmd", "WELCOME"},
          {"data", {{"uid", v.uid}, {"uname", v.name}, {"isadmin", v.admin}, {"vip", v.vip},
                    {"svip", v.svip}}}};
}

json gift(const Viewer& v, int64_t giftId, const char* name, int64_t num, int64_t combo,
          int64_t now) {
  json data = {{"giftName", name}, {"num", num},          {"uname", v.name},
               {"uid", v.uid},     {"giftId", giftId},    {"price", giftId * 100},
               {"action", "赠送"}, {"giftType", 0},       {"rcost", 3560},
               {"rnd", now},       {"timestamp", now}};
  if (combo > 0)
    data["super"] = combo;
  return {{"cmd", "SEND_GIFT"}, {"data", data}};
}

}  // namespace

ViewerCrowd::ViewerCrowd(CommentServer& server, std::function<bool()> whileLive)
    : server_(server), whileLive_(std::move(whileLive)) {}

ViewerCrowd::~ViewerCrowd() {
  stop();
}

std::vector<ViewerCrowd::Event> ViewerCrowd::round(int64_t now) {
  std::vector<Event> events;
  auto command = [&](const json& message) {
    events.push_back({Event::Kind::Command, 0, message.dump()});
  };
  auto count = [&](int32_t viewers) { events.push_back({Event::Kind::ViewerCount, viewers, {}}); };
  count(128);
  command(welcome(kViewers[0]));
  command(comment(kViewers[0], kTexts[0], now));
  command(comment(kViewers[1], kTexts[1], now));
  command(gift(kViewers[3], 1, "辣条", 9, 0, now));  // a small send: the banner strip
  command(comment(kViewers[2], kTexts[2], now));
  command(welcome(kViewers[1]));
  command(gift(kViewers[4], 1, "辣条", 10, 0, now));  // ten or more: a gift row
  command(comment(kViewers[3], kTexts[3], now));
  count(156);
  // A combo: the same sender, gift and count, the counter climbing.
  for (int64_t combo = 1; combo <= 3; ++combo)
    command(gift(kViewers[0], 2, "小电视", 1, combo, now));
  command(comment(kViewers[4], kTexts[4], now));
  command(comment(kViewers[5], kTexts[5], now));
  command(gift(kViewers[1], 3, "氪金钥匙", 2, 0, now));
  command(comment(kViewers[1], kTexts[6], now));
  count(171);
  return events;
}

size_t ViewerCrowd::roundLength() {
  return round(0).size();
}

size_t ViewerCrowd::sendNext(size_t count) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const std::vector<Event> script = round(now);
  size_t sent = 0;
  for (; sent < count; ++sent) {
    Event event;
    {
      std::lock_guard lock(mutex_);
      event = script[next_ % script.size()];
      ++next_;
    }
    if (event.kind == Event::Kind::ViewerCount)
      server_.sendToAll(server_.viewerCountPacket(event.count));
    else
      server_.sendToAll(server_.commandPacket(event.json));
    ++sent_;
  }
  return sent;
}

void ViewerCrowd::start(double eventsPerSecond) {
  stop();
  if (!(eventsPerSecond > 0))
    return;
  std::lock_guard lock(mutex_);
  running_ = true;
  const auto period = std::chrono::duration<double>(1.0 / eventsPerSecond);
  thread_ = std::thread([this, period] {
    std::unique_lock guard(mutex_);
    while (running_) {
      if (wake_.wait_for(guard, period, [this] { return !running_; }))
        break;
      guard.unlock();
      if (!whileLive_ || whileLive_())
        sendNext(1);
      guard.lock();
    }
  });
}

void ViewerCrowd::stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    thread.swap(thread_);
  }
  wake_.notify_all();
  if (thread.joinable())
    thread.join();
}

}  // namespace sitesim
