#include "site-sim/SiteStateFile.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/base/FileUtil.h"
#include "platform/base/Json.h"

namespace sitesim {

namespace {

bool fail(std::string* error, std::string text) {
  if (error)
    *error = std::move(text);
  return false;
}

}  // namespace

SiteStateFile::SiteStateFile(std::shared_ptr<SiteState> state, std::filesystem::path folder)
    : state_(std::move(state)), folder_(std::move(folder)) {}

SiteStateFile::~SiteStateFile() {
  stop();
}

nlohmann::json SiteStateFile::snapshot(const SiteState& state) {
  nlohmann::json accounts = nlohmann::json::array();
  for (const auto& a : state.accounts_) {
    accounts.push_back({{"mid", a.mid},
                        {"username", a.username},
                        {"password", a.password},
                        {"telephone", a.telephone},
                        {"roomId", a.roomId}});
  }
  nlohmann::json sessions = nlohmann::json::object();
  for (const auto& [key, session] : state.sessions_)
    sessions[key] = {{"mid", session.mid}, {"expires", session.expires}};
  nlohmann::json rooms = nlohmann::json::array();
  for (const auto& [id, r] : state.rooms) {
    rooms.push_back({{"roomId", r.roomId},
                     {"title", r.title},
                     {"cover", r.cover},
                     {"fans", r.fans},
                     {"points", r.points},
                     {"onProbation", r.onProbation},
                     {"probationDaysLeft", r.probationDaysLeft},
                     {"streamKey", r.streamKey},
                     {"live", r.live}});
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
          {"blockedUsers", state.blockedUsers},
          {"topics", state.topics},
          {"attestationStatus", state.attestationStatus},
          {"attestationRemark", state.attestationRemark},
          {"uploadedImages", images},
          {"nextImageId", state.nextImageId},
          {"shieldKeywords", shieldKeywords}};
}

bool SiteStateFile::restore(SiteState& state, const nlohmann::json& saved, std::string* error) {
  // Everything is read into copies first, so a bad file changes nothing.
  try {
    if (!saved.is_object() || saved.value("version", 0) != kVersion)
      return fail(error, "not a state file of this version");
    std::vector<SiteState::Account> accounts;
    for (const auto& a : saved.at("accounts")) {
      SiteState::Account account;
      account.mid = a.at("mid").get<int64_t>();
      account.username = a.at("username").get<std::string>();
      account.password = a.at("password").get<std::string>();
      account.telephone = a.at("telephone").get<std::string>();
      account.roomId = a.at("roomId").get<int64_t>();
      accounts.push_back(std::move(account));
    }
    std::map<std::string, SiteState::Session> sessions;
    for (const auto& [key, s] : saved.at("sessions").items())
      sessions[key] =
          SiteState::Session{s.at("mid").get<int64_t>(), s.at("expires").get<int64_t>()};
    std::map<int64_t, SiteState::Room> rooms = state.rooms;
    for (const auto& r : saved.at("rooms")) {
      const int64_t id = r.at("roomId").get<int64_t>();
      SiteState::Room room = rooms.count(id) ? rooms[id] : SiteState::Room{};
      room.roomId = id;
      room.title = r.at("title").get<std::string>();
      room.cover = r.at("cover").get<std::string>();
      room.fans = r.at("fans").get<int64_t>();
      room.points = r.at("points").get<std::string>();
      room.onProbation = r.at("onProbation").get<bool>();
      room.probationDaysLeft = r.at("probationDaysLeft").get<int64_t>();
      // A room kept by an older simulator may have no key: it gets one, as a new room does.
      room.streamKey = r.value("streamKey", std::string());
      if (room.streamKey.empty())
        room.streamKey = SiteState::newStreamKey();
      room.live = r.value("live", false);
      rooms[id] = room;
    }
    auto blocked = saved.at("blockedUsers").get<std::vector<int64_t>>();
    auto topics = saved.at("topics").get<std::vector<std::string>>();
    std::map<int64_t, std::string> images;
    for (const auto& [id, url] : saved.at("uploadedImages").items())
      images[std::stoll(id)] = url.get<std::string>();
    // A state kept by an older simulator has no shield keywords.
    std::map<int64_t, std::vector<std::string>> shieldKeywords;
    if (const auto kept = saved.find("shieldKeywords"); kept != saved.end()) {
      for (const auto& [id, words] : kept->items())
        shieldKeywords[std::stoll(id)] = words.get<std::vector<std::string>>();
    }
    const auto attestationStatus = saved.at("attestationStatus").get<int64_t>();
    auto attestationRemark = saved.at("attestationRemark").get<std::string>();
    const auto nextImageId = saved.at("nextImageId").get<int64_t>();

    state.accounts_ = std::move(accounts);
    state.sessions_ = std::move(sessions);
    state.rooms = std::move(rooms);
    state.blockedUsers = std::move(blocked);
    state.topics = std::move(topics);
    state.attestationStatus = attestationStatus;
    state.attestationRemark = std::move(attestationRemark);
    state.uploadedImages = std::move(images);
    state.shieldKeywords = std::move(shieldKeywords);
    state.nextImageId = nextImageId;
  } catch (const std::exception& e) {
    return fail(error, std::string("unreadable state: ") + e.what());
  }
  return true;
}

bool SiteStateFile::load(std::string* error) {
  std::lock_guard save(saveMutex_);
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
      why = path().string() + " is not JSON";
  }
  if (raw && !saved.is_discarded()) {
    std::lock_guard lock(state_->mutex());
    if (restore(*state_, saved, &why))
      why.clear();
  }
  if (!why.empty()) {
    // Kept for whoever wants to look at it, under a name no earlier copy has.
    std::filesystem::path aside;
    for (int n = 1; n <= kMaxKeptAside && aside.empty(); ++n) {
      std::filesystem::path candidate = path();
      candidate += n == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(n);
      if (std::filesystem::symlink_status(candidate, ec).type() ==
          std::filesystem::file_type::not_found)
        aside = candidate;
    }
    std::string moveError = "no free name beside it";
    if (!aside.empty() && base::FileUtil::move(path(), aside, &moveError))
      return fail(error, why + "; kept it as " + aside.string());
    blocked_ = true;
    return fail(error, why + "; cannot keep it aside (" + moveError + "), so nothing is saved");
  }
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

SiteStateFile::CommentPorts SiteStateFile::commentPorts() const {
  std::lock_guard lock(portsMutex_);
  return ports_;
}

void SiteStateFile::setCommentPorts(CommentPorts ports) {
  std::lock_guard lock(portsMutex_);
  ports_ = ports;
}

std::string SiteStateFile::text() const {
  nlohmann::json kept;
  {
    std::lock_guard lock(state_->mutex());
    kept = snapshot(*state_);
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
  if (!leftRunning_)
    return ended;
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
  return !blocked_;
}

bool SiteStateFile::save(std::string* error) {
  std::lock_guard save(saveMutex_);
  if (blocked_)
    return true;  // load() said so once; the file it could not move aside stays as it is
  std::string text = this->text();
  if (text == lastWritten_)
    return true;
  std::string why;
  if (!base::FileUtil::makeFolders(folder_, 0700, &why))
    return fail(error, why);
  ::chmod(folder_.c_str(), 0700);
  if (!base::FileUtil::writeFileAtomically(path(), text, 0600, &why))
    return fail(error, why);
  lastWritten_ = std::move(text);
  return true;
}

void SiteStateFile::startAutosave(double intervalSeconds) {
  if (thread_.joinable())
    return;
  stopping_ = false;
  thread_ = std::thread([this, intervalSeconds] {
    std::unique_lock lock(waitMutex_);
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::duration<double>(intervalSeconds),
                     [this] { return stopping_; });
      if (stopping_)
        break;
      lock.unlock();
      std::string error;
      if (!save(&error))
        std::fprintf(stderr, "site-sim: %s\n", error.c_str());
      lock.lock();
    }
  });
}

void SiteStateFile::stop() {
  {
    std::lock_guard lock(waitMutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
  std::string error;
  if (!save(&error))
    std::fprintf(stderr, "site-sim: %s\n", error.c_str());
}

}  // namespace sitesim
