#include "site-sim/SiteStateFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>

#include "platform/base/FileUtil.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "site-sim/SiteCommon.h"

namespace sitesim {

namespace {

bool fail(std::string* error, std::string text) {
  if (error)
    *error = std::move(text);
  return false;
}

// The UTF-16 unit of the escape "\uXXXX" at `at`, if one is there.
std::optional<unsigned> escapedUnit(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
    return std::nullopt;
  unsigned unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0)
      return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return unit;
}

// The parser refuses the whole text for one string that holds half a surrogate pair ("\ud800"
// alone), which would set every account aside for one keyword. Such a string becomes null where
// it is a value, so that the entry holding it is dropped as any entry of another shape is, and
// gets U+FFFD for the lone half where it is a key. Anything else stays as it is.
std::string withoutLoneSurrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    std::string literal(1, '"');
    bool lone = false;
    for (++i; i < text.size() && text[i] != '"';) {
      const auto unit = escapedUnit(text, i);
      if (!unit) {
        // Any other escape is two characters long; what follows it is read as text again.
        const size_t length = text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
        literal.append(text.substr(i, length));
        i += length;
        continue;
      }
      const auto low = escapedUnit(text, i + 6);
      if (*unit >= 0xD800 && *unit <= 0xDBFF && low && *low >= 0xDC00 && *low <= 0xDFFF) {
        literal.append(text.substr(i, 12));
        i += 12;
      } else if (*unit >= 0xD800 && *unit <= 0xDFFF) {
        literal += "\\ufffd";
        lone = true;
        i += 6;
      } else {
        literal.append(text.substr(i, 6));
        i += 6;
      }
    }
    if (i < text.size())
      literal += text[i++];
    size_t next = i;
    while (next < text.size() &&
           (text[next] == ' ' || text[next] == '\n' || text[next] == '\r' || text[next] == '\t'))
      ++next;
    const bool key = next < text.size() && text[next] == ':';
    out += !lone || key ? literal : std::string("null");
  }
  return out;
}

}  // namespace

SiteStateFile::SiteStateFile(std::shared_ptr<SiteState> state, std::filesystem::path folder)
    : state_(std::move(state)), folder_(std::move(folder)) {}

SiteStateFile::~SiteStateFile() {
  stop();
}

nlohmann::json SiteStateFile::snapshot(const SiteState& state) {
  BASE_DCHECK_HELD(state.mutex());
  nlohmann::json accounts = nlohmann::json::array();
  for (const auto& a : state.accounts_) {
    accounts.push_back({{"mid", a.mid},
                        {"username", a.username},
                        {"password", a.password},
                        {"telephone", a.telephone},
                        {"roomId", a.roomId},
                        {"attestationStatus", a.attestationStatus},
                        {"attestationRemark", a.attestationRemark},
                        {"attestationCardNumber", a.attestationCardNumber}});
  }
  nlohmann::json sessions = nlohmann::json::object();
  for (const auto& [key, session] : state.sessions_)
    sessions[key] = {{"mid", session.mid}, {"expires", session.expires}};
  nlohmann::json rooms = nlohmann::json::array();
  for (const auto& [id, r] : state.rooms) {
    nlohmann::json slots = nlohmann::json::array();
    for (const auto& slot : r.coverSlots) {
      slots.push_back({{"id", slot.id},
                       {"cover", slot.cover},
                       {"status", slot.status},
                       {"reason", slot.reason},
                       {"isCover", slot.isCover},
                       {"lock", slot.lock}});
    }
    nlohmann::json months = nlohmann::json::array();
    for (const auto& month : r.incomeMonths) {
      nlohmann::json entries = nlohmann::json::array();
      for (const auto& [date, description] : month.entries)
        entries.push_back({date, description});
      months.push_back({{"label", month.label}, {"value", month.value}, {"entries", entries}});
    }
    rooms.push_back({{"roomId", r.roomId},
                     {"title", r.title},
                     {"cover", r.cover},
                     {"fans", r.fans},
                     {"points", r.points},
                     {"onProbation", r.onProbation},
                     {"probationDaysLeft", r.probationDaysLeft},
                     {"streamKey", r.streamKey},
                     {"live", r.live},
                     {"masterLevel", r.masterLevel},
                     {"masterScore", r.masterScore},
                     {"masterLevelCurrent", r.masterLevelCurrent},
                     {"isMedal", r.isMedal},
                     {"medalName", r.medalName},
                     {"medalStatus", r.medalStatus},
                     {"coverStatus", r.coverStatus},
                     {"coverSlots", slots},
                     {"brokerage", r.brokerage},
                     {"hamster", r.hamster},
                     {"monthHamster", r.monthHamster},
                     {"incomeMonths", months},
                     {"blockedUsers", r.blockedUsers}});
  }
  nlohmann::json images = nlohmann::json::object();
  for (const auto& [id, url] : state.uploadedImages)
    images[std::to_string(id)] = url;
  nlohmann::json shieldKeywords = nlohmann::json::object();
  for (const auto& [id, words] : state.shieldKeywords) {
    if (!words.empty())
      shieldKeywords[std::to_string(id)] = words;
  }
  return {{"version", kVersion},
          {"accounts", accounts},
          {"sessions", sessions},
          {"rooms", rooms},
          // An older simulator reads the file only with its one list for the whole site: an
          // empty one lets it start on a newer file instead of setting the file aside.
          {"blockedUsers", nlohmann::json::array()},
          {"topics", state.topics},
          {"uploadedImages", images},
          {"nextImageId", state.nextImageId},
          {"nextCoverId", state.nextCoverId},
          {"shieldKeywords", shieldKeywords}};
}

