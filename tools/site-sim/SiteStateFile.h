#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/FileUtil.h"
#include "site-sim/SiteState.h"
#include "site-sim/StopSignal.h"

namespace sitesim {

// Keeps what a SiteState learns across restarts of the site-sim program: accounts (each with
// its attestation), sessions, rooms (their covers, cover slots, income records and whether
// they are live: a broadcast outlives a restart of the site, as the anchor's stream does), the
// settings the anchor changed (blocked users, shield keywords, topics, uploaded pictures) and
// the program's comment ports. The file "site-state.json" in the given
// folder is read once at start (load) and written whenever what it keeps has changed: checked every
// `interval` seconds by a thread of its own, at once for a request that changed it (keepChange),
// and once more at stop(). Writes are atomic (a
// temporary file renamed over the old one), the folder is 0700 and the file 0600, since it holds
// passwords and access keys.
//
// In-process tests do not make one: their state lives in memory only.
//
// The pictures of the rooms' cover slots are kept beside it, one file each in "covers". Only
// regular files the site wrote there are read or removed: a link (in a picture's place, or in
// the folder's own) is neither followed nor removed, and is told once.
//
// Only a regular file of at most kMaxBytes is read, without waiting on it (a FIFO or a device
// put in its place is refused at once), and a state that has grown past it is not written (the
// site bounds what it keeps so that this does not happen). Whatever stands in the file's place
// and cannot be read or parsed (a file cut short, text of another shape, a folder, a FIFO) is
// reported by load(), leaves the state as it was and is moved aside to
// "site-state.json.corrupt" (or ".corrupt-2", ... when an earlier one is kept), so that
// starting afresh loses none of the accounts it may hold; of those copies the kMaxKeptAside
// latest are kept. When it cannot be moved aside, save() refuses to write over it. A file
// that is a state file but holds entries the site would not have kept (an id that is not
// one, a keyword that is not text or too long) loses those entries only: dropped() tells them.
//
// The file also says whether the program that wrote it was still running (setRunning): a
// program that crashed or was killed leaves "running" set, and the rooms it left live have
// lost their anchor; a clean stop clears it, and its live rooms stay live across the restart.
class SiteStateFile {
 public:
  static constexpr const char* kFileName = "site-state.json";
  static constexpr int kVersion = 1;
  // Far above what thousands of accounts and sessions take.
  static constexpr uint64_t kMaxBytes = 8ull * 1024 * 1024;
  // Unreadable files kept aside at most: the oldest goes for a new one.
  static constexpr int kMaxKeptAside = 10;
  static constexpr const char* kPictureFolder = "covers";
  // How the program answers a change it could not keep: the site's "internal error", with words
  // that say the change was not made and can be asked again later.
  static constexpr int64_t kCannotKeepCode = -500;
  static constexpr const char* kCannotKeepMessage = "服务器暂时无法保存修改，请稍后再试";

  SiteStateFile(std::shared_ptr<SiteState> state, std::filesystem::path folder);
  ~SiteStateFile();
  SiteStateFile(const SiteStateFile&) = delete;
  SiteStateFile& operator=(const SiteStateFile&) = delete;

  std::filesystem::path path() const { return folder_ / kFileName; }

  // Takes the file into the state. A missing file is no error (a first start). False when
  // the file could not be taken; `error` then says why and where it was kept.
  bool load(std::string* error = nullptr);
  // What the last load() left out of the state, one line each.
  std::vector<std::string> dropped() const;
  // False after a load() that could not move an unreadable file aside: nothing will be
  // written over it.
  bool canSave() const;
  // Writes the state when it differs from what was last read or written.
  bool save(std::string* error = nullptr);
  // Writes the state even when it has not changed: whether the folder takes it at all. False
  // too after a load() that could not move an unreadable file aside.
  bool writeNow(std::string* error = nullptr);
  // Runs `change` (a request the site answers) and writes what it changed of the kept state
  // before the answer goes out, so that the site answers nothing as done that it does not keep:
  // true when it changed nothing kept, or the change is written. When the state cannot be
  // written, the change is undone as if it had never been asked (an SMS code it used stays
  // usable), the failure is told on standard error once, and false with `error` saying why.
  bool keepChange(const std::function<void()>& change, std::string* error = nullptr);
  void startAutosave(double intervalSeconds = 0.5);
  // Ends the autosave thread and saves a last time: whether that save kept the state (a failure
  // is told on standard error).
  bool stop();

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

