/*
 * Holds the simulated site's in-memory world: it seeds the demo accounts, room, gift catalogue,
 * topics and medal ranking, then serves lookups and updates that handlers call with the state's
 * mutex held. Sessions live in a map keyed by random hex access keys and are pruned whenever a new
 * one opens. Login hashes sit in a bounded FIFO, and each is accepted once. The RSA key pair is
 * made on first request. Rooms are created on demand through roomOf and newRoom, with a fresh
 * stream key and income records dated in UTC+8.
 */
#include "site-sim/SiteState.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>

#include "platform/base/Crypto.h"
#include "platform/base/Text.h"

namespace sitesim {

namespace {

// Only when base::Crypto::randomBytes yields nothing does it fall back to a mt19937_64 seeded once
// and shared by every later call.
std::string randomHex(size_t bytes) {
  if (auto random = base::Crypto::randomBytes(bytes))
    return base::Crypto::toHex(*random);
  static std::mt19937_64 fallback{std::random_device{}()};
  std::string text;
  for (size_t i = 0; i < bytes; ++i)
    text += "0123456789abcdef"[fallback() % 16];
  return text;
}

// Characters drawn as nothing: white space, the zero-width ones and the fillers of Hangul.
bool drawnAsNothing(char32_t c) {
  return base::Text::isUnicodeWhiteSpace(c) || (c >= 0x200B && c <= 0x200D) || c == 0x2060 ||
         c == 0xFEFF || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0;
}

bool isControl(char32_t c) {
  // C0 controls below 0x20, plus DEL and the C1 range 0x7F to 0x9F; tab and line feed are among
  // them.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

SiteState::SiteState() {
  Account demo;
  demo.mid = kDemoMid;
  demo.username = kDemoUser;
  demo.password = kDemoPassword;
  demo.telephone = "13800000000";
  demo.roomId = kDemoRoomId;
  accounts_.push_back(demo);
  Account noPhone;
  noPhone.mid = kNoPhoneMid;
  noPhone.username = kNoPhoneUser;
  noPhone.password = kDemoPassword;
  noPhone.roomId = kNoPhoneRoomId;
  accounts_.push_back(noPhone);

  Room room;
  room.roomId = kDemoRoomId;
  room.title = "Castnova 演示直播间";
  room.cover = "http://127.0.0.1/cover/5201.jpg";
  room.fans = 1280;
  room.points = "3560";
  room.onProbation = true;
  room.probationDaysLeft = 12;
  room.streamKey = "demo-stream-key";
  room.online = 42;
  // The demo room keeps the default masterLevel of 7, so only slot 0 is open, since slot 1 needs
  // level 10.
  room.coverSlots = defaultCoverSlots(room.masterLevel);
  room.incomeMonths = defaultIncomeMonths();
  rooms[room.roomId] = room;
  // The second anchor's room is a new one, as any the site makes.
  rooms[kNoPhoneRoomId] = newRoom(kNoPhoneRoomId);

  gifts = nlohmann::ordered_json::array();
  // Each gift the viewers send is here under its own id, so each shows its own picture.
  const char* names[] = {"辣条", "新星灯", "信号塔", "flower"};
  // Gift ids run from 1 to 4, and each price is 100 times the id; only the first gift has "silver"
  // set to "1".
  for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
    gifts.push_back({{"id", i + 1},
                     {"name", names[i]},
                     {"price", (i + 1) * 100},
                     {"coin_type", {{"gold", "1"}, {"silver", i == 0 ? "1" : "0"}}},
                     {"img", "http://127.0.0.1/gift/" + std::to_string(i + 1) + ".png"},
                     {"gif_url", "http://127.0.0.1/gift/" + std::to_string(i + 1) + ".gif"},
                     {"count_set", "1,10,99"}});
  }
  topics = {"唱歌", "聊天", "游戏", "今天吃什么", "周末去哪儿"};
  medalFans = defaultMedalFans();
}

SiteState::Account* SiteState::accountByName(const std::string& username) {
  auto it = std::find_if(accounts_.begin(), accounts_.end(),
                         [&](const Account& a) { return a.username == username; });
  // The pointer is into accounts_ and is valid only until addAccount next pushes into the vector
  // and may reallocate it.
  return it == accounts_.end() ? nullptr : &*it;
}

SiteState::Account* SiteState::accountByMid(int64_t mid) {
  auto it = std::find_if(accounts_.begin(), accounts_.end(),
                         [&](const Account& a) { return a.mid == mid; });
  return it == accounts_.end() ? nullptr : &*it;
}

SiteState::Account* SiteState::accountByPhone(const std::string& telephone) {
  // An empty phone never matches, so an account with no bound phone cannot be found this way.
  if (telephone.empty())
    return nullptr;
  auto it = std::find_if(accounts_.begin(), accounts_.end(),
                         [&](const Account& a) { return a.telephone == telephone; });
  return it == accounts_.end() ? nullptr : &*it;
}

SiteState::Account& SiteState::addAccount(Account account) {
  // A mid of 0 asks for a new one, one above the highest mid in use, so the two seeded accounts
  // lead to 100003. A non-zero mid is kept as given.
  if (account.mid == 0) {
    int64_t highest = 0;
    for (const Account& a : accounts_)
      highest = std::max(highest, a.mid);
    account.mid = highest + 1;
  }
  accounts_.push_back(std::move(account));
  return accounts_.back();
}

bool SiteState::hidesComment(int64_t roomId, const std::string& text) const {
  const auto words = shieldKeywords.find(roomId);
  if (words == shieldKeywords.end())
    return false;
  // A plain, case-sensitive byte substring match. An empty keyword is skipped, since it would hide
  // every comment.
  for (const std::string& word : words->second) {
    if (!word.empty() && text.find(word) != std::string::npos)
      return true;
  }
  return false;
}

size_t SiteState::blockedUserCount() const {
  size_t count = 0;
  for (const auto& [id, room] : rooms)
    count += room.blockedUsers.size();
  return count;
}

bool SiteState::isShowable(std::string_view text) {
  bool drawn = false;
  // Any control character rejects the text at once, and at least one visibly drawn character is
  // required. So "" and "   " are not showable, while "a b" is.
  for (size_t offset = 0; offset < text.size();) {
    const char32_t c = base::Text::nextCodePoint(text, offset);
    if (isControl(c))
      return false;
    drawn = drawn || !drawnAsNothing(c);
  }
  return drawn;
}

// Invalid UTF-8 fails outright, and length counts UTF-16 units. A 20-unit limit therefore holds 20
// CJK characters but only 10 characters from outside the BMP.
bool SiteState::fitsUnits(const std::string& text, size_t units) {
  return base::Text::isValidUtf8(text) && base::Text::utf16Length(text) <= units;
}

std::string SiteState::openSession(int64_t mid, int64_t now, int64_t seconds) {
  std::vector<std::map<std::string, Session>::iterator> own;
  // One pass erases every expired session and collects this account's remaining ones.
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second.expires <= now) {
      it = sessions_.erase(it);
      continue;
    }
    if (it->second.mid == mid)
      own.push_back(it);
    ++it;
  }
  // The sessions ending first were opened first.
  std::sort(own.begin(), own.end(),
            [](const auto& a, const auto& b) { return a->second.expires < b->second.expires; });
  // Erases the oldest so that the new session brings the account to at most
  // kMaxSessionsPerAccount. With 16 live sessions only i = 0 runs, leaving 15 plus the new one.
  // Erasing one map element leaves the other saved iterators valid.
  for (size_t i = 0; i + kMaxSessionsPerAccount <= own.size(); ++i)
    sessions_.erase(own[i]);
  std::string key = randomHex(16);
  sessions_[key] = Session{mid, now + seconds};
  return key;
}

