/*
 * Registers the handlers of the live site's calls on the HTTP server. Each handler is a lambda
 * holding a shared pointer to the one SiteState, and it takes that state's mutex before it reads
 * or changes rooms and accounts. Every route added through the local `route` helper is wrapped in
 * SiteCommon::signedOnly, while the comment-display configuration is routed directly and checks
 * its own signature. Anchor calls find the calling account through SiteCommon::caller and answer
 * with notLoggedIn when there is none; room calls find the room from a numeric query parameter.
 * install ends by handing the same server and state to LiveAssistantSite and RoomPanelSite.
 */
#include "site-sim/LiveSite.h"

#include <algorithm>

#include "platform/base/Text.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/LiveAssistantSite.h"
#include "site-sim/RoomLiveness.h"
#include "site-sim/RoomPanelSite.h"
#include "site-sim/Signature.h"
#include "site-sim/SiteCommon.h"

namespace sitesim {

namespace {

using json = nlohmann::ordered_json;
using StatePtr = std::shared_ptr<SiteState>;

// Builds the app's room page from the room's title, cover, fans, audience and live state, plus
// fixed demo values, one fixed neighbour in "recommend", and the state's gift list and comment
// server address. REQUIRES(state.mutex()) means the caller must already hold the state's lock, as
// each handler here does.
json appRoomData(SiteState& state, const SiteState::Room& room, const Request& request)
    REQUIRES(state.mutex()) {
  json recommend = json::array();
  recommend.push_back(
      {{"owner", {{"face", "http://127.0.0.1/face/7.jpg"}, {"mid", 7}, {"name", "邻居"}}},
       {"cover", {{"src", "http://127.0.0.1/cover/7.jpg"}}},
       {"title", "隔壁的直播间"},
       {"room_id", 7007},
       {"online", 3}});
  return {
      {"room_id", room.roomId},
      {"title", room.title},
      {"cover", SiteCommon::linkFor(request, room.cover)},
      {"mid", SiteState::kDemoMid},
      {"uname", SiteState::kDemoUser},
      {"face", "http://127.0.0.1/face/100001.jpg"},
      {"m_face", "http://127.0.0.1/face/100001_s.jpg"},
      {"background_id", 1},
      {"attention", room.fans},
      {"is_attention", 0},
      {"online", room.online},
      {"create", 1700000000},
      {"create_at", "2023-11-14 22:13:20"},
      {"sch_id", 0},
      {"status", room.live ? "LIVE" : "PREPARING"},
      {"cmt", state.commentHost},
      {"cmt_port", state.commentPort},
      {"cmt_port_goim", state.commentPort},
      {"isvip", 0},
      {"opentime", 0},
      {"prepare", "主播准备中"},
      {"isadmin", 0},
      {"master_level", 7},
      {"master_level_color", 0x61c05a},
      {"roomgifts", state.gifts},
      {"toplist", json::array({{{"name", "周星榜"}, {"type", "week_star"}},
                               {{"name", "人气榜"}, {"type", "popularity"}}})},
      {"recommend", recommend},
      {"ignore_gift", json::array({{{"id", 1}, {"num", 10}}})},
      {"meta", {{"tag", json::array({"唱歌", "聊天"})}, {"description", "欢迎来到演示直播间"}}}};
}

// A smaller room description for "api/room_info" with the same room fields as appRoomData, but a
// different "sch_id" and a "meta.description" that mixes HTML entities with a raw <br> tag.
json roomMetaData(SiteState& state, const SiteState::Room& room, const Request& request)
    REQUIRES(state.mutex()) {
  return {{"room_id", room.roomId},
          {"title", room.title},
          {"cover", SiteCommon::linkFor(request, room.cover)},
          {"mid", SiteState::kDemoMid},
          {"attention", room.fans},
          {"online", room.online},
          {"create", 1700000000},
          {"create_at", "2023-11-14 22:13:20"},
          {"sch_id", 88},
          {"status", room.live ? "LIVE" : "PREPARING"},
          {"uname", SiteState::kDemoUser},
          {"face", "http://127.0.0.1/face/100001.jpg"},
          {"cmt", state.commentHost},
          {"cmt_port_goim", state.commentPort},
          {"meta",
           {{"description", "&lt;b&gt;演示&lt;/b&gt;直播间<br>欢迎 &amp; 关注"},
            {"tag", json::array({"唱歌", "聊天"})}}},
          {"schedule", {{"cid", 17}}}};
}

// The site's own wording of a refusal code, unless the account's refusal names another.
std::string refusalText(const SiteState::Account& account, int64_t code) {
  // A non-empty account message wins for every code, so an account given a custom refusal shows it
  // whatever code it carries. Otherwise -700, -701, -800 and -801 get their own wording and any
  // other code gets the generic one.
  if (!account.refusalMessage.empty())
    return account.refusalMessage;
  switch (code) {
    case -700:
      return "房间不存在";
    case -701:
      return "违规";
    case -800:
      return "请先绑定手机";
    case -801:
      return "试用期已结束";
    default:
      return "操作失败";
  }
}

// Reads the named parameter as a number and looks up that room. A missing or non-numeric value, or
// an id with no room, gives null, which each handler turns into its own error.
SiteState::Room* roomOfParam(SiteState& state, const Request& request, std::string_view name)
    REQUIRES(state.mutex()) {
  auto id = SiteCommon::number(SiteCommon::paramOr(request, name));
  return id ? state.roomById(*id) : nullptr;
}

}  // namespace

nlohmann::ordered_json LiveSite::roomInfoData(const SiteState::Room& room,
                                              const SiteState::Account& account) {
  return {{"roomId", room.roomId},
          {"online", room.online},
          {"status", room.live ? 1 : 0},
          {"fansNum", room.fans},
          {"master_level", room.masterLevel},
          {"master_next_level", room.masterLevel + 1},
          {"master_score", room.masterScore},
          {"master_level_current", room.masterLevelCurrent},
          {"max_level", 40},
          {"istry", room.onProbation},
          {"try_time", room.onProbation ? "2026-12-01" : ""},
          {"end_day", room.probationDaysLeft},
          {"title", room.title},
          {"face", "http://127.0.0.1/face/" + std::to_string(account.mid) + ".jpg"},
          {"uname", account.username},
          {"rcost", room.points},
          {"is_medal", room.isMedal},
          {"medal_name", room.medalName},
          {"medal_status", room.medalStatus}};
}

void LiveSite::install(HttpServer& http, StatePtr state) {
  // Wraps each handler in SiteCommon::signedOnly before routing it; the danmuConfig route below is
  // registered without this helper.
  auto route = [&http](const char* method, const std::string& path, HttpServer::Handler handler) {
    http.route(method, path, SiteCommon::signedOnly(std::move(handler)));
  };

  route("GET", "/live/assistant/getRoomInfo", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    // The information returned is that of the account named by "uId", not the caller's; the caller
    // only has to be logged in.
    auto uid = SiteCommon::number(SiteCommon::paramOr(request, "uId"));
    SiteState::Account* account = uid ? state->accountByMid(*uid) : nullptr;
    // The refusal is tested before the room and phone, so an account with both a refusal and no
    // room gets its refusal code rather than -700. A missing or unknown uId falls through to -700.
    if (account && account->roomInfoRefusal != 0)
      return JsonEnvelope::error(account->roomInfoRefusal,
                                 refusalText(*account, account->roomInfoRefusal))
          .reply();
    if (!account || account->roomId == 0)
      return JsonEnvelope::error(-700, "房间不存在").reply();
    // Only an account that already has a room reaches this check; one without a bound phone gets
    // -800.
    if (account->telephone.empty())
      return JsonEnvelope::error(-800, "请先绑定手机").reply();
    return JsonEnvelope::ok(roomInfoData(state->roomOf(*account), *account)).reply();
  });