  // Whether the program is running, written with the state from now on: set once it serves,
  // cleared when it stops cleanly.
  void setRunning(bool running);
  // Ends the broadcasts of the rooms a program that did not stop cleanly left live (their
  // stream and heartbeat have stopped with it): their ids. Nothing after a clean stop.
  std::vector<int64_t> endBroadcastsLeftLive();

  // What is kept, as JSON; restore() takes it back (callers hold the state's mutex).
  static nlohmann::json snapshot(const SiteState& state);
  // `dropped` receives the entries left out.
  static bool restore(SiteState& state,
                      const nlohmann::json& saved,
                      std::string* error,
                      std::vector<std::string>* dropped = nullptr);

 private:
  std::shared_ptr<SiteState> state_;
  std::filesystem::path folder_;
  // The text to write; with `newPictures` the cover pictures not written yet, with `pictures`
  // the ids of all of them (callers hold saveMutex_).
  std::string text(std::map<std::string, std::string>* newPictures = nullptr,
                   std::set<std::string>* pictures = nullptr) const;
  // Moves the unreadable file aside: its new path, or empty (`why` says why). `note` tells
  // the copies dropped for it (callers hold saveMutex_).
  std::filesystem::path keepAside(std::string* note, std::string* why);
  std::filesystem::path picturePath(const std::string& id) const;
  // Why the pictures' folder is not one the site keeps pictures in (a link, a file), or none.
  std::optional<std::string> picturesFolderRefusal() const;
  // Removes the picture file `name` in the pictures' folder, when it is one the site wrote.
  void removeOwnPicture(const std::string& name) const;
  // Takes the kept cover pictures into the state (callers hold saveMutex_).
  void loadPictures();
  // Writes `text` with the pictures that changed, unless it is what was written last (callers
  // hold saveMutex_). What is written with Flush::Later is flushed by the next save().
  bool write(const std::string& text,
             std::map<std::string, std::string> newPictures,
             const std::set<std::string>& pictures,
             std::string* error,
             base::FileUtil::Flush flush = base::FileUtil::Flush::Now);
  // Says a failure to write on standard error, once until a write succeeds or it changes
  // (callers hold saveMutex_).
  void tell(const std::string& error);
  // What keepChange() puts back of the state when a change cannot be kept.
  struct Undo;
  Undo undoOf() const;
  void putBack(Undo undo);

  // Held through a load or a save, so that the autosave thread and the program's own calls
  // never write the file at once.
  mutable base::CheckedMutex saveMutex_;
  std::vector<std::string> dropped_ GUARDED_BY(saveMutex_);
  // The cover pictures in the folder.
  std::set<std::string> writtenPictures_ GUARDED_BY(saveMutex_);
  std::string lastWritten_ GUARDED_BY(saveMutex_);
  std::string toldFailure_ GUARDED_BY(saveMutex_);
  // Files keepChange() wrote without waiting for the disk.
  std::set<std::filesystem::path> unflushed_ GUARDED_BY(saveMutex_);
  // The pictures' folder was said not to be one of the site's own.
  bool picturesRefusalTold_ GUARDED_BY(saveMutex_) = false;
  // An unreadable file that could not be moved aside is there.
  bool blocked_ GUARDED_BY(saveMutex_) = false;
  bool leftRunning_ GUARDED_BY(saveMutex_) = false;  // what load() found
  mutable base::CheckedMutex portsMutex_;
  CommentPorts ports_ GUARDED_BY(portsMutex_);
  bool running_ GUARDED_BY(portsMutex_) = false;
  StopSignal stop_;
  std::thread thread_;
};

}  // namespace sitesim