std::optional<SiteState::Session> SiteState::session(const std::string& accessKey,
                                                     int64_t now) const {
  auto it = sessions_.find(accessKey);
  // A session at exactly its expiry second counts as gone (expires <= now), the same test
  // openSession prunes with.
  if (it == sessions_.end() || it->second.expires <= now)
    return std::nullopt;
  return it->second;
}

bool SiteState::renewSession(const std::string& accessKey, int64_t now, int64_t* expires) {
  auto it = sessions_.find(accessKey);
  if (it == sessions_.end() || it->second.expires <= now)
    return false;
  // Renewal always sets 30 days from now, whatever length the session opened with; `expires` must
  // be non-null.
  it->second.expires = now + 30 * 86400;
  *expires = it->second.expires;
  return true;
}

void SiteState::makeKeyPair() {
  // A non-empty public key means the pair exists. If generation fails, both keys stay empty and
  // the next call tries again.
  if (!publicKey_.empty())
    return;
  if (auto pair = base::Crypto::generateRsaKeyPair(2048)) {
    publicKey_ = pair->publicKeyPem;
    privateKey_ = pair->privateKeyPem;
  }
}

const std::string& SiteState::publicKeyPem() {
  makeKeyPair();
  return publicKey_;
}

const std::string& SiteState::privateKeyPem() {
  makeKeyPair();
  return privateKey_;
}

std::string SiteState::newLoginHash() {
  std::string hash = randomHex(8);
  loginHashes_.push_back(hash);
  // At most kKeptLoginHashes are kept: the 4097th hash pushes out the oldest, which then no longer
  // matches.
  if (loginHashes_.size() > kKeptLoginHashes)
    loginHashes_.pop_front();
  return hash;
}

