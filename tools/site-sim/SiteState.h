#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/CheckedMutex.h"

namespace sitesim {

// The one in-memory world behind the simulated live, account and passport sites: accounts, the
// login key pair, sessions, SMS and picture captchas, the anchor's room, its gifts and income,
// and the identity attestation. Every site handler reads and changes it under its lock; tests
// read and change it through the same methods.
class SiteState {
 public:
  struct Account {
    int64_t mid = 0;
    std::string username;
    std::string password;
    std::string telephone;  // empty: no phone bound
    int64_t roomId = 0;     // 0: no room opened yet
    // Refusals the live site answers this account with, 0 for none: instead of the room
    // information (-700 no room opened, -800 no phone bound) and instead of the push address
    // (-701 room cut off, -800 no phone bound, -801 probation over). `refusalMessage` replaces
    // the site's usual wording; for -701 it is the reason of the cut-off.
    int64_t roomInfoRefusal = 0;
    int64_t pushRefusal = 0;
    std::string refusalMessage;
    // The account's own identity attestation: 3 not applied, 0 under review, 1 passed,
    // 2 failed (with the site's remark), and the ID number its application bound.
    int64_t attestationStatus = 3;
    std::string attestationRemark;
    std::string attestationCardNumber;
    // Whether the attestation form's code was sent to the account's phone already.
    bool attestationCodeSent = false;
  };
  struct Session {
    int64_t mid = 0;
    int64_t expires = 0;  // seconds since 1970
  };
  // One of a room's four cover slots.
  struct CoverSlot {
    std::string id;      // empty while the slot is empty
    std::string cover;   // the picture's URL
    int64_t status = 2;  // -1 rejected, 0 under review, 1 accepted, 2 empty
    std::string reason;  // why it was rejected
    bool isCover = false;
    bool lock = false;  // an empty slot the anchor's level has not opened yet
  };
  // One month of the income records.
  struct IncomeMonth {
    std::string label;  // "m": what the month picker shows
    std::string value;  // "Ym": what the client sends back as "month"
    std::vector<std::pair<std::string, std::string>> entries;  // date text, description
  };
  struct Room {
    int64_t roomId = 0;
    std::string title;
    std::string cover;
    int64_t fans = 0;
    std::string points;  // the room's income, as the site words it
    bool onProbation = false;
    int64_t probationDaysLeft = 0;
    bool live = false;
    // The go-live requests answered with a push address: each starts a broadcast, even one
    // that finds the room still live (an app restarted on the air).
    int64_t broadcasts = 0;
    // The room's own key at the ingest: the push address's "code". Every room the site makes
    // has one.
    std::string streamKey;
    int64_t online = 0;
    // What the site sees of the broadcast on the air, to tell a live room whose anchor has gone
    // (RoomLiveness); not kept across restarts.
    struct OnAir {
      // The site's count of broadcasts started when this one started: the latest broadcast has
      // the largest. 0 for a room that was live already when the program started.
      int64_t order = 0;
      // The monotonic time of its last sign of life; none yet for a room live since before the
      // program started.
      std::optional<double> lastSign;
      // The ingest reports the room's stream as being published to it.
      bool streamAtIngest = false;
    };
    OnAir onAir;
    // The site took the room off the air (its anchor's close, or silence) since it last went
    // live: a comment connection that joins it now is told so as it joins. Not kept across
    // restarts.
    bool takenOffAir = false;
    // The anchor's level and fan medal, as the room information reports them.
    int64_t masterLevel = 7;
    int64_t masterScore = 750;
    int64_t masterLevelCurrent = 1000;
    bool isMedal = true;
    std::string medalName = "演示";
    std::string medalStatus = "1";  // -1 rejected, 0 under review, 1 approved
    // The room's covers: "1" when one of the slots is the room's cover.
    std::string coverStatus = "0";
    std::vector<CoverSlot> coverSlots;
    // Income: seashells, this and last month's gold hamsters, and the monthly records (the
    // first month is the one an empty request means).
    std::string brokerage = "1234567";
    std::string hamster = "8848";
    std::string monthHamster = "1024";
    std::vector<IncomeMonth> incomeMonths;
    // The users the anchor blocked in this room, oldest first: each room has a list of its own.
    std::vector<int64_t> blockedUsers;
  };

