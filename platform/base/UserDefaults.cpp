/*
 * Implements the per-suite settings stores: a process-wide registry hands out one UserDefaults per
 * suite name, each loaded lazily from its property-list file on first access and written back
 * atomically by synchronize(). Public members take the store's mutex_ and work through the *Locked
 * helpers; synchronize() takes writeMutex_ first, so file writes stay ordered while reads and sets
 * go on during the disk work. A change counter and a dirty flag let a write know whether it caught
 * every change, and the change handler hears only of a store's first change after a write. Files
 * that cannot be read are either left untouched or moved aside as corrupt.
 */
#include "platform/base/UserDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/AppFolders.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "platform/base/PropertyList.h"

namespace base {

// Every shared store lives here for the life of the process, so references handed out stay
// valid across a test reset. Never destroyed: the exit-time write runs after static
// destructors may have started.
struct UserDefaultsRegistry {
  CheckedMutex mutex;
  // Keyed by suite name, "" for the standard store; entries are never erased, so the references
  // store() returns stay valid.
  std::map<std::string, std::unique_ptr<UserDefaults>, std::less<>> stores GUARDED_BY(mutex);
  std::function<void(UserDefaults&)> changeHandler GUARDED_BY(mutex);

  static UserDefaultsRegistry& get() {
    static UserDefaultsRegistry* registry = [] {
      auto* r = new UserDefaultsRegistry;
      // Registered once, together with the registry, so dirty stores are written at a normal exit.
      std::atexit([] { UserDefaults::synchronizeAll(); });
      return r;
    }();
    return *registry;
  }

  UserDefaults& store(const std::string& name) {
    std::lock_guard lock(mutex);
    auto it = stores.find(name);
    if (it == stores.end()) {
      // The constructor is private; the registry, a friend, builds each store once per name.
      it = stores.emplace(name, std::unique_ptr<UserDefaults>(new UserDefaults(name))).first;
    }
    return *it->second;
  }

  std::vector<UserDefaults*> all() {
    std::lock_guard lock(mutex);
    // Raw pointers are returned so callers can synchronize each store without holding the registry
    // lock.
    std::vector<UserDefaults*> out;
    for (auto& [name, store] : stores)
      out.push_back(store.get());
    return out;
  }
};

namespace {

// A suite name as a file name: letters, digits, '-', '_' and '.' stand; every other byte,
// and a leading '.', becomes %XX, so no name can leave the folder or hide its file.
std::string fileNameOfSuite(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A '.' counts as plain only after the first byte: ".x" becomes "%2Ex.plist" and "a/b" becomes
    // "a%2Fb.plist".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || (c == '.' && i > 0);
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out + ".plist";
}

// Property lists cannot hold null; drop it at every level so memory matches the file.
void dropNulls(Value& value) {
  if (value.isArray()) {
    auto& items = value.arrayItems();
    // Nulls are erased first, then each remaining item is cleaned in turn, so nested arrays and
    // dictionaries lose theirs too.
    std::erase_if(items, [](const Value& v) { return v.isNull(); });
    for (Value& item : items)
      dropNulls(item);
  } else if (value.isDictionary()) {
    auto& items = value.dictionaryItems();
    std::erase_if(items, [](const auto& entry) { return entry.second.isNull(); });
    for (auto& [key, item] : items)
      dropNulls(item);
  }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // ASCII-only folding: adding 32 turns 'A'..'Z' into 'a'..'z'; every other byte compares as it
    // is.
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y + 32);
    if (x != y)
      return false;
  }
  return true;
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
  return UserDefaultsRegistry::get().store(std::string());
}

UserDefaults& UserDefaults::suite(std::string_view name) {
  // Both map to the single store keyed by "", so writes through either share one file and one
  // state.
  if (name.empty() || name == AppFolders::bundleIdentifier())
    return standardUserDefaults();
  return UserDefaultsRegistry::get().store(std::string(name));
}

void UserDefaults::synchronizeAll() {
  for (UserDefaults* store : UserDefaultsRegistry::get().all())
    store->synchronize();
}

