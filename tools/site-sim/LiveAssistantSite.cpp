/*
 * Serves the live assistant routes of the simulated site: cover slots, the fan medal, income and
 * an account page. Each one reads or changes the shared SiteState under its mutex. Every route
 * except the cover pictures goes through SiteCommon::signedOnly. Most handlers first find the
 * caller with SiteCommon::caller and answer notLoggedIn when there is none. updateCover stores an
 * uploaded picture in coverPictures under a fresh id, and the "/live/cover/" prefix route serves
 * it back by that id, so the link a slot holds can be fetched.
 */
#include "site-sim/LiveAssistantSite.h"

#include "site-sim/JsonEnvelope.h"
#include "site-sim/LiveSite.h"
#include "site-sim/SiteCommon.h"

namespace sitesim {

namespace {

using json = nlohmann::ordered_json;
using StatePtr = std::shared_ptr<SiteState>;

// A slot's "isup" is 1 unless its status is 2, the status updateCover's "new" looks for. The
// room's own cover link is given only while coverStatus is "1"; otherwise it is an empty string.
json coverData(const SiteState::Room& room, const Request& request) {
  json list = json::array();
  for (const auto& slot : room.coverSlots) {
    list.push_back({{"id", slot.id},
                    {"cover", SiteCommon::linkFor(request, slot.cover)},
                    {"status", slot.status},
                    {"reason", slot.reason},
                    {"isup", slot.status != 2 ? 1 : 0},
                    {"iscover", slot.isCover},
                    {"lock", slot.lock}});
  }
  std::string cover = room.coverStatus == "1" ? SiteCommon::linkFor(request, room.cover) : "";
  return {{"cover", cover},
          {"status", room.coverStatus},
          {"reason", ""},
          {"isup", 1},
          {"cover_list", list}};
}

// The caller's own room, or null (caller holds the lock).
SiteState::Room* ownRoom(SiteState& state, const Request& request, const char* roomKey)
    REQUIRES(state.mutex()) {
  SiteState::Account* me = SiteCommon::caller(state, request);
  if (!me)
    return nullptr;
  // The room parameter must parse as a number equal to the caller's roomId. A missing, non-numeric
  // or other room id gives null. getCover and updateCover pass "roomId", changePic passes
  // "roomid".
  auto id = SiteCommon::number(SiteCommon::paramOr(request, roomKey));
  if (!id || *id != me->roomId)
    return nullptr;
  return &state.roomOf(*me);
}

bool isJpeg(const std::string& bytes) {
  // Checks only the first two bytes, 0xFF 0xD8, and needs more than four bytes in all.
  return bytes.size() > 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

Reply updateCover(SiteState& state, const Request& request) REQUIRES(state.mutex()) {
  if (!SiteCommon::caller(state, request))
    return SiteCommon::notLoggedIn();
  SiteState::Room* room = ownRoom(state, request, "roomId");
  if (!room)
    return JsonEnvelope::error(-403, "权限不足").reply();
  // The form repeats the signed query: a field that differs is refused.
  const FormPart* file = nullptr;
  std::vector<FormPart> parts = request.multipartParts();
  // For each name, the last form part with that name must equal the query parameter; a missing
  // part fails as well.
  for (const char* name : {"roomId", "pic_id", "action"}) {
    bool same = false;
    for (const auto& part : parts)
      if (part.name == name)
        same = part.bytes == SiteCommon::paramOr(request, name);
    if (!same)
      return JsonEnvelope::error(-400, "请求有误").reply();
  }
  for (const auto& part : parts)
    if (part.name == "file_up")
      file = &part;
  if (!file || file->contentType != "image/jpeg" || !isJpeg(file->bytes))
    return JsonEnvelope::error(-400, "请上传JPEG图片").reply();
  if (file->bytes.size() > state.maxCoverBytes)
    return JsonEnvelope::error(-653, "图片过大").reply();
  const std::string action = SiteCommon::paramOr(request, "action");
  const std::string picId = SiteCommon::paramOr(request, "pic_id");
  SiteState::CoverSlot* slot = nullptr;
  if (action == "new") {
    // "new" takes the first slot with status 2 that is not locked. "replace" takes the last slot
    // whose id equals pic_id; an empty id never matches.
    for (auto& s : room->coverSlots)
      if (!slot && s.status == 2 && !s.lock)
        slot = &s;
    if (!slot)
      return JsonEnvelope::error(-400, "没有空的封面位置").reply();
  } else if (action == "replace") {
    for (auto& s : room->coverSlots)
      if (!s.id.empty() && s.id == picId)
        slot = &s;
    if (!slot)
      return JsonEnvelope::error(-400, "封面不存在").reply();
  } else {
    return JsonEnvelope::error(-400, "请求有误").reply();
  }
  // The picture the slot held goes with it.
  if (!slot->id.empty())
    state.coverPictures.erase(slot->id);
  // Every upload gets a fresh id, a replace too. Example: nextCoverId 7 gives slot id "7" and the
  // picture is stored under "7"; the old id's picture was erased above. The slot's status drops to
  // 0, which changePic refuses.
  int64_t id = state.nextCoverId++;
  slot->id = std::to_string(id);
  // Served back by this site, so the client's downloader can show what was uploaded.
  slot->cover = SiteState::coverPath(slot->id);
  state.coverPictures[slot->id] = file->bytes;
  slot->status = 0;
  slot->reason.clear();
  slot->isCover = false;
  state.uploadedCovers.push_back(file->bytes);
  // Only the last kKeptUploads uploads are kept, the oldest dropped first.
  if (state.uploadedCovers.size() > SiteState::kKeptUploads)
    state.uploadedCovers.erase(state.uploadedCovers.begin());
  return JsonEnvelope::ok(json::object()).reply();
}

json incomeListData(const SiteState::Room& room, const std::string& month) {
  json months = json::array();
  for (const auto& m : room.incomeMonths)
    months.push_back({{"m", m.label}, {"Ym", m.value}});
  json hamsters = json::array();
  const SiteState::IncomeMonth* asked = nullptr;
  // With no month asked, the first month is shown; otherwise it is the last month with that value.
  // When none matches, hamsters is empty but months still lists every month.
  for (const auto& m : room.incomeMonths)
    if (m.value == month || (month.empty() && !asked))
      asked = &m;
  if (asked)
    for (const auto& [date, desc] : asked->entries)
      hamsters.push_back({{"md", date}, {"desc", desc}});
  return {{"hamsters", hamsters}, {"months", months}};
}

}  // namespace

void LiveAssistantSite::install(HttpServer& http, StatePtr state) {
  // Every route added through this helper has its handler wrapped by SiteCommon::signedOnly.
  auto route = [&http](const char* method, const std::string& path, HttpServer::Handler handler) {
    http.route(method, path, SiteCommon::signedOnly(std::move(handler)));
  };

  route("POST", "/live/mhand/assistant/getCover", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    if (!SiteCommon::caller(*state, request))
      return SiteCommon::notLoggedIn();
    SiteState::Room* room = ownRoom(*state, request, "roomId");
    if (!room)
      return JsonEnvelope::error(-403, "权限不足").reply();
    return JsonEnvelope::ok(coverData(*room, request)).reply();
  });