namespace {

// Reads the entries of the kept lists one by one: an entry that cannot be read, or that the
// site would not have taken, is left out and told, so that it costs that entry and not the
// whole state. Only the first kMaxTold are told one by one.
class Entries {
 public:
  static constexpr size_t kMaxTold = 20;

  void drop(const std::string& what, const std::string& why) {
    if (told_.size() < kMaxTold)
      told_.push_back(what + " dropped: " + why);
    else
      ++untold_;
  }
  // `take` for each entry of `list`; whatever it throws drops that entry.
  template <class Take>
  void each(const nlohmann::json& list, const std::string& what, Take&& take) {
    if (!list.is_array())
      throw std::runtime_error(what + "s are not a list");
    for (size_t i = 0; i < list.size(); ++i) {
      try {
        take(list[i]);
      } catch (const std::exception& e) {
        drop(what + " " + std::to_string(i + 1), e.what());
      }
    }
  }
  // The same for each key and value of `object`.
  template <class Take>
  void eachKeyed(const nlohmann::json& object, const std::string& what, Take&& take) {
    if (!object.is_object())
      throw std::runtime_error(what + " is not an object");
    for (const auto& [key, value] : object.items()) {
      try {
        take(key, value);
      } catch (const std::exception& e) {
        drop(what + " \"" + key.substr(0, 40) + "\"", e.what());
      }
    }
  }
  // What was dropped, one line each.
  std::vector<std::string> told() const {
    std::vector<std::string> lines = told_;
    if (untold_ > 0)
      lines.push_back("and " + std::to_string(untold_) + " more entries dropped");
    return lines;
  }

 private:
  std::vector<std::string> told_;
  size_t untold_ = 0;
};

[[noreturn]] void refuse(const std::string& why) {
  throw std::runtime_error(why);
}

// Exactly the decimal text of a positive number (no sign, blank or leading zero), so that
// two keys never name one id.
int64_t exactId(const std::string& text) {
  const auto id = SiteCommon::number(text);
  if (!id || *id <= 0 || std::to_string(*id) != text)
    refuse("not an id");
  return *id;
}

std::string keptText(const nlohmann::json& entry, const char* name, size_t maxBytes) {
  auto value = entry.at(name).get<std::string>();
  if (value.size() > maxBytes || !base::Text::isValidUtf8(value))
    refuse(std::string(name) + " is not a text the site keeps");
  return value;
}

std::string optionalText(const nlohmann::json& entry, const char* name, size_t maxBytes) {
  return entry.contains(name) ? keptText(entry, name, maxBytes) : std::string();
}

// A short text of the site's own (a figure, a remark, a link).
constexpr size_t kMaxShortText = 512;

// Far past any id the site gives (a cover's, an uploaded image's), with room after it for every
// id it will give: the next id follows the largest kept.
constexpr int64_t kLastId = int64_t{1} << 62;

SiteState::CoverSlot coverSlot(const nlohmann::json& kept) {
  SiteState::CoverSlot slot;
  slot.id = keptText(kept, "id", 20);
  // The id names the picture's file: only an id the site gives.
  if (!slot.id.empty() && exactId(slot.id) > kLastId)
    refuse("past the ids the site gives");
  slot.cover = keptText(kept, "cover", kMaxShortText);
  slot.status = kept.at("status").get<int64_t>();
  if (slot.status < -1 || slot.status > 2)
    refuse("not a slot's status");
  slot.reason = keptText(kept, "reason", kMaxShortText);
  slot.isCover = kept.at("isCover").get<bool>();
  slot.lock = kept.at("lock").get<bool>();
  return slot;
}

// A kept blocked user of the room, as the site's block request takes one: once, and not past
// the room's bound.
void blockUser(SiteState::Room& room, int64_t uid) {
  auto& blocked = room.blockedUsers;
  if (std::find(blocked.begin(), blocked.end(), uid) != blocked.end())
    return;
  if (blocked.size() >= SiteState::kMaxBlockedUsers)
    refuse("more than a room keeps");
  blocked.push_back(uid);
}

// The room's fields a state file of this version holds, over `room` (a new room's, or the
// demo anchor's); a field an older simulator did not keep stays as it is there. Bad fields
// of the room's own lists cost their entry.
void readRoom(const nlohmann::json& r, SiteState::Room& room, Entries& entries) {
  const std::string name = "room " + std::to_string(room.roomId);
  const auto& title = r.at("title");
  room.title = title.is_string() ? title.get<std::string>() : std::string();
  if (!title.is_string() || !SiteState::fitsUnits(room.title, SiteState::kMaxTitleUnits)) {
    entries.drop(name + "'s title",
                 title.is_string() ? "longer than the site allows" : "not a text");
    room.title.clear();
  }
  room.cover = keptText(r, "cover", kMaxShortText);
  room.fans = r.at("fans").get<int64_t>();
  room.points = keptText(r, "points", kMaxShortText);
  room.onProbation = r.at("onProbation").get<bool>();
  room.probationDaysLeft = r.at("probationDaysLeft").get<int64_t>();
  // A room kept by an older simulator may have no key: it gets one, as a new room does.
  room.streamKey = optionalText(r, "streamKey", kMaxShortText);
  if (room.streamKey.empty())
    room.streamKey = SiteState::newStreamKey();
  room.live = r.value("live", false);
  // An older simulator kept one blocked list for the whole site (restore hands it on).
  if (r.contains("blockedUsers")) {
    room.blockedUsers.clear();
    entries.each(r.at("blockedUsers"), name + "'s blocked user",
                 [&](const nlohmann::json& uid) { blockUser(room, uid.get<int64_t>()); });
  }
  if (!r.contains("coverSlots"))
    return;
  room.masterLevel = r.at("masterLevel").get<int64_t>();
  room.masterScore = r.at("masterScore").get<int64_t>();
  room.masterLevelCurrent = r.at("masterLevelCurrent").get<int64_t>();
  room.isMedal = r.at("isMedal").get<bool>();
  room.medalName = keptText(r, "medalName", kMaxShortText);
  room.medalStatus = keptText(r, "medalStatus", kMaxShortText);
  room.coverStatus = keptText(r, "coverStatus", kMaxShortText);
  room.brokerage = keptText(r, "brokerage", kMaxShortText);
  room.hamster = keptText(r, "hamster", kMaxShortText);
  room.monthHamster = keptText(r, "monthHamster", kMaxShortText);
  // A slot that cannot be read is an empty one, so that the others keep their places.
  const auto& slots = r.at("coverSlots");
  if (!slots.is_array())
    refuse("its cover slots are not a list");
  room.coverSlots.clear();
  entries.each(slots, name + "'s cover slot", [&](const nlohmann::json& kept) {
    if (room.coverSlots.size() >= SiteState::kCoverSlots)
      refuse("a room has " + std::to_string(SiteState::kCoverSlots));
    room.coverSlots.push_back({});
    room.coverSlots.back() = coverSlot(kept);
  });
  room.incomeMonths.clear();
  entries.each(r.at("incomeMonths"), name + "'s income month", [&](const nlohmann::json& kept) {
    SiteState::IncomeMonth month;
    month.label = keptText(kept, "label", kMaxShortText);
    month.value = keptText(kept, "value", kMaxShortText);
    entries.each(kept.at("entries"), name + "'s income record", [&](const nlohmann::json& record) {
      if (!record.is_array() || record.size() != 2)
        refuse("not a date and a description");
      month.entries.emplace_back(record[0].get<std::string>(), record[1].get<std::string>());
    });
    room.incomeMonths.push_back(std::move(month));
  });
}

}  // namespace

