#include "site-sim/ViewerCrowd.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "site-sim/CommentServer.h"
#include "site-sim/SiteState.h"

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

const char* kTexts[] = {"主播晚上好",
                        "这个画面好清楚",
                        "666",
                        "第一次来，关注了",
                        "背景音乐是什么？",
                        "哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈哈",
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
          {"data",
           {{"uid", v.uid},
            {"uname", v.name},
            {"isadmin", v.admin},
            {"vip", v.vip},
            {"svip", v.svip}}}};
}

int64_t giftPrice(int64_t giftId) {
  return giftId * 100;
}

json gift(const Viewer& v,
          int64_t giftId,
          const char* name,
          int64_t num,
          int64_t combo,
          int64_t now) {
  json data = {{"giftName", name}, {"num", num},       {"uname", v.name},
               {"uid", v.uid},     {"giftId", giftId}, {"price", giftPrice(giftId)},
               {"action", "赠送"}, {"giftType", 0},    {"rcost", 3560},
               {"rnd", now},       {"timestamp", now}};
  if (combo > 0)
    data["super"] = combo;
  return {{"cmd", "SEND_GIFT"}, {"data", data}};
}

// How many more viewers each round of the script counts than the one before.
constexpr int32_t kAudienceGrowth = 45;

// The room's points as a number ("as the site words it" is a decimal text); 0 if it is not one.
int64_t pointsOf(const std::string& text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

ViewerCrowd::ViewerCrowd(CommentServer& server) : servers_{&server} {}

ViewerCrowd::ViewerCrowd(std::vector<CommentServer*> servers, std::shared_ptr<SiteState> state)
    : servers_(std::move(servers)), state_(std::move(state)) {
  // From the go-live request on, not from the crowd's next event: the app's room may join and
  // beat its heart in between, and must not be told the audience of the broadcast before.
  std::lock_guard lock(state_->mutex());
  state_->onBroadcastStarted = [servers = servers_] {
    for (CommentServer* server : servers)
      server->setViewerCount(0);
  };
}

ViewerCrowd::~ViewerCrowd() {
  stop();
  if (state_) {
    std::lock_guard lock(state_->mutex());
    state_->onBroadcastStarted = nullptr;
  }
}

std::vector<ViewerCrowd::Event> ViewerCrowd::round(int64_t now, size_t index) {
  std::vector<Event> events;
  auto command = [&](const json& message) {
    events.push_back({Event::Kind::Command, 0, message.dump(), {}, 0, 0});
  };
  auto say = [&](const Viewer& v, const char* text, int64_t follows = 0) {
    events.push_back({Event::Kind::Command, 0, comment(v, text, now).dump(), text, 0, follows});
  };
  auto give = [&](const Viewer& v, int64_t giftId, const char* name, int64_t num, int64_t combo) {
    events.push_back({Event::Kind::Command,
                      0,
                      gift(v, giftId, name, num, combo, now).dump(),
                      {},
                      giftPrice(giftId) * num,
                      0});
  };
  const int32_t growth = kAudienceGrowth * static_cast<int32_t>(index % 100000);
  auto count = [&](int32_t viewers) {
    events.push_back({Event::Kind::ViewerCount, viewers + growth, {}, {}, 0, 0});
  };
  count(128);
  command(welcome(kViewers[0]));
  say(kViewers[0], kTexts[0]);
  say(kViewers[1], kTexts[1]);
  give(kViewers[3], 1, "辣条", 9, 0);  // a small send: the banner strip
  say(kViewers[2], kTexts[2]);
  command(welcome(kViewers[1]));
  give(kViewers[4], 1, "辣条", 10, 0);  // ten or more: a gift row
  say(kViewers[3], kTexts[3], 1);       // "first time here, followed"
  count(156);
  // A combo: the same sender, gift and count, the counter climbing.
  for (int64_t combo = 1; combo <= 3; ++combo)
    give(kViewers[0], 2, "新星灯", 1, combo);
  say(kViewers[4], kTexts[4]);
  say(kViewers[5], kTexts[5]);
  give(kViewers[1], 3, "信号塔", 2, 0);
  say(kViewers[1], kTexts[6]);
  count(171);
  return events;
}

size_t ViewerCrowd::roundLength() {
  static const size_t length = round(0).size();
  return length;
}

int64_t ViewerCrowd::followBroadcast() {
  BASE_DCHECK_HELD(mutex_);
  int64_t live = 0;
  int64_t broadcasts = 0;
  {
    // The audience gathers where the latest broadcast is, not in a room an earlier run left
    // live until the site ends it.
    std::lock_guard lock(state_->mutex());
    int64_t latest = -1;
    for (const auto& [id, room] : state_->rooms) {
      if (room.live && room.onAir.order > latest) {
        latest = room.onAir.order;
        live = id;
        broadcasts = room.broadcasts;
      }
    }
  }
  // A room that goes off the air has lost its audience, and a new broadcast (even one that
  // follows the last at once) gathers its own: what the servers tell a heartbeat or a newcomer
  // from now on is never a count of the broadcast before.
  if (live != broadcastRoom_ || broadcasts != broadcastNumber_) {
    broadcastRoom_ = live;
    broadcastNumber_ = broadcasts;
    next_ = 0;
    for (CommentServer* server : servers_)
      server->setViewerCount(0);
  }
  return live;
}

bool ViewerCrowd::creditAndFilter(int64_t roomId, const Event& event) {
  std::lock_guard lock(state_->mutex());
  SiteState::Room* room = state_->roomById(roomId);
  if (!room)
    return true;
  if (event.kind == Event::Kind::ViewerCount)
    room->online = event.count;
  if (event.points != 0)
    room->points = std::to_string(pointsOf(room->points) + event.points);
  room->fans += event.follows;
  return !event.text.empty() && state_->hidesComment(roomId, event.text);
}

void ViewerCrowd::send(const Event& event) {
  for (CommentServer* server : servers_) {
    if (event.kind == Event::Kind::ViewerCount) {
      // Heartbeats are answered with the audience too: the count the room was told last.
      server->setViewerCount(event.count);
      server->sendToAll(server->viewerCountPacket(event.count));
    } else {
      server->sendToAll(server->commandPacket(event.json));
    }
  }
}

size_t ViewerCrowd::sendNext(size_t count) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  size_t sent = 0;
  for (size_t i = 0; i < count; ++i) {
    int64_t roomId = 0;
    Event event;
    {
      std::lock_guard lock(mutex_);
      if (state_) {
        roomId = followBroadcast();
        if (roomId == 0)
          return sent;
      }
      const std::vector<Event> script = round(now, next_ / roundLength());
      event = script[next_ % script.size()];
      ++next_;
    }
    if (state_ && creditAndFilter(roomId, event))
      continue;  // the room does not want to see it
    send(event);
    ++sent;
    ++sent_;
  }
  return sent;
}

void ViewerCrowd::start(double eventsPerSecond) {
  stop();
  if (!(eventsPerSecond > 0))
    return;
  const auto period = std::chrono::duration<double>(1.0 / eventsPerSecond);
  stop_.lower();
  std::lock_guard lock(mutex_);
  thread_ = std::thread([this, period] {
    while (stop_.sleepFor(period))
      sendNext(1);
  });
}

void ViewerCrowd::stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    thread.swap(thread_);
  }
  stop_.raise();
  if (thread.joinable())
    thread.join();
}

}  // namespace sitesim