  // Going live (status 1) and the close (status 0). A close that takes a live room off the air
  // is told to the room's comment connections, whoever sent it: the room's own app, a second
  // one, or one whose close comes late, after the room went live again.
  route("GET", "/live/assistant/live_status_mng", [state](const Request& request) {
    // Declared before the lock_guard, so it is destroyed after it; whatever takeOffAir records is
    // told to the comment connections only once the mutex has been released.
    RoomLiveness::Endings ended(*state);  // told once the lock is let go
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    SiteState::Room* room = roomOfParam(*state, request, "roomId");
    // Only the caller's own room may change state. An unknown room id and another anchor's room
    // both give -403.
    if (!room || room->roomId != me->roomId)
      return JsonEnvelope::error(-403, "权限不足").reply();
    auto status = SiteCommon::number(SiteCommon::paramOr(request, "status"));
    if (!status || (*status != 0 && *status != 1))
      return JsonEnvelope::error(-400, "请求有误").reply();
    // The push refusal blocks only going live; a close is accepted even from an account that
    // carries one.
    if (*status == 1 && me->pushRefusal != 0)
      return JsonEnvelope::error(me->pushRefusal, refusalText(*me, me->pushRefusal)).reply();
    // Closing a room that is not live changes nothing and still answers ok, so repeated or late
    // closes do not fail.
    if (*status == 0) {
      if (room->live)
        ended.takeOffAir(*room);
      return JsonEnvelope::ok(json::object()).reply();
    }
    // Going live marks the room, counts one more broadcast and tells RoomLiveness before the push
    // address, stream key and provider are sent back.
    room->live = true;
    ++room->broadcasts;
    RoomLiveness::wentLive(*state, *room);
    return JsonEnvelope::ok({{"addr", state->handedOutPushAddress()},
                             {"code", room->streamKey},
                             {"provider", state->pushProvider}})
        .reply();
  });