bool SiteStateFile::restore(SiteState& state,
                            const nlohmann::json& saved,
                            std::string* error,
                            std::vector<std::string>* dropped) {
  BASE_DCHECK_HELD(state.mutex());
  // Everything is read into copies first, so a file that is not a state file changes nothing.
  try {
    if (!saved.is_object() || saved.value("version", 0) != kVersion)
      return fail(error, "not a state file of this version");
    for (const char* list : {"accounts", "rooms", "topics"})
      if (!saved.at(list).is_array())
        refuse(std::string(list) + " is not a list");
    for (const char* object : {"sessions", "uploadedImages"})
      if (!saved.at(object).is_object())
        refuse(std::string(object) + " is not an object");
    auto nextImageId = saved.at("nextImageId").get<int64_t>();
    Entries entries;
    if (nextImageId > kLastId) {
      entries.drop("the next image id", "past the ids the site gives");
      nextImageId = state.nextImageId;
    }

    std::vector<SiteState::Account> accounts;
    std::set<int64_t> mids;
    std::set<std::string> names, phones;
    entries.each(saved.at("accounts"), "account", [&](const nlohmann::json& a) {
      SiteState::Account account;
      account.mid = a.at("mid").get<int64_t>();
      account.username = keptText(a, "username", SiteState::kMaxNameBytes);
      account.password = keptText(a, "password", SiteState::kMaxPasswordBytes);
      account.telephone = keptText(a, "telephone", 15);
      account.roomId = a.at("roomId").get<int64_t>();
      if (account.mid <= 0 || account.username.empty() || account.roomId < 0)
        refuse("not an account");
      // An attestation that cannot be read costs the attestation, not the account.
      try {
        const auto status = a.value("attestationStatus", int64_t{3});
        if (status < 0 || status > 3)
          refuse("not an attestation status");
        account.attestationRemark = optionalText(a, "attestationRemark", kMaxShortText);
        account.attestationCardNumber =
            optionalText(a, "attestationCardNumber", SiteState::kMaxCardNumberBytes);
        account.attestationStatus = status;
      } catch (const std::exception& e) {
        entries.drop(account.username + "'s attestation", e.what());
        account.attestationRemark.clear();
        account.attestationCardNumber.clear();
      }
      if (mids.count(account.mid) || names.count(account.username) ||
          (!account.telephone.empty() && phones.count(account.telephone)))
        refuse("an earlier account has its id, name or phone");
      mids.insert(account.mid);
      names.insert(account.username);
      phones.insert(account.telephone);
      accounts.push_back(std::move(account));
    });
    // The site registers no account past its bound; a file that holds more (kept by hand, or by
    // a simulator with a larger bound) keeps the newest, which came last.
    if (accounts.size() > SiteState::kMaxAccounts) {
      const size_t extra = accounts.size() - SiteState::kMaxAccounts;
      entries.drop(std::to_string(extra) + (extra == 1 ? " account" : " accounts"),
                   "the site keeps its " + std::to_string(SiteState::kMaxAccounts) + " newest");
      accounts.erase(accounts.begin(), accounts.begin() + static_cast<std::ptrdiff_t>(extra));
    }
    std::set<std::string> cardNumbers;
    for (const auto& account : accounts)
      if (!account.attestationCardNumber.empty())
        cardNumbers.insert(account.attestationCardNumber);

    std::map<std::string, SiteState::Session> sessions;
    entries.eachKeyed(
        saved.at("sessions"), "session", [&](const std::string& key, const nlohmann::json& s) {
          if (key.empty() || key.size() > 64)
            refuse("not an access key");
          sessions[key] =
              SiteState::Session{s.at("mid").get<int64_t>(), s.at("expires").get<int64_t>()};
        });
    // A session of an account the site does not have (one the file never held, or one dropped
    // above) would let its key in as nobody.
    std::set<int64_t> keptMids;
    for (const auto& account : accounts)
      keptMids.insert(account.mid);
    size_t orphanSessions = 0;
    std::erase_if(sessions, [&](const auto& kept) {
      const bool orphan = !keptMids.count(kept.second.mid);
      orphanSessions += orphan ? 1 : 0;
      return orphan;
    });
    if (orphanSessions > 0) {
      // Their keys are secrets: the line counts them.
      entries.drop(
          std::to_string(orphanSessions) + (orphanSessions == 1 ? " session" : " sessions"),
          "no account of the site has its id");
    }
    // An account keeps its latest sessions, as a login makes them: those ending last.
    std::map<int64_t, std::vector<std::pair<int64_t, std::string>>> sessionsOf;
    for (const auto& [key, session] : sessions)
      sessionsOf[session.mid].emplace_back(session.expires, key);
    size_t extraSessions = 0;
    for (auto& [mid, own] : sessionsOf) {
      if (own.size() <= SiteState::kMaxSessionsPerAccount)
        continue;
      std::sort(own.begin(), own.end());
      for (size_t i = 0; i + SiteState::kMaxSessionsPerAccount < own.size(); ++i, ++extraSessions)
        sessions.erase(own[i].second);
    }
    if (extraSessions > 0) {
      entries.drop(
          std::to_string(extraSessions) + (extraSessions == 1 ? " session" : " sessions"),
          "an account keeps its " + std::to_string(SiteState::kMaxSessionsPerAccount) + " latest");
    }

    // A room of this state (the demo anchor's) keeps what an older file did not hold; any
    // other starts as a new room does.
    std::map<int64_t, SiteState::Room> rooms = state.rooms;
    std::set<int64_t> keptRooms;
    entries.each(saved.at("rooms"), "room", [&](const nlohmann::json& r) {
      const int64_t id = r.at("roomId").get<int64_t>();
      if (id <= 0)
        refuse("not a room's id");
      if (!keptRooms.insert(id).second)
        refuse("an earlier room has its id " + std::to_string(id));
      SiteState::Room room = rooms.count(id) ? rooms[id] : SiteState::newRoom(id);
      room.roomId = id;
      readRoom(r, room, entries);
      rooms[id] = std::move(room);
    });

    // Each room publishes under a key of its own: a room whose key an earlier one has (the first
    // in order of their ids keeps it) gets a new one, as a room kept without a key does.
    std::map<std::string, int64_t> keyOwners;
    for (auto& [id, room] : rooms) {
      const auto [owner, fresh] = keyOwners.emplace(room.streamKey, id);
      if (fresh)
        continue;
      entries.drop("room " + std::to_string(id) + "'s stream key",
                   "room " + std::to_string(owner->second) + " has it; it gets a new one");
      room.streamKey = SiteState::newStreamKey();
      keyOwners.emplace(room.streamKey, id);
    }
    // An account whose room is not kept (and is no room of this state's own) gets a new room in
    // its place now, said, rather than without a word at its next request.
    for (const auto& account : accounts) {
      if (account.roomId == 0 || rooms.count(account.roomId))
        continue;
      entries.drop(account.username + "'s room " + std::to_string(account.roomId),
                   "no such room is kept; it starts as a new room");
      rooms[account.roomId] = SiteState::newRoom(account.roomId);
    }

    // An older simulator kept one blocked list for the whole site, without saying which of its
    // rooms' anchors blocked whom: every room it kept keeps them all, so that no block is lost.
    if (const auto kept = saved.find("blockedUsers"); kept != saved.end() && !kept->is_array()) {
      entries.drop("the site's blocked users", "not a list");
    } else if (kept != saved.end()) {
      SiteState::Room siteWide;
      entries.each(*kept, "blocked user",
                   [&](const nlohmann::json& uid) { blockUser(siteWide, uid.get<int64_t>()); });
      for (const int64_t id : keptRooms) {
        auto& blocked = rooms[id].blockedUsers;
        for (const int64_t uid : siteWide.blockedUsers) {
          if (blocked.size() < SiteState::kMaxBlockedUsers &&
              std::find(blocked.begin(), blocked.end(), uid) == blocked.end())
            blocked.push_back(uid);
        }
      }
    }
    // The site's bound on all rooms' lists together holds too: the rooms first in order keep
    // theirs.
    size_t blockedBudget = SiteState::kMaxBlockedUsersOnSite;
    size_t blockedDropped = 0;
    for (auto& [id, room] : rooms) {
      auto& blocked = room.blockedUsers;
      const size_t kept = std::min(blocked.size(), blockedBudget);
      blockedDropped += blocked.size() - kept;
      blocked.resize(kept);
      blockedBudget -= kept;
    }
    if (blockedDropped > 0) {
      entries.drop(std::to_string(blockedDropped) +
                       (blockedDropped == 1 ? " blocked user" : " blocked users"),
                   "the site keeps " + std::to_string(SiteState::kMaxBlockedUsersOnSite) +
                       " in all its rooms");
    }
    std::vector<std::string> topics;
    entries.each(saved.at("topics"), "topic",
                 [&](const nlohmann::json& topic) { topics.push_back(topic.get<std::string>()); });
    std::map<int64_t, std::string> images;
    entries.eachKeyed(saved.at("uploadedImages"), "uploaded image",
                      [&](const std::string& id, const nlohmann::json& url) {
                        const int64_t number = exactId(id);
                        std::string link = url.get<std::string>();
                        if (link.size() > kMaxShortText)
                          refuse("not a link");
                        images[number] = std::move(link);
                      });
    while (images.size() > SiteState::kMaxUploadedImages)
      images.erase(images.begin());
    // A state kept by an older simulator has no shield keywords.
    std::map<int64_t, std::vector<std::string>> shieldKeywords;
    if (const auto kept = saved.find("shieldKeywords"); kept != saved.end() && !kept->is_object()) {
      entries.drop("the shield keywords", "not an object");
    } else if (kept != saved.end()) {
      entries.eachKeyed(
          *kept, "shield keywords of", [&](const std::string& key, const nlohmann::json& words) {
            const int64_t room = exactId(key);
            std::vector<std::string> list;
            entries.each(words, "room " + key + "'s shield keyword", [&](const nlohmann::json& w) {
              std::string word = w.get<std::string>();
              if (word.empty() || !SiteState::fitsUnits(word, SiteState::kMaxKeywordUnits))
                refuse("not a keyword the site takes");
              if (list.size() >= SiteState::kMaxKeywordsPerRoom)
                refuse("more than a room keeps");
              if (std::find(list.begin(), list.end(), word) == list.end())
                list.push_back(std::move(word));
            });
            shieldKeywords[room] = std::move(list);
          });
    }
    // A new cover's id follows every id a slot holds.
    int64_t nextCoverId = state.nextCoverId;
    if (const auto kept = saved.find("nextCoverId");
        kept != saved.end() && kept->is_number_integer()) {
      const auto next = kept->get<int64_t>();
      if (next <= kLastId)
        nextCoverId = std::max(nextCoverId, next);
      else
        entries.drop("the next cover id", "past the ids the site gives");
    }
    for (const auto& [id, room] : rooms)
      for (const auto& slot : room.coverSlots)
        if (const auto number = SiteCommon::number(slot.id))
          nextCoverId = std::max(nextCoverId, *number + 1);
    // An older simulator kept one attestation status for the whole site; it is no one
    // account's, so every account starts without one.
    if (const auto kept = saved.find("attestationStatus");
        kept != saved.end() && *kept != nlohmann::json(3))
      entries.drop("the site-wide attestation status", "each account has its own");

    state.accounts_ = std::move(accounts);
    state.boundCardNumbers = std::move(cardNumbers);
    state.sessions_ = std::move(sessions);
    state.rooms = std::move(rooms);
    state.topics = std::move(topics);
    state.uploadedImages = std::move(images);
    state.shieldKeywords = std::move(shieldKeywords);
    state.nextImageId = nextImageId;
    state.nextCoverId = nextCoverId;
    if (dropped)
      *dropped = entries.told();
  } catch (const std::exception& e) {
    return fail(error, std::string("unreadable state: ") + e.what());
  }
  return true;
}