  static constexpr const char* kDemoUser = "demo_anchor";
  static constexpr const char* kDemoPassword = "castnova-demo";
  static constexpr int64_t kDemoMid = 100001;
  static constexpr int64_t kDemoRoomId = 5201;
  // A second anchor without a bound phone (same password), for the flows that need one.
  static constexpr const char* kNoPhoneUser = "demo_nophone";
  static constexpr int64_t kNoPhoneMid = 100002;
  static constexpr int64_t kNoPhoneRoomId = 5202;

  // What the site keeps of what it is sent, so that all it keeps fits its state file: each
  // text as long as the site allows (in UTF-16 units, as the app counts a title), each list at
  // most so long. A request beyond them is refused with kRefusedCode.
  static constexpr size_t kMaxTitleUnits = 20;  // the app's own rule for a room title
  static constexpr size_t kMaxKeywordUnits = 20;
  static constexpr size_t kMaxKeywordsPerRoom = 20;
  static constexpr size_t kMaxNameBytes = 32;
  static constexpr size_t kMaxPasswordBytes = 64;
  static constexpr size_t kMaxCardNumberBytes = 32;
  static constexpr size_t kMaxAccounts = 1000;
  static constexpr size_t kMaxSessionsPerAccount = 16;
  static constexpr size_t kMaxBlockedUsers = 1000;  // in one room
  // In all rooms together: forty full rooms' lists still fit the state file beside everything
  // else at its bounds.
  static constexpr size_t kMaxBlockedUsersOnSite = 40000;
  static constexpr size_t kMaxUploadedImages = 200;
  static constexpr int64_t kRefusedCode = -400;
  // Whether `text` is UTF-8 of at most `units` UTF-16 units.
  static bool fitsUnits(const std::string& text, size_t units);
  // A name or title every screen can show: not made of blanks (or other characters drawn as
  // nothing) alone, and no control characters (a tab or a line break breaks the lines it is
  // shown in; the others show as boxes). Inner blanks and emoji are fine. `text` is valid UTF-8.
  static bool isShowable(std::string_view text);

  // The demo anchor with its room; the login key pair is made on first use.
  SiteState();

  // Guards every field of the state; each is marked GUARDED_BY it.
  base::CheckedMutex& mutex() const RETURN_CAPABILITY(mutex_) { return mutex_; }

  // ---- Accounts and sessions ------------------------------------------------------------------
  Account* accountByName(const std::string& username) REQUIRES(mutex_);
  Account* accountByMid(int64_t mid) REQUIRES(mutex_);
  Account* accountByPhone(const std::string& telephone) REQUIRES(mutex_);
  Account& addAccount(Account account) REQUIRES(mutex_);
  size_t accountCount() const REQUIRES(mutex_) { return accounts_.size(); }
  // A new session of `mid`, valid for `seconds` from `now`: its access key. Expired sessions
  // go, and an account keeps its kMaxSessionsPerAccount latest ones, as a site logs out the
  // oldest device.
  std::string openSession(int64_t mid, int64_t now, int64_t seconds = 30 * 86400) REQUIRES(mutex_);
  // The session of an access key still valid at `now`.
  std::optional<Session> session(const std::string& accessKey, int64_t now) const REQUIRES(mutex_);
  bool renewSession(const std::string& accessKey, int64_t now, int64_t* expires) REQUIRES(mutex_);