  // The room title; the query comes both in the address and in the body.
  route("POST", "/live/mhand/Assistant/updateRoomInfo", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    SiteState::Room* room = roomOfParam(*state, request, "roomId");
    if (!room || room->roomId != me->roomId)
      return JsonEnvelope::error(-403, "权限不足").reply();
    // A missing title reads as empty and gets -400. The remaining checks run in order (UTF-8,
    // length in SiteState units, showable), and each gives its own wording under kRefusedCode.
    const std::string title = SiteCommon::paramOr(request, "title");
    if (title.empty())
      return JsonEnvelope::error(-400, "请求有误").reply();
    if (!base::Text::isValidUtf8(title))
      return JsonEnvelope::error(SiteState::kRefusedCode, "房间名含有无效字符").reply();
    if (!SiteState::fitsUnits(title, SiteState::kMaxTitleUnits))
      return JsonEnvelope::error(
                 SiteState::kRefusedCode,
                 "房间名不能超过" + std::to_string(SiteState::kMaxTitleUnits) + "个字")
          .reply();
    // As a nickname: a title of blanks shows as no title, and control characters as boxes.
    if (!SiteState::isShowable(title))
      return JsonEnvelope::error(SiteState::kRefusedCode, "房间名不能为空白或含有非法字符").reply();
    room->title = title;
    return JsonEnvelope::ok(json::object()).reply();
  });

  // Needs no caller: any signed request naming an existing room gets the state's gift list, which
  // does not depend on the room.
  route("GET", "/live/mhand/Assistant/getRoomGift", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    if (!roomOfParam(*state, request, "roomId"))
      return JsonEnvelope::error(-404, "文档不存在").reply();
    return JsonEnvelope::ok({{"roomgifts", state->gifts}}).reply();
  });

  // Kept as a named lambda and routed for POST only. It answers the points of any existing room,
  // not only the caller's.
  auto rcost = [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    if (!SiteCommon::caller(*state, request))
      return SiteCommon::notLoggedIn();
    SiteState::Room* room = roomOfParam(*state, request, "roomId");
    if (!room)
      return JsonEnvelope::error(-404, "文档不存在").reply();
    return JsonEnvelope::ok({{"rcost", room->points}, {"roomId", room->roomId}}).reply();
  };
  route("POST", "/live/mhand/Assistant/getRoomRcost", rcost);

  route("GET", "/live/mhand/Assistant/getRoomLiveStatus", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Room* room = roomOfParam(*state, request, "roomId");
    if (!room)
      return JsonEnvelope::error(-404, "文档不存在").reply();
    return JsonEnvelope::ok({{"status", room->live ? 1 : 0}}).reply();
  });

  // The anchor's app is still there: its room, when live, is still on the air.
  route("GET", "/live/mobile/userOnlineHeart", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    // A caller without a room, or whose room id finds nothing, still gets ok; only an existing
    // room receives the sign of life.
    if (SiteState::Room* room = state->roomById(me->roomId))
      RoomLiveness::signOfLife(*room);
    return JsonEnvelope::ok(json::array()).reply();
  });

  // Uses "room_id" with an underscore, unlike the assistant calls' "roomId", and needs no caller.
  route("GET", "/live/AppRoom/index", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Room* room = roomOfParam(*state, request, "room_id");
    if (!room)
      return JsonEnvelope::error(-404, "文档不存在").reply();
    return JsonEnvelope::ok(appRoomData(*state, *room, request)).reply();
  });

  // The ranking is fixed demo data; only the room's existence is checked.
  route("GET", "/live/AppRoom/getGiftTop", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    if (!roomOfParam(*state, request, "room_id"))
      return JsonEnvelope::error(-404, "文档不存在").reply();
    return JsonEnvelope::ok(
               {{"unlogin", 0},
                {"uname", SiteState::kDemoUser},
                {"rank", 0},
                {"coin", 0},
                {"list", json::array({{{"uid", 11}, {"uname", "土豪"}, {"coin", 9900}},
                                      {{"uid", 12}, {"uname", "常客"}, {"coin", 1200}}})}})
        .reply();
  });

  route("GET", "/live/AppRoom/msg", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    const SiteState::Room* room = roomOfParam(*state, request, "room_id");
    if (!room)
      return JsonEnvelope::error(-404, "文档不存在").reply();
    json entry = {{"text", "主播好"},
                  {"uid", 11},
                  {"nickname", "土豪"},
                  {"timeline", "2026-12-12 20:00:00"},
                  {"isadmin", 0},
                  {"vip", 1},
                  {"svip", 0},
                  {"medal", json::array({5, "演示", "demo_anchor", 5201, 0x61c05a})},
                  {"title", json::array()},
                  {"user_level", json::array({12, 0, 0x969696})},
                  {"rnd", 123456}};
    // The one fixed comment is dropped when the state hides its text in this room, so "room" holds
    // either that entry or nothing.
    json recent = json::array();
    if (!state->hidesComment(room->roomId, entry["text"].get<std::string>()))
      recent.push_back(entry);
    return JsonEnvelope::ok({{"room", recent}, {"admin", json::array()}}).reply();
  });

  route("GET", "/live/AppRoom/opTop", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    // Unlike its neighbours, an unknown room gives -400 here. A missing "type" also gives -400,
    // while any value of it is accepted.
    if (!roomOfParam(*state, request, "room_id") || !SiteCommon::param(request, "type"))
      return JsonEnvelope::error(-400, "请求有误").reply();
    json coin = {{"src", "http://127.0.0.1/coin/1.png"}, {"height", 20}, {"width", 20}};
    return JsonEnvelope::ok({{"unlogin", 0},
                             {"uname", SiteState::kDemoUser},
                             {"rank", 0},
                             {"score", 0},
                             {"list", json::array({{{"uname", "土豪"},
                                                    {"score", 520},
                                                    {"coin_url", coin},
                                                    {"coin1_url", coin}}})}})
        .reply();
  });

  route("GET", "/live/AppRoom/medalRankList", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    if (!roomOfParam(*state, request, "room_id"))
      return JsonEnvelope::error(-404, "文档不存在").reply();
    // "rank" is the asking account's own place among the fans: 0 for an account that is not
    // one of them, as the anchor of the room is not.
    const SiteState::Account* asking = SiteCommon::caller(*state, request);
    json list = json::array();
    int64_t rank = 0;
    for (const auto& fan : state->medalFans) {
      list.push_back({{"medal_name", fan.medalName},
                      {"level", fan.level},
                      {"uname", fan.uname},
                      {"color", fan.color}});
      // Records the 1-based place of the first fan whose name equals the caller's, so a caller
      // matching the third fan gets rank 3. Without a logged-in caller the rank stays 0 and
      // "uname" is empty.
      if (rank == 0 && asking && fan.uname == asking->username)
        rank = static_cast<int64_t>(list.size());
    }
    return JsonEnvelope::ok({{"status", 1},
                             {"unlogin", 0},
                             {"unwear", 0},
                             {"uname", asking ? asking->username : std::string()},
                             {"rank", rank},
                             {"medal_name", "演示"},
                             {"medal_level", 0},
                             {"medal_color", 0},
                             {"list", list}})
        .reply();
  });

  // The comment-display configuration carries a fixed "type=all" before the signed query, which
  // follows after a second "?".
  http.route("GET", "/live/appRoom/danmuConfig", [state](const Request& request) {
    // The raw query is read because the fixed prefix ends in a second "?". A query that does not
    // start with that prefix gets -400 before any signature check.
    const std::string& raw = request.rawQuery;
    if (!raw.starts_with("type=all?"))
      return JsonEnvelope::error(-400, "请求有误").reply();
    // Skips the 9 characters of "type=all?", so "type=all?appkey=a&sign=b" parses into the pairs
    // appkey=a and sign=b.
    Request::Pairs pairs = Request::parseQuery(raw.substr(9));
    std::string sign;
    std::string appkey;
    for (const auto& [key, value] : pairs) {
      if (key == "sign")
        sign = value;
      if (key == "appkey")
        appkey = value;
    }
    // An unknown appkey, or a sign that differs from the one computed over the parsed pairs with
    // its secret, gives -3. When a key repeats, the last "sign" and "appkey" in the query are the
    // ones used.
    auto secret = Signature::secretFor(appkey);
    if (!secret || sign != Signature::sign(pairs, *secret))
      return JsonEnvelope::error(-3, "API校验密匙错误").reply();
    return JsonEnvelope::ok(
               {{"refresh_row_factor", 0.5}, {"refresh_rate", 100}, {"max_delay", 3000}})
        .reply();
  });

  route("POST", "/live/mhand/Assistant/roomBlockUser", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    auto uid = SiteCommon::number(SiteCommon::paramOr(request, "uid"));
    SiteState::Room* room = roomOfParam(*state, request, "roomid");
    // A missing or non-numeric uid and an unknown room both give -400, and this is checked before
    // ownership.
    if (!uid || !room)
      return JsonEnvelope::error(-400, "请求有误").reply();
    if (room->roomId != me->roomId)
      return JsonEnvelope::error(-403, "权限不足").reply();
    auto& blocked = room->blockedUsers;
    // Blocking an already blocked user answers ok without change. This comes before the limits, so
    // it still succeeds when either limit has been reached.
    if (std::find(blocked.begin(), blocked.end(), *uid) != blocked.end())
      return JsonEnvelope::ok(json::object()).reply();
    // Two limits apply: the room's own list and the blocked count over the whole site.
    if (blocked.size() >= SiteState::kMaxBlockedUsers ||
        state->blockedUserCount() >= SiteState::kMaxBlockedUsersOnSite)
      return JsonEnvelope::error(SiteState::kRefusedCode, "屏蔽的用户已达上限").reply();
    blocked.push_back(*uid);
    return JsonEnvelope::ok(json::object()).reply();
  });

  route("GET", "/live/api/room_info", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Room* room = roomOfParam(*state, request, "room_id");
    if (!room)
      return JsonEnvelope::error(-404, "文档不存在").reply();
    return JsonEnvelope::ok(roomMetaData(*state, *room, request)).reply();
  });

  // Adds the assistant's cover, medal, income and security calls, then the room panel's, on the
  // same server and state.
  LiveAssistantSite::install(http, state);
  RoomPanelSite::install(http, state);
}

}  // namespace sitesim