bool SiteStateFile::load(std::string* error) {
  std::lock_guard save(saveMutex_);
  dropped_.clear();
  std::error_code ec;
  // A dangling link or anything else in the file's place is not a first start.
  if (std::filesystem::symlink_status(path(), ec).type() == std::filesystem::file_type::not_found)
    return true;
  std::string why;
  const std::optional<std::string> raw = base::FileUtil::readFile(path(), &why, kMaxBytes);
  if (!raw && why.empty())
    why = "cannot read " + path().string();
  nlohmann::json saved;
  if (raw) {
    saved = nlohmann::json::parse(*raw, nullptr, false);
    if (saved.is_discarded())
      saved = nlohmann::json::parse(withoutLoneSurrogates(*raw), nullptr, false);
    if (saved.is_discarded())
      why = path().string() + " is not JSON";
  }
  if (raw && !saved.is_discarded()) {
    std::lock_guard lock(state_->mutex());
    if (restore(*state_, saved, &why, &dropped_))
      why.clear();
  }
  if (!why.empty()) {
    std::string note;
    std::string moveError;
    const std::filesystem::path aside = keepAside(&note, &moveError);
    if (!aside.empty())
      return fail(error, why + "; kept it as " + aside.string() + note);
    blocked_ = true;
    return fail(error, why + "; cannot keep it aside (" + moveError + "), so nothing is saved");
  }
  loadPictures();
  const auto running = saved.find("running");
  leftRunning_ = running == saved.end() || !running->is_boolean() || running->get<bool>();
  CommentPorts ports;
  if (const auto kept = saved.find("commentPorts"); kept != saved.end() && kept->is_object()) {
    // A port that is not one is left to the system to choose, as on a first start.
    const auto port = [&](const char* name) -> uint16_t {
      const auto value = kept->find(name);
      if (value == kept->end() || !value->is_number_integer())
        return 0;
      const int64_t number = value->get<int64_t>();
      return number > 0 && number <= 65535 ? static_cast<uint16_t>(number) : 0;
    };
    ports = {port("v1"), port("v2")};
  }
  {
    std::lock_guard lock(portsMutex_);
    ports_ = ports;
  }
  lastWritten_ = text();
  return true;
}

