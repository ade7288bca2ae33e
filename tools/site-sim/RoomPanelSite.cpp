/*
 * Installs the room-panel routes, each wrapped by SiteCommon::signedOnly and each holding the
 * state's lock for the whole handler. The keyword routes check the caller, then the room, and
 * answer the room's list from state->shieldKeywords in stored order. The topic route needs no
 * caller.
 */
#include "site-sim/RoomPanelSite.h"

#include <algorithm>

#include "platform/base/Text.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/SiteCommon.h"

namespace sitesim {

namespace {

using json = nlohmann::ordered_json;
using StatePtr = std::shared_ptr<SiteState>;

// The caller's room id when "roomId" names it; nullopt for a room not the caller's own.
std::optional<int64_t> ownRoomId(SiteState& state, const Request& request) REQUIRES(state.mutex()) {
  // Refuses when there is no caller, no parsable roomId, a roomId other than the caller's, or a
  // caller whose roomId is 0.
  SiteState::Account* me = SiteCommon::caller(state, request);
  auto id = SiteCommon::number(SiteCommon::paramOr(request, "roomId"));
  if (!me || !id || *id != me->roomId || me->roomId == 0)
    return std::nullopt;
  return *id;
}

json keywordList(const std::vector<std::string>& keywords) {
  json list = json::array();
  for (const auto& keyword : keywords)
    list.push_back(keyword);
  return list;
}

}  // namespace

void RoomPanelSite::install(HttpServer& http, StatePtr state) {
  auto route = [&http](const char* method, const std::string& path, HttpServer::Handler handler) {
    http.route(method, path, SiteCommon::signedOnly(std::move(handler)));
  };

  route("POST", "/live/mhand/Assistant/getShieldKeyword", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    if (!SiteCommon::caller(*state, request))
      return SiteCommon::notLoggedIn();
    auto room = ownRoomId(*state, request);
    if (!room)
      return JsonEnvelope::error(-403, "权限不足").reply();
    return JsonEnvelope::ok(keywordList(state->shieldKeywords[*room])).reply();
  });

  route("POST", "/live/mhand/Assistant/setShieldKeyword", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    if (!SiteCommon::caller(*state, request))
      return SiteCommon::notLoggedIn();
    auto room = ownRoomId(*state, request);
    if (!room)
      return JsonEnvelope::error(-403, "权限不足").reply();
    const std::string keyword = SiteCommon::paramOr(request, "keyword");
    const std::string type = SiteCommon::paramOr(request, "type");
    // A bad request is refused before anything changes: an empty keyword, or a type other than "1"
    // (add) or "0" (delete).
    if (keyword.empty() || (type != "0" && type != "1"))
      return JsonEnvelope::error(-400, "请求有误").reply();
    auto& keywords = state->shieldKeywords[*room];
    auto found = std::find(keywords.begin(), keywords.end(), keyword);
    // The checks run only on a real add, so adding a keyword already there skips them and answers
    // the list unchanged.
    if (type == "1" && found == keywords.end()) {
      if (!base::Text::isValidUtf8(keyword))
        return JsonEnvelope::error(SiteState::kRefusedCode, "屏蔽词含有无效字符").reply();
      if (!SiteState::fitsUnits(keyword, SiteState::kMaxKeywordUnits))
        return JsonEnvelope::error(
                   SiteState::kRefusedCode,
                   "屏蔽词不能超过" + std::to_string(SiteState::kMaxKeywordUnits) + "个字")
            .reply();
      // Refuses once kMaxKeywordsPerRoom are stored, so a room holds at most that many.
      if (keywords.size() >= SiteState::kMaxKeywordsPerRoom)
        return JsonEnvelope::error(
                   SiteState::kRefusedCode,
                   "屏蔽词最多设置" + std::to_string(SiteState::kMaxKeywordsPerRoom) + "个")
            .reply();
      keywords.push_back(keyword);
    }
    if (type == "0" && found != keywords.end())
      keywords.erase(found);
    return JsonEnvelope::ok(keywordList(keywords)).reply();
  });

  // Needs only the signature, no logged-in caller, and answers the topics in stored order.
  route("POST", "/live/Assistant/TopicList", [state](const Request&) {
    std::lock_guard lock(state->mutex());
    json list = json::array();
    for (const auto& topic : state->topics)
      list.push_back(topic);
    return JsonEnvelope::ok(list).reply();
  });
}

}  // namespace sitesim
