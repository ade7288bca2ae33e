#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "site-sim/SiteState.h"

namespace sitesim {

// Keeps what a SiteState learns across restarts of the site-sim program: accounts, sessions,
// rooms (and whether they are live: a broadcast outlives a restart of the site, as the
// anchor's stream does), the settings the anchor changed (blocked users, topics, attestation,
// uploaded pictures) and the program's comment ports. The file "site-state.json" in the given
// folder is read once at start (load) and written whenever what it keeps has changed: checked every
// `interval` seconds by a thread of its own, and once more at stop(). Writes are atomic (a
// temporary file renamed over the old one), the folder is 0700 and the file 0600, since it holds
// passwords and access keys.
//
// In-process tests do not make one: their state lives in memory only.
//
// A file that cannot be read or parsed is reported by load() and leaves the state as it was
// (the program starts fresh and overwrites it at the next change).
class SiteStateFile {
 public:
  static constexpr const char* kFileName = "site-state.json";
  static constexpr int kVersion = 1;

  SiteStateFile(std::shared_ptr<SiteState> state, std::filesystem::path folder);
  ~SiteStateFile();
  SiteStateFile(const SiteStateFile&) = delete;
  SiteStateFile& operator=(const SiteStateFile&) = delete;

  std::filesystem::path path() const { return folder_ / kFileName; }

  // Takes the file into the state. A missing file is no error (a first start).
  bool load(std::string* error = nullptr);
  // Writes the state when it differs from what was last read or written.
  bool save(std::string* error = nullptr);
  void startAutosave(double intervalSeconds = 0.5);
  // Ends the autosave thread and saves a last time.
  void stop();

  // The program's comment servers' ports, kept with the state so that a restarted program can
  // listen on them again and a room's comment connection finds them on its reconnect. Both 0
  // when the file held none (a first start, or a state kept by a test).
  struct CommentPorts {
    uint16_t v1 = 0;
    uint16_t v2 = 0;
  };
  CommentPorts commentPorts() const;
  // Written with the state from now on.
  void setCommentPorts(CommentPorts ports);

  // What is kept, as JSON; restore() takes it back (callers hold the state's mutex).
  static nlohmann::json snapshot(const SiteState& state);
  static bool restore(SiteState& state, const nlohmann::json& saved, std::string* error);

 private:
  std::shared_ptr<SiteState> state_;
  std::filesystem::path folder_;
  std::string text() const;

  std::string lastWritten_;
  mutable std::mutex portsMutex_;
  CommentPorts ports_;
  std::mutex saveMutex_;
  std::mutex waitMutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace sitesim