std::filesystem::path SiteStateFile::keepAside(std::string* note, std::string* why) {
  BASE_DCHECK_HELD(saveMutex_);
  // The copies kept so far: "<file>.corrupt" and "<file>.corrupt-N", oldest first.
  const std::string stem = std::string(kFileName) + ".corrupt";
  struct Copy {
    std::filesystem::path path;
    timespec kept{};
    int64_t number = 0;
  };
  std::vector<Copy> copies;
  for (const std::string& name : base::FileUtil::listFolder(folder_)) {
    int64_t number = 1;
    if (name != stem) {
      if (!name.starts_with(stem + "-"))
        continue;
      const std::string suffix = name.substr(stem.size() + 1);
      const auto n = SiteCommon::number(suffix);
      if (!n || *n < 2 || std::to_string(*n) != suffix)
        continue;
      number = *n;
    }
    struct stat st {};
    if (::lstat((folder_ / name).c_str(), &st) != 0)
      continue;
    copies.push_back({folder_ / name, st.st_mtim, number});
  }
  std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
    return std::tie(a.kept.tv_sec, a.kept.tv_nsec, a.number) <
           std::tie(b.kept.tv_sec, b.kept.tv_nsec, b.number);
  });
  // Room for this one: the oldest go.
  size_t dropped = 0;
  while (copies.size() - dropped >= static_cast<size_t>(kMaxKeptAside)) {
    if (!base::FileUtil::remove(copies[dropped].path, why))
      return {};
    ++dropped;
  }
  std::set<int64_t> taken;
  for (size_t i = dropped; i < copies.size(); ++i)
    taken.insert(copies[i].number);
  int64_t free = 1;
  while (taken.count(free))
    ++free;
  std::filesystem::path aside = path();
  aside += free == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(free);
  if (!base::FileUtil::move(path(), aside, why))
    return {};
  // Its time is when it was kept aside, so that the oldest copy is the one kept first.
  ::utimensat(AT_FDCWD, aside.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
  if (dropped == 1)
    *note = "; dropped the oldest kept copy, " + copies[0].path.string();
  else if (dropped > 1)
    *note = "; dropped the " + std::to_string(dropped) + " oldest kept copies";
  return aside;
}