void UserDefaults::setChangeHandler(std::function<void(UserDefaults&)> handler) {
  auto& registry = UserDefaultsRegistry::get();
  std::lock_guard lock(registry.mutex);
  registry.changeHandler = std::move(handler);
}

void UserDefaults::resetSharedInstancesForTesting(bool synchronizeFirst) {
  for (UserDefaults* store : UserDefaultsRegistry::get().all()) {
    if (synchronizeFirst)
      store->synchronize();
    // Same order as synchronize(): writeMutex_ before mutex_, so no write is under way while the
    // state is cleared.
    std::lock_guard writeLock(store->writeMutex_);
    std::lock_guard lock(store->mutex_);
    store->resetLocked();
  }
}

UserDefaults::UserDefaults(std::string suiteName) : suiteName_(std::move(suiteName)) {}

void UserDefaults::resetLocked() {
  BASE_DCHECK_HELD(mutex_);
  // With loaded_ false, the next access reads the file again from the folder AppFolders gives at
  // that moment.
  loaded_ = false;
  path_.clear();
  values_.clear();
  registered_.clear();
  lastError_.clear();
  unreadable_.clear();
  unreadableKind_ = Unreadable::None;
  dirty_ = false;
  ++generation_;
}

std::filesystem::path UserDefaults::filePath() const {
  std::lock_guard lock(mutex_);
  // After loading, the path fixed at load time is answered even if the folders have changed since.
  if (loaded_)
    return path_;
  const std::string name = suiteName_.empty() ? AppFolders::bundleIdentifier() : suiteName_;
  return AppFolders::preferences() / fileNameOfSuite(name);
}

void UserDefaults::ensureLoadedLocked() const {
  BASE_DCHECK_HELD(mutex_);
  if (loaded_)
    return;
  // Set before reading, so a missing, unreadable or corrupt file is tried once per load rather
  // than on every access.
  loaded_ = true;
  const std::string name = suiteName_.empty() ? AppFolders::bundleIdentifier() : suiteName_;
  path_ = AppFolders::preferences() / fileNameOfSuite(name);
  values_.clear();
  FileUtil::ReadError readError;
  const std::optional<std::string> text = FileUtil::readFile(path_, readError, kMaxFileSize);
  using ReadKind = FileUtil::ReadError::Kind;
  // No file: the store starts empty and a later synchronize() creates it.
  if (!text && readError.kind == ReadKind::Missing)
    return;
  if (!text &&
      (readError.kind == ReadKind::Unreadable || readError.kind == ReadKind::NotRegularFile)) {
    // There but not to be opened or read (its permissions, a failing disk, a folder it may not
    // enter), or no file at all (a folder or a FIFO put in its place): nothing says it is a
    // corrupt file, so it stays where it is and nothing is written over it this run; what it
    // holds (the login among it) comes back once it can be read.
    unreadable_ = readError.text;
    unreadableKind_ = Unreadable::File;
    const std::filesystem::path folder = path_.parent_path();
    struct stat st;
    // stat on "<folder>/." fails with EACCES when the folder itself may not be searched, which
    // tells ItsFolder apart from a file with its own permissions.
    if (readError.kind == ReadKind::NotRegularFile && FileUtil::isFolder(path_)) {
      unreadableKind_ = Unreadable::AFolderInItsPlace;
      unreadable_ = path_.string() + " is a folder, not a file";
    } else if (readError.kind == ReadKind::Unreadable && ::stat((folder / ".").c_str(), &st) != 0 &&
               errno == EACCES) {
      // Whether the file is there at all cannot be known: the folder keeps it from the app.
      unreadableKind_ = Unreadable::ItsFolder;
      unreadable_ += ": the folder " + folder.string() + " may not be read";
    }
    // A non-empty unreadable_ is what makes synchronize() refuse to write this store.
    lastError_ = unreadable_;
    Log::write("settings: cannot be read: " + unreadable_ +
               "; left as it is and not written over; this run starts without the settings and "
               "keeps none of its changes");
    return;
  }
  // Any other read failure, such as a file over kMaxFileSize, keeps readError's text and falls
  // through to the set-aside path below, as does text that does not parse.
  std::string error = readError.text;
  std::optional<Value> root;
  if (text) {
    std::string parseError;
    root = PropertyList::readXml(*text, &parseError);
    if (!root)
      error = path_.string() + ": " + parseError;
  }
  if (root && root->isDictionary()) {
    // The file's dictionary becomes the stored values; registered defaults stay apart in
    // registered_.
    values_ = std::move(root->dictionaryItems());
    // A file left readable by others by an older writer is closed down now.
    if (auto mode = FileUtil::permissions(path_); mode && (*mode & 077) != 0) {
      ::chmod(path_.c_str(), 0600);
    }
    return;
  }
  // An unreadable file is kept aside rather than overwritten by the next write, so whatever
  // it held can still be looked at; the store starts empty.
  lastError_ = root ? path_.string() + ": the top level is not a dictionary" : error;
  // unreadable_ stays empty on this path, so the next synchronize() writes a fresh file where the
  // original was.
  std::filesystem::path aside = path_;
  aside += ".corrupt";
  std::string moveError;
  const bool moved = FileUtil::move(path_, aside, &moveError);
  Log::write("settings: cannot be read: " + lastError_ +
             (moved ? "; kept aside as " + aside.string() : "; " + moveError) + "; starting empty");
}