  route("POST", "/live/mhand/assistant/changePic", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    if (!SiteCommon::caller(*state, request))
      return SiteCommon::notLoggedIn();
    SiteState::Room* room = ownRoom(*state, request, "roomid");
    if (!room)
      return JsonEnvelope::error(-403, "权限不足").reply();
    const std::string picId = SiteCommon::paramOr(request, "pic_id");
    SiteState::CoverSlot* chosen = nullptr;
    for (auto& slot : room->coverSlots)
      if (!picId.empty() && slot.id == picId)
        chosen = &slot;
    // Only a slot with status 1 may be chosen. Exactly that slot gets isCover, the others lose it,
    // and the room cover takes its link with coverStatus "1".
    if (!chosen || chosen->status != 1)
      return JsonEnvelope::error(-400, "该封面不能设为封面").reply();
    for (auto& slot : room->coverSlots)
      slot.isCover = &slot == chosen;
    room->cover = chosen->cover;
    room->coverStatus = "1";
    return JsonEnvelope::ok(json::object()).reply();
  });

  route("POST", "/live/mhand/assistant/updateCover", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    return updateCover(*state, request);
  });

  route("POST", "/live/Assistant/applyMedal", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    SiteState::Room& room = state->roomOf(*me);
    const std::string name = SiteCommon::paramOr(request, "name");
    if (name.empty())
      return JsonEnvelope::error(-400, "请输入勋章名称").reply();
    // Needs masterLevel 13 or more. An existing medal blocks a new one unless its status is "-1";
    // a success sets status "0" and answers the room info.
    if (room.masterLevel < 13)
      return JsonEnvelope::error(-400, "要到13级才能开通粉丝勋章哦~").reply();
    if (room.isMedal && room.medalStatus != "-1")
      return JsonEnvelope::error(-400, "已经设置过粉丝勋章").reply();
    room.isMedal = true;
    room.medalName = name;
    room.medalStatus = "0";
    return JsonEnvelope::ok(LiveSite::roomInfoData(room, *me)).reply();
  });

  route("POST", "/live/mhand/Assistant/income", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    const SiteState::Room& room = state->roomOf(*me);
    return JsonEnvelope::ok({{"brokerage", room.brokerage},
                             {"hamster", room.hamster},
                             {"monthHamster", room.monthHamster},
                             {"isA100", "0"}})
        .reply();
  });

  route("POST", "/live/mhand/Assistant/incomeList", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    if (!me)
      return SiteCommon::notLoggedIn();
    return JsonEnvelope::ok(
               incomeListData(state->roomOf(*me), SiteCommon::paramOr(request, "month")))
        .reply();
  });

  // Uploaded cover pictures, unsigned as any picture link.
  http.routePrefix("GET", "/live/cover/", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    // Example: "/live/cover/7.jpg" gives the name "7.jpg" and the key "7"; a name without ".jpg"
    // is a 404.
    std::string name = request.path.substr(std::string("/live/cover/").size());
    auto dot = name.rfind(".jpg");
    auto it = dot == std::string::npos ? state->coverPictures.end()
                                       : state->coverPictures.find(name.substr(0, dot));
    if (it == state->coverPictures.end())
      return Reply::withStatus(404);
    return Reply::bytes(it->second, "image/jpeg");
  });

  route("GET", "/live/Assistant/getRoomUrl", [state](const Request& request) {
    std::lock_guard lock(state->mutex());
    SiteState::Account* me = SiteCommon::caller(*state, request);
    // With no caller, or a tag other than "passport", the answer is still status 200, with an HTML
    // page.
    if (!me || SiteCommon::paramOr(request, "tag") != "passport")
      return Reply::text("<html><head><title>未登录</title></head><body>请先登录</body></html>",
                         200, "text/html; charset=utf-8");
    // Keeps the first three and last four digits: "12345678901" becomes "123****8901".
    std::string phone = me->telephone.empty() ? "未绑定"
                                              : me->telephone.substr(0, 3) + "****" +
                                                    me->telephone.substr(me->telephone.size() - 4);
    return Reply::text(
        "<html><head><title>账号安全中心</title></head><body>"
        "<h1>账号安全中心</h1><p>账号：" +
            me->username + "</p><p>绑定手机：" + phone +
            "</p><p>修改密码 · 绑定手机 · 登录记录</p></body></html>",
        200, "text/html; charset=utf-8");
  });
}

}  // namespace sitesim