std::filesystem::path SiteStateFile::picturePath(const std::string& id) const {
  return folder_ / kPictureFolder / (id + ".jpg");
}

std::optional<std::string> SiteStateFile::picturesFolderRefusal() const {
  const auto pictures = folder_ / kPictureFolder;
  struct stat st {};
  if (::lstat(pictures.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return std::nullopt;  // none yet (made when a picture comes), or a folder of its own
  return pictures.string() + (S_ISLNK(st.st_mode) ? " is a link" : " is not a folder") +
         ": the site neither follows nor removes it, and keeps no cover picture there";
}

void SiteStateFile::removeOwnPicture(const std::string& name) const {
  // Only a file the site wrote there: a picture's name, a regular file. A link or a folder of
  // that name is someone else's.
  const auto id =
      name.ends_with(".jpg") ? SiteCommon::number(name.substr(0, name.size() - 4)) : std::nullopt;
  if (!id || *id <= 0 || std::to_string(*id) + ".jpg" != name)
    return;
  const auto path = folder_ / kPictureFolder / name;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    ::unlink(path.c_str());
}

void SiteStateFile::loadPictures() {
  BASE_DCHECK_HELD(saveMutex_);
  if (auto refusal = picturesFolderRefusal()) {
    dropped_.push_back(*refusal);
    picturesRefusalTold_ = true;
    return;
  }
  std::set<std::string> ids;
  size_t maxBytes = 0;
  {
    std::lock_guard lock(state_->mutex());
    for (const auto& [roomId, room] : state_->rooms)
      for (const auto& slot : room.coverSlots)
        if (!slot.id.empty())
          ids.insert(slot.id);
    maxBytes = state_->maxCoverBytes;
  }
  std::map<std::string, std::string> pictures;
  for (const std::string& id : ids) {
    // A link in a picture's place is not followed: it could name any file of the machine, which
    // the site would then serve to anyone.
    std::string why;
    if (auto bytes = base::FileUtil::readFile(picturePath(id), &why, maxBytes,
                                              base::FileUtil::Links::Refuse))
      pictures[id] = std::move(*bytes);
    else
      dropped_.push_back("cover picture " + id + " dropped: " + why);
  }
  // Pictures of slots that took another after the last write.
  size_t links = 0;
  for (const std::string& name : base::FileUtil::listFolder(folder_ / kPictureFolder)) {
    struct stat st {};
    if (::lstat((folder_ / kPictureFolder / name).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      ++links;
    else if (name.ends_with(".jpg") && !pictures.count(name.substr(0, name.size() - 4)))
      removeOwnPicture(name);
  }
  if (links > 0) {
    dropped_.push_back("left " + std::to_string(links) + (links == 1 ? " link" : " links") +
                       " in " + (folder_ / kPictureFolder).string() +
                       " as it stands: the site neither follows nor removes a link");
  }
  for (const auto& [id, bytes] : pictures)
    writtenPictures_.insert(id);
  std::lock_guard lock(state_->mutex());
  for (auto& [id, bytes] : pictures)
    state_->coverPictures[id] = std::move(bytes);
}

std::vector<std::string> SiteStateFile::dropped() const {
  std::lock_guard save(saveMutex_);
  return dropped_;
}

SiteStateFile::CommentPorts SiteStateFile::commentPorts() const {
  std::lock_guard lock(portsMutex_);
  return ports_;
}

void SiteStateFile::setCommentPorts(CommentPorts ports) {
  std::lock_guard lock(portsMutex_);
  ports_ = ports;
}

std::string SiteStateFile::text(std::map<std::string, std::string>* newPictures,
                                std::set<std::string>* pictures) const {
  BASE_DCHECK_HELD(saveMutex_);
  nlohmann::json kept;
  {
    std::lock_guard lock(state_->mutex());
    kept = snapshot(*state_);
    for (const auto& [id, bytes] : state_->coverPictures) {
      // Only an id the site gave names a file.
      const auto number = SiteCommon::number(id);
      if (!number || std::to_string(*number) != id)
        continue;
      if (pictures)
        pictures->insert(id);
      if (newPictures && !writtenPictures_.count(id))
        (*newPictures)[id] = bytes;
    }
  }
  std::lock_guard lock(portsMutex_);
  if (ports_.v1 != 0 || ports_.v2 != 0)
    kept["commentPorts"] = {{"v1", ports_.v1}, {"v2", ports_.v2}};
  kept["running"] = running_;
  return base::Json::dump(kept, 2);
}

void SiteStateFile::setRunning(bool running) {
  std::lock_guard lock(portsMutex_);
  running_ = running;
}

std::vector<int64_t> SiteStateFile::endBroadcastsLeftLive() {
  std::vector<int64_t> ended;
  {
    std::lock_guard save(saveMutex_);
    if (!leftRunning_)
      return ended;
  }
  std::lock_guard lock(state_->mutex());
  for (auto& [id, room] : state_->rooms) {
    if (room.live) {
      room.live = false;
      ended.push_back(id);
    }
  }
  return ended;
}

bool SiteStateFile::canSave() const {
  std::lock_guard save(saveMutex_);
  return !blocked_;
}

bool SiteStateFile::writeNow(std::string* error) {
  {
    std::lock_guard save(saveMutex_);
    if (blocked_)
      return fail(error, path().string() + " could not be moved aside, so nothing is written");
    lastWritten_.clear();
  }
  return save(error);
}

bool SiteStateFile::save(std::string* error) {
  std::lock_guard save(saveMutex_);
  if (blocked_)
    return true;  // load() said so once; the file it could not move aside stays as it is
  std::map<std::string, std::string> newPictures;
  std::set<std::string> pictures;
  std::string text = this->text(&newPictures, &pictures);
  if (!write(text, std::move(newPictures), pictures, error))
    return false;
  // What the requests wrote goes to disk here, off their way.
  for (auto it = unflushed_.begin(); it != unflushed_.end(); it = unflushed_.erase(it)) {
    if (!base::FileUtil::flushToDisk(*it, error))
      return false;
  }
  return true;
}

bool SiteStateFile::write(const std::string& text,
                          std::map<std::string, std::string> newPictures,
                          const std::set<std::string>& pictures,
                          std::string* error,
                          base::FileUtil::Flush flush) {
  BASE_DCHECK_HELD(saveMutex_);
  bool picturesGone = false;
  for (const std::string& id : writtenPictures_)
    picturesGone |= !pictures.count(id);
  // Pictures go only into a folder of the site's own; without one they are not kept (said once).
  const auto refusal = picturesFolderRefusal();
  if (refusal && (!newPictures.empty() || picturesGone)) {
    if (!picturesRefusalTold_)
      base::Log::write("site-sim: " + *refusal);
    picturesRefusalTold_ = true;
    newPictures.clear();
    picturesGone = false;
  }
  if (text == lastWritten_ && newPictures.empty() && !picturesGone)
    return true;
  // What could not be read back is not written: the last file stays.
  if (text.size() > kMaxBytes)
    return fail(error, "the state has grown past " + std::to_string(kMaxBytes) +
                           " bytes; it is not written, " + path().string() + " stays as it was");
  std::string why;
  if (!base::FileUtil::makeFolders(folder_, 0700, &why))
    return fail(error, why);
  ::chmod(folder_.c_str(), 0700);
  // The pictures first, so that the file never names one that is not there.
  if (!newPictures.empty() && !base::FileUtil::makeFolders(folder_ / kPictureFolder, 0700, &why))
    return fail(error, why);
  for (const auto& [id, bytes] : newPictures) {
    if (!base::FileUtil::writeFileAtomically(picturePath(id), bytes, 0600, &why, flush))
      return fail(error, why);
    writtenPictures_.insert(id);
    if (flush == base::FileUtil::Flush::Later)
      unflushed_.insert(picturePath(id));
  }
  if (!base::FileUtil::writeFileAtomically(path(), text, 0600, &why, flush))
    return fail(error, why);
  if (flush == base::FileUtil::Flush::Later)
    unflushed_.insert(path());
  lastWritten_ = text;
  toldFailure_.clear();
  for (auto it = writtenPictures_.begin(); it != writtenPictures_.end();) {
    if (pictures.count(*it) || refusal) {
      ++it;
      continue;
    }
    removeOwnPicture(*it + ".jpg");
    it = writtenPictures_.erase(it);
  }
  return true;
}

void SiteStateFile::tell(const std::string& error) {
  BASE_DCHECK_HELD(saveMutex_);
  if (error != toldFailure_)
    base::Log::write("site-sim: " + error);
  toldFailure_ = error;
}

// Everything a request may change of what is kept, and the SMS codes a registration or a reset
// uses up, so that a change undone can be asked again as it was.
struct SiteStateFile::Undo {
  std::vector<SiteState::Account> accounts;
  std::map<std::string, SiteState::Session> sessions;
  std::map<int64_t, SiteState::Room> rooms;
  std::vector<std::string> topics;
  std::map<int64_t, std::string> uploadedImages;
  int64_t nextImageId = 0;
  int64_t nextCoverId = 0;
  std::map<int64_t, std::vector<std::string>> shieldKeywords;
  std::set<std::string> boundCardNumbers;
  std::map<std::string, std::string> coverPictures;
  std::map<std::string, std::string> smsCodes;
};

SiteStateFile::Undo SiteStateFile::undoOf() const {
  const SiteState& s = *state_;
  std::lock_guard lock(s.mutex());
  return {s.accounts_,        s.sessions_,     s.rooms,       s.topics,
          s.uploadedImages,   s.nextImageId,   s.nextCoverId, s.shieldKeywords,
          s.boundCardNumbers, s.coverPictures, s.smsCodes};
}

void SiteStateFile::putBack(Undo undo) {
  SiteState& s = *state_;
  std::lock_guard lock(s.mutex());
  s.accounts_ = std::move(undo.accounts);
  s.sessions_ = std::move(undo.sessions);
  s.rooms = std::move(undo.rooms);
  s.topics = std::move(undo.topics);
  s.uploadedImages = std::move(undo.uploadedImages);
  s.nextImageId = undo.nextImageId;
  s.nextCoverId = undo.nextCoverId;
  s.shieldKeywords = std::move(undo.shieldKeywords);
  s.boundCardNumbers = std::move(undo.boundCardNumbers);
  s.coverPictures = std::move(undo.coverPictures);
  s.smsCodes = std::move(undo.smsCodes);
}

bool SiteStateFile::keepChange(const std::function<void()>& change, std::string* error) {
  std::lock_guard save(saveMutex_);
  if (blocked_) {
    change();
    return true;  // as save(): load() said nothing is written
  }
  Undo undo = undoOf();
  change();
  std::map<std::string, std::string> newPictures;
  std::set<std::string> pictures;
  const std::string after = text(&newPictures, &pictures);
  // Written at once, so that a folder that does not take it is known before the answer; the
  // wait for the disk is the autosave's, so that a change is not answered a disk's flush late.
  std::string why;
  if (write(after, std::move(newPictures), pictures, &why, base::FileUtil::Flush::Later))
    return true;
  tell(why);
  // What failed may be only what the crowd changed before: a request that changed nothing kept
  // keeps what it did.
  Undo done = undoOf();
  putBack(std::move(undo));
  if (text() == after) {
    putBack(std::move(done));
    return true;
  }
  return fail(error, why);
}

void SiteStateFile::startAutosave(double intervalSeconds) {
  if (thread_.joinable())
    return;
  stop_.lower();
  thread_ = std::thread([this, intervalSeconds] {
    while (stop_.sleepFor(std::chrono::duration<double>(intervalSeconds))) {
      std::string error;
      if (!save(&error)) {
        // A failure that lasts is told once, not every interval.
        std::lock_guard save(saveMutex_);
        tell(error);
      }
    }
  });
}

bool SiteStateFile::stop() {
  stop_.raise();
  if (thread_.joinable())
    thread_.join();
  std::string error;
  if (save(&error))
    return true;
  base::Log::write("site-sim: " + error);
  return false;
}

}  // namespace sitesim