const Value* UserDefaults::findLocked(std::string_view key) const {
  BASE_DCHECK_HELD(mutex_);
  ensureLoadedLocked();
  auto it = values_.find(key);
  if (it != values_.end())
    return &it->second;
  // Stored values shadow registered defaults: a stored key hides its default until it is removed.
  auto reg = registered_.find(key);
  if (reg != registered_.end())
    return &reg->second;
  return nullptr;
}

bool UserDefaults::storeLocked(std::string_view key, Value value) {
  BASE_DCHECK_HELD(mutex_);
  ensureLoadedLocked();
  // Removing a key that was never stored changes nothing: no dirty flag, no generation step and no
  // handler call.
  if (value.isNull()) {
    auto it = values_.find(key);
    if (it == values_.end())
      return false;
    values_.erase(it);
  } else {
    dropNulls(value);
    values_.insert_or_assign(std::string(key), std::move(value));
  }
  // Only the clean-to-dirty step reports true, so the change handler runs once per batch of
  // changes between writes.
  const bool becameDirty = !dirty_;
  dirty_ = true;
  ++generation_;
  return becameDirty;
}

void UserDefaults::registerDefaults(const Value::Dictionary& defaults) {
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : defaults) {
    if (value.isNull())
      continue;
    // Copied so that nulls can be dropped without touching the caller's dictionary.
    Value copy = value;
    dropNulls(copy);
    registered_.insert_or_assign(key, std::move(copy));
  }
}

Value UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Value* v = findLocked(key);
  return v ? *v : Value();
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Value* v = findLocked(key);
  if (!v)
    return std::nullopt;
  if (v->isString())
    return v->string();
  if (v->isNumber())
    return v->stringValue();
  return std::nullopt;
}

Value UserDefaults::arrayForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Value* v = findLocked(key);
  return v && v->isArray() ? *v : Value();
}

Value UserDefaults::dictionaryForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Value* v = findLocked(key);
  return v && v->isDictionary() ? *v : Value();
}

std::optional<Value::Bytes> UserDefaults::dataForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Value* v = findLocked(key);
  if (!v || !v->isBytes())
    return std::nullopt;
  return v->bytes();
}

int64_t UserDefaults::integerForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Value* v = findLocked(key);
  // Texts convert as numbers do; an array, dictionary or bytes value reads as 0.
  return v && (v->isNumber() || v->isString()) ? v->intValue() : 0;
}

float UserDefaults::floatForKey(std::string_view key) const {
  return static_cast<float>(doubleForKey(key));
}

