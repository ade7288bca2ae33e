#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Value.h"

namespace base {

// The phone platform's user-defaults store: a dictionary of property-list values per store,
// kept in memory, read from disk at first use and written back by synchronize().
//
// There is the standard store and any number of named suites; each is one property-list file
// under AppFolders::preferences() ("<bundle identifier>.plist" for the standard store,
// "<suite name>.plist" for a suite, with unsafe characters of the name escaped), created 0600
// in a 0700 folder. The file is read once, lazily, and its folder fixed at that moment.
// synchronize() writes the file atomically when something changed; dirty stores are also
// written when the process exits normally (synchronizeAll()).
//
// Registered defaults answer reads of keys never written and are never stored. Every member
// may be called from any thread.
//
// A file that is there but cannot be opened or read is no corrupt one, nor is a folder (or
// anything else that is no file) in its place, nor a file behind a folder the app may not read:
// each stays where it is, unwritten (unreadableFile()).
//
// A file is at most kMaxFileSize: settings are small, and a larger file (which would take
// several times its size in memory to read) is set aside unread as a corrupt one is, as
// "<file>.corrupt". Nor is a store grown beyond it written: its file keeps the last contents
// that can be read back.
class UserDefaults {
 public:
  static constexpr uint64_t kMaxFileSize = 2ull * 1024 * 1024;

  // The shared standard store.
  static UserDefaults& standardUserDefaults();
  // The shared store of a named suite, one per name. An empty name, or the application's own
  // identifier, answers the standard store.
  static UserDefaults& suite(std::string_view name);

  // Writes every loaded store that has unwritten changes.
  static void synchronizeAll();
  // Called, outside the store's lock, when a store gets its first unwritten change since it
  // was last written. The application uses it to schedule a synchronize() shortly after, as
  // the platform saves changes on its own; without a handler, changes are written by
  // synchronize() and at a normal exit. Null removes the handler.
  static void setChangeHandler(std::function<void(UserDefaults&)> handler);
  // Tests: forget the in-memory state of every shared store (values and registered defaults),
  // as a process restart would; the next use reads the files again, from the app home of
  // that moment. With `synchronizeFirst`, unwritten changes are written first (a normal exit);
  // without, they are lost (a crash).
  static void resetSharedInstancesForTesting(bool synchronizeFirst = true);

  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // "" for the standard store.
  const std::string& suiteName() const { return suiteName_; }
  // The file the store is (or will be) kept in.
  std::filesystem::path filePath() const;

  // Merges into the registration domain (kept in memory only).
  void registerDefaults(const Value::Dictionary& defaults);

  // The stored value, else the registered default, else null.
  Value objectForKey(std::string_view key) const;
  // A text as itself, a number as its text ("%@": 12, 0.5, 1 for YES); nullopt for a missing
  // value or another kind.
  std::optional<std::string> stringForKey(std::string_view key) const;
  // The value when it is an array (dictionary), else null.
  Value arrayForKey(std::string_view key) const;
  Value dictionaryForKey(std::string_view key) const;
  std::optional<Value::Bytes> dataForKey(std::string_view key) const;
  // Numbers convert; texts read by the platform's rules ("  42abc" is 42, saturating);
  // anything else is 0.
  int64_t integerForKey(std::string_view key) const;
  float floatForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  // A number is true when not zero; a text "YES"/"true" (any case) is true, "NO"/"false"
  // false, any other text true when its integer value is not zero; anything else false.
  bool boolForKey(std::string_view key) const;

  // A null value removes the key. Null entries inside arrays and dictionaries are dropped,
  // as a property list cannot hold them.
  void setObject(std::string_view key, Value value);
  void setInteger(std::string_view key, int64_t value);
  // Stored as a 32-bit float: 0.55 reads back as 0.550000011920929.
  void setFloat(std::string_view key, float value);
  void setDouble(std::string_view key, double value);
  void setBool(std::string_view key, bool value);
  void removeObjectForKey(std::string_view key);

  // Writes the file when something changed since the last write. False when it could not be
  // written, or would be larger than kMaxFileSize (the changes stay in memory and the next
  // call tries again).
  bool synchronize();

  // Registered defaults overlaid with the stored values.
  Value::Dictionary dictionaryRepresentation() const;
  // Only the stored values (what the file holds after synchronize()).
  Value::Dictionary persistentDomain() const;

  // The last load or write failure, for diagnostics; "" when none.
  std::string lastError() const;
  // Why the store's file could not be opened or read (its permissions, a failing disk, no file
  // in its place, a folder that may not be read), naming the file and the cause; "" when it
  // was read or is not there. Such a file is left as it is, and never written over while the
  // store lasts: the store starts empty and keeps its changes in memory only.
  std::string unreadableFile() const;
  // What keeps the store from its file when the file is left as it is (unreadableFile()).
  enum class Unreadable {
    None,               // the file was read, or is not there
    File,               // it may not be opened or read: its permissions, a failing disk, a
                        // FIFO or a device in its place
    ItsFolder,          // the folder that holds it may not be read: its permissions
    AFolderInItsPlace,  // a folder stands where the file belongs
  };
  Unreadable unreadableKind() const;

 private:
  explicit UserDefaults(std::string suiteName);
  friend struct UserDefaultsRegistry;

  // The *Locked functions are called with mutex_ held (checked).
  void ensureLoadedLocked() const;
  const Value* findLocked(std::string_view key) const;
  // True when the store went from clean to dirty.
  bool storeLocked(std::string_view key, Value value);
  void resetLocked();

  const std::string suiteName_;
  // Orders file writes (synchronize() and the test reset); taken before mutex_.
  CheckedMutex writeMutex_;
  mutable CheckedMutex mutex_;
  mutable bool loaded_ GUARDED_BY(mutex_) = false;
  mutable std::filesystem::path path_ GUARDED_BY(mutex_);
  mutable Value::Dictionary values_ GUARDED_BY(mutex_);
  mutable std::string lastError_ GUARDED_BY(mutex_);
  mutable std::string unreadable_ GUARDED_BY(mutex_);  // unreadableFile()
  mutable Unreadable unreadableKind_ GUARDED_BY(mutex_) = Unreadable::None;
  Value::Dictionary registered_ GUARDED_BY(mutex_);
  bool dirty_ GUARDED_BY(mutex_) = false;
  // Counts changes, so a write knows whether it caught the last one.
  uint64_t generation_ GUARDED_BY(mutex_) = 0;
};

}  // namespace base