bool SiteState::takeLoginHash(const std::string& hash) {
  // A linear search over the kept hashes. A hash is erased when taken, so each one serves one
  // login only.
  auto it = std::find(loginHashes_.begin(), loginHashes_.end(), hash);
  if (it == loginHashes_.end())
    return false;
  loginHashes_.erase(it);
  return true;
}

void SiteState::noteSmsSent(const std::string& telephone, const std::string& code) {
  // Records the code per phone and as the latest overall, then calls onSmsSent while the caller
  // still holds the lock.
  smsSent[telephone] = code;
  lastSmsCode = code;
  if (onSmsSent)
    onSmsSent(telephone, code);
}

SiteState::Room* SiteState::roomById(int64_t roomId) {
  auto it = rooms.find(roomId);
  return it == rooms.end() ? nullptr : &it->second;
}

SiteState::Room& SiteState::roomOf(Account& account) {
  // An account without a room gets kDemoRoomId + mid as its room id, so mid 100003 gives room
  // 105204.
  if (account.roomId == 0)
    account.roomId = kDemoRoomId + account.mid;
  if (!rooms.count(account.roomId))
    rooms[account.roomId] = newRoom(account.roomId);
  Room& room = rooms[account.roomId];
  // Every room goes live with a stream key of its own, as on the site; a room kept from a run
  // that made rooms without one gets its key here too.
  if (room.streamKey.empty())
    room.streamKey = newStreamKey();
  return room;
}

SiteState::Room SiteState::newRoom(int64_t roomId) {
  Room room;
  room.roomId = roomId;
  // A new anchor has earned nothing yet: the demo room's level and approved medal are sample
  // data, and a new account shown "恭喜你的粉丝勋章通过审核" had never applied.
  room.masterLevel = 1;
  room.masterScore = 0;
  room.isMedal = false;
  room.medalName.clear();
  room.medalStatus = "0";
  room.coverSlots = defaultCoverSlots(room.masterLevel);
  room.points = "0";
  room.brokerage = "0";
  room.hamster = "0";
  room.monthHamster = "0";
  // The records start at the current wall-clock month, as computed in newIncomeMonths.
  room.incomeMonths = newIncomeMonths(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  room.streamKey = newStreamKey();
  return room;
}

std::string SiteState::newStreamKey() {
  return "live-" + randomHex(16);
}

std::string SiteState::coverPath(const std::string& id) {
  return "/live/cover/" + id + ".jpg";
}

std::vector<SiteState::CoverSlot> SiteState::defaultCoverSlots(int64_t level) {
  std::vector<CoverSlot> slots(kCoverSlots);
  for (size_t i = 1; i < slots.size(); ++i)
    slots[i].lock = level < static_cast<int64_t>(i) * 10;
  return slots;
}

std::vector<SiteState::IncomeMonth> SiteState::defaultIncomeMonths() {
  return {
      {"12月",
       "201612",
       {{"12-03", "收到 新星灯 x1<br />金仓鼠 +1245"}, {"12-01", "收到 辣条 x99<br/>金仓鼠 +9"}}},
      {"11月", "201611", {{"11-28", "收到 信号塔 x2<br />金仓鼠 +200"}}},
      {"10月", "201610", {}}};
}

std::vector<SiteState::IncomeMonth> SiteState::newIncomeMonths(int64_t now) {
  // The site's dates are in China's time, eight hours ahead of UTC.
  using namespace std::chrono;
  // Eight hours are added before flooring to a day, so 20:00 UTC on a month's last day already
  // counts as the next month.
  const year_month_day day{floor<days>(sys_seconds{seconds{now + 8 * 3600}})};
  const int year = static_cast<int>(day.year());
  const unsigned month = static_cast<unsigned>(day.month());
  // The month is zero-padded: month 3 gives the value year followed by "03", and the label "3月".
  std::string value = std::to_string(year) + (month < 10 ? "0" : "") + std::to_string(month);
  return {{std::to_string(month) + "月", std::move(value), {}}};
}

}  // namespace sitesim

namespace sitesim {

std::vector<SiteState::MedalFan> SiteState::defaultMedalFans() {
  const char* names[] = {"铁粉",   "夜猫子", "老观众", "路过的", "小透明", "常驻",
                         "打卡人", "追更中", "摸鱼王", "新来的", "潜水员", "第十二位"};
  const int64_t colors[] = {0xff86b2, 0x5896de, 0xa068f1, 0x61c05a};
  std::vector<MedalFan> fans;
  int64_t level = 20;
  for (size_t i = 0; i < std::size(names); ++i) {
    // Colours repeat every four fans, in the order of the colors array.
    fans.push_back({"演示", level, names[i], colors[i % std::size(colors)]});
    level = level > 1 ? level - 2 : 1;
  }
  return fans;
}

}  // namespace sitesim