double UserDefaults::doubleForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Value* v = findLocked(key);
  return v && (v->isNumber() || v->isString()) ? v->doubleValue() : 0.0;
}

bool UserDefaults::boolForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Value* v = findLocked(key);
  if (!v)
    return false;
  if (v->isNumber())
    return v->boolValue();
  if (!v->isString())
    return false;
  const std::string& text = v->string();
  if (equalsIgnoringCase(text, "yes") || equalsIgnoringCase(text, "true"))
    return true;
  if (equalsIgnoringCase(text, "no") || equalsIgnoringCase(text, "false"))
    return false;
  // Any other text goes by its integer value: "1" is true, "0" is false.
  return v->intValue() != 0;
}

void UserDefaults::setObject(std::string_view key, Value value) {
  bool becameDirty;
  {
    std::lock_guard lock(mutex_);
    becameDirty = storeLocked(key, std::move(value));
  }
  if (!becameDirty)
    return;
  std::function<void(UserDefaults&)> handler;
  {
    auto& registry = UserDefaultsRegistry::get();
    std::lock_guard lock(registry.mutex);
    // Copied under the registry lock and called after it is released, so the handler may call back
    // into this store or replace itself with no lock held.
    handler = registry.changeHandler;
  }
  if (handler)
    handler(*this);
}

void UserDefaults::setInteger(std::string_view key, int64_t value) {
  setObject(key, Value(value));
}

void UserDefaults::setFloat(std::string_view key, float value) {
  setObject(key, Value(static_cast<double>(value)));
}

void UserDefaults::setDouble(std::string_view key, double value) {
  setObject(key, Value(value));
}

void UserDefaults::setBool(std::string_view key, bool value) {
  setObject(key, Value(value));
}

void UserDefaults::removeObjectForKey(std::string_view key) {
  setObject(key, Value());
}

bool UserDefaults::synchronize() {
  std::lock_guard writeLock(writeMutex_);
  Value snapshot;
  std::filesystem::path path;
  uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    // Nothing to write: a store never loaded, or unchanged since its last write, reports success.
    if (!loaded_ || !dirty_)
      return true;
    if (!unreadable_.empty()) {
      lastError_ = "not written: " + path_.string() + " could not be read and stays as it is";
      return false;
    }
    // A snapshot lets the file be built and written without mutex_, so reads and sets may go on
    // meanwhile.
    snapshot = Value(values_);
    path = path_;
    generation = generation_;
  }
  // The folder was made when the store was loaded; make it again (one level) only if it was
  // removed meanwhile, never a whole tree that has gone away.
  ::mkdir(path.parent_path().c_str(), 0700);
  std::string error;
  const std::string text = PropertyList::writeXml(snapshot);
  bool ok = false;
  // The same limit the read applies, so a written file can always be read back; when it is
  // exceeded, the old file stays as it was.
  if (text.size() > kMaxFileSize) {
    error = "not written: " + path.string() + " would take " + std::to_string(text.size()) +
            " bytes, more than the " + std::to_string(kMaxFileSize) + " it may be read back with";
  } else {
    ok = FileUtil::writeFileAtomically(path, text, 0600, &error);
  }
  std::lock_guard lock(mutex_);
  if (!ok) {
    lastError_ = error;
    return false;
  }
  // E.g. the snapshot saw generation 5 and a set during the write made it 6: dirty_ stays true and
  // the next synchronize() writes again.
  if (generation_ == generation)
    dirty_ = false;
  return true;
}

Value::Dictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  // Starts from the registered defaults, then stored values overwrite them key by key.
  Value::Dictionary out = registered_;
  for (const auto& [key, value] : values_)
    out.insert_or_assign(key, value);
  return out;
}

Value::Dictionary UserDefaults::persistentDomain() const {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  return values_;
}

std::string UserDefaults::unreadableFile() const {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  return unreadable_;
}

UserDefaults::Unreadable UserDefaults::unreadableKind() const {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  return unreadableKind_;
}

std::string UserDefaults::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

}  // namespace base