  // ---- Login key ------------------------------------------------------------------------------
  const std::string& publicKeyPem() REQUIRES(mutex_);
  const std::string& privateKeyPem() REQUIRES(mutex_);
  // A fresh login hash, remembered for the next login. The kKeptLoginHashes latest stay valid:
  // far more logins than a crowd of apps starts at once may each fetch a hash before the first
  // of them sends its password, and every one of them is still answered.
  static constexpr size_t kKeptLoginHashes = 4096;
  std::string newLoginHash() REQUIRES(mutex_);
  bool takeLoginHash(const std::string& hash) REQUIRES(mutex_);

  // ---- Picture captcha: after `captchaAfterFailures` wrong passwords, or always for SMS -------
  std::string captchaAnswer GUARDED_BY(mutex_) = "k7m2";
  int failedLogins GUARDED_BY(mutex_) = 0;
  int captchaAfterFailures GUARDED_BY(mutex_) = 2;
  // The first SMS request for a phone needs the picture captcha; later ones (resends) do not.
  bool smsNeedsCaptcha GUARDED_BY(mutex_) = true;
  std::set<std::string> smsCaptchaPassed GUARDED_BY(mutex_);
  // The registration and reset codes sent, by phone, until a form uses them.
  std::map<std::string, std::string> smsCodes GUARDED_BY(mutex_);
  std::string nextSmsCode GUARDED_BY(mutex_) = "246810";
  // Every text message the site sent (registration, reset, attestation), as
  // "/passport/sms/peek" tells them: the latest code by phone, and the latest of all.
  std::map<std::string, std::string> smsSent GUARDED_BY(mutex_);
  std::string lastSmsCode GUARDED_BY(mutex_);
  void noteSmsSent(const std::string& telephone, const std::string& code) REQUIRES(mutex_);
  // Told of every text message as it is sent (the program shows each code on its terminal);
  // called with the lock held.
  std::function<void(const std::string& telephone, const std::string& code)> onSmsSent
      GUARDED_BY(mutex_);

  // ---- The anchor's room and the room's world -------------------------------------------------
  Room* roomById(int64_t roomId) REQUIRES(mutex_);
  // The account's room, made (with a stream key of its own) when the account has none yet: a
  // new room has its own empty figures and income records, starting with the month it was
  // made in.
  Room& roomOf(Account& account) REQUIRES(mutex_);
  // Such a new room.
  static Room newRoom(int64_t roomId);
  // A fresh stream key, as the site gives a room it makes.
  static std::string newStreamKey();
  std::map<int64_t, Room> rooms GUARDED_BY(mutex_);
  // The broadcasts started since the program started (each live room's OnAir::order).
  int64_t broadcastsStarted GUARDED_BY(mutex_) = 0;
  // Told as each broadcast starts, with the lock held: the site's crowd (the last one made over
  // the state), since a new broadcast has nobody watching yet, whatever the one before had.
  std::function<void()> onBroadcastStarted GUARDED_BY(mutex_);
  // Told of each room the site takes off the air (RoomLiveness), with the lock let go: the
  // comment servers tell the room's connections (RoomLiveness::tellEndings).
  std::function<void(int64_t roomId)> onBroadcastEnded GUARDED_BY(mutex_);
  nlohmann::ordered_json gifts GUARDED_BY(mutex_);  // the gift catalogue
  std::string commentHost GUARDED_BY(mutex_) = "127.0.0.1";
  int64_t commentPort GUARDED_BY(mutex_) = 2243;
  // The RTMP ingest the push-address reply names (its "addr"; the room's stream key is the
  // "code"), and the CDN provider it names: "live" sends the client to the edge scheduler.
  std::string pushAddress GUARDED_BY(mutex_) = "rtmp://127.0.0.1:1935/live";
  // A real ingest to publish to (the run script's local nginx); when set, the push-address
  // reply hands it out instead of `pushAddress`.
  std::string rtmpIngest GUARDED_BY(mutex_);
  // What the push-address reply hands out.
  const std::string& handedOutPushAddress() const REQUIRES(mutex_) {
    return rtmpIngest.empty() ? pushAddress : rtmpIngest;
  }
  std::string pushProvider GUARDED_BY(mutex_) = "live";
  std::vector<std::string> topics GUARDED_BY(mutex_);  // the hot topics of "Assistant/TopicList"
  // Each room's shield keywords, oldest first (what "getShieldKeyword" answers).
  std::map<int64_t, std::vector<std::string>> shieldKeywords GUARDED_BY(mutex_);
  // Whether a comment is hidden in the room: its text holds one of the room's shield keywords
  // as they stand now. Every way the site sends comments asks this.
  bool hidesComment(int64_t roomId, const std::string& text) const REQUIRES(mutex_);
  // The users blocked in all rooms together.
  size_t blockedUserCount() const REQUIRES(mutex_);
  // The fan-medal ranking of "AppRoom/medalRankList": the fans, first place first. An account
  // whose name is one of theirs is told its place.
  struct MedalFan {
    std::string medalName;
    int64_t level = 1;
    std::string uname;
    int64_t color = 0x61c05a;
  };
  std::vector<MedalFan> medalFans GUARDED_BY(mutex_);
  static std::vector<MedalFan> defaultMedalFans();
  // The largest room cover the live site takes, and the latest covers it was sent (JPEG bytes,
  // the last kKeptUploads of them).
  size_t maxCoverBytes GUARDED_BY(mutex_) = 2 * 1024 * 1024;
  static constexpr size_t kKeptUploads = 16;
  std::vector<std::string> uploadedCovers GUARDED_BY(mutex_);
  // The pictures of the cover slots by cover id, served back at coverPath(id): a picture goes
  // when its slot takes another.
  std::map<std::string, std::string> coverPictures GUARDED_BY(mutex_);
  int64_t nextCoverId GUARDED_BY(mutex_) = 301;
  // Where the site serves a cover picture; a slot keeps this path, and replies make it a link
  // on the host the request came to, so it outlives a restart on another port.
  static std::string coverPath(const std::string& id);
  // A new room's cover slots: the first open, the others opened at levels 10, 20 and 30.
  static constexpr size_t kCoverSlots = 4;
  static std::vector<CoverSlot> defaultCoverSlots(int64_t level);
  // The demo anchor's sample income records.
  static std::vector<IncomeMonth> defaultIncomeMonths();
  // A new room's income records: the month of `now` (seconds since 1970, in the site's time
  // zone), without a record.
  static std::vector<IncomeMonth> newIncomeMonths(int64_t now);

  // ---- Identity attestation (each account's status is its own) ------------------------------
  // Sent to the account's phone (noteSmsSent) when the attestation form asks for it.
  std::string attestationCode GUARDED_BY(mutex_) = "135790";
  // Image id -> URL, the latest kMaxUploadedImages.
  std::map<int64_t, std::string> uploadedImages GUARDED_BY(mutex_);
  int64_t nextImageId GUARDED_BY(mutex_) = 9001;
  size_t maxImageBytes GUARDED_BY(mutex_) = 5 * 1024 * 1024;
  // The ID types the list call offers, in the order the site numbers them.
  std::vector<std::string> idenTypes GUARDED_BY(mutex_) = {
      "身份证", "护照", "港澳居民来往内地通行证", "台湾居民来往大陆通行证", "外籍护照", "其他"};
  // ID numbers that an accepted application has bound already.
  std::set<std::string> boundCardNumbers GUARDED_BY(mutex_);

 private:
  friend class SiteStateFile;  // keeps accounts and sessions across restarts of the program
  void makeKeyPair() REQUIRES(mutex_);

  // Guards every field of the state, public or not: the site's handlers, the crowd and the
  // state file each take it from their own threads.
  mutable base::CheckedMutex mutex_;
  std::vector<Account> accounts_ GUARDED_BY(mutex_);
  std::map<std::string, Session> sessions_ GUARDED_BY(mutex_);
  std::deque<std::string> loginHashes_ GUARDED_BY(mutex_);  // oldest first
  std::string publicKey_ GUARDED_BY(mutex_);
  std::string privateKey_ GUARDED_BY(mutex_);
};

}  // namespace sitesim
