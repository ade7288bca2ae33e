/*
 * Finds the application's folders, creating each one with owner-only permissions every time it is
 * asked for, and the read-only resources folder, which is never created. A process-wide State,
 * reached only through state() and its mutex, holds the optional home override and the bundle
 * identifier. home() copies the override under the lock and does the environment and filesystem
 * work after releasing it. Every other folder is built from home() or library(), so each call
 * rebuilds the whole chain. preferences() alone asks ensureFolder to take group and other access
 * away from a folder that already exists.
 */
#include "platform/base/AppFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/base/FileUtil.h"

namespace base {

namespace {

struct State {
  CheckedMutex mutex;
  AppFolders::Path homeOverride GUARDED_BY(mutex);
  std::string bundleIdentifier GUARDED_BY(mutex) = "Castnova";
};

State& state() {
  static State* s = new State;  // never destroyed: used from other objects' destructors
  return *s;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Used only when there is no override and CASTNOVA_HOME is unset. With XDG_DATA_HOME="cache/dir"
// (relative) and HOME="/u", the result is /u/.local/share/Castnova. With HOME also unset or empty,
// /tmp stands in for it.
AppFolders::Path defaultHome() {
  std::string xdg = environment("XDG_DATA_HOME");
  // The XDG rules ignore a relative path here.
  if (!xdg.empty() && xdg[0] == '/')
    return AppFolders::Path(xdg) / "Castnova";
  std::string userHome = environment("HOME");
  if (userHome.empty())
    userHome = "/tmp";
  return AppFolders::Path(userHome) / ".local" / "share" / "Castnova";
}

// Makes `path` (and missing parents) 0700. With `closeDown`, a folder that already exists but
// is open to others is made private: settings and session files live there.
AppFolders::Path ensureFolder(const AppFolders::Path& path, bool closeDown = false) {
  // The result of makeFolders is not checked, so the path is returned whether or not it exists.
  // preferencesWriteProblem() is the way to learn why a folder could not be made.
  if (!FileUtil::isFolder(path)) {
    FileUtil::makeFolders(path, 0700);
  } else if (auto mode = FileUtil::permissions(path); closeDown && mode && (*mode & 077) != 0) {
    struct stat st;
    // Only the owner can change a folder's mode, so a folder owned by another user is left as it
    // is.
    if (::stat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid()) {
      ::chmod(path.c_str(), *mode & 0700);
    }
  }
  return path;
}

}  // namespace

AppFolders::Path AppFolders::home() {
  Path path;
  {
    std::lock_guard lock(state().mutex);
    // Only the copy is made under the lock. The environment reads and folder creation below run
    // unlocked, so a concurrent setHome() may take effect only on the next call.
    path = state().homeOverride;
  }
  if (path.empty()) {
    std::string env = environment("CASTNOVA_HOME");
    path = env.empty() ? defaultHome() : Path(env);
  }
  return ensureFolder(path);
}

AppFolders::Path AppFolders::documents() {
  return ensureFolder(home() / "Documents");
}

AppFolders::Path AppFolders::library() {
  return ensureFolder(home() / "Library");
}

AppFolders::Path AppFolders::caches() {
  return ensureFolder(library() / "Caches");
}

AppFolders::Path AppFolders::preferences() {
  // Only the Preferences folder itself is closed down; Library above it gets the plain
  // ensureFolder that home() and library() use.
  return ensureFolder(library() / "Preferences", true);
}

std::string AppFolders::preferencesWriteProblem() {
  // The path is built by hand rather than through preferences(), so that makeFolders can report
  // its failure in `error`. home() still runs ensureFolder on the home itself.
  const Path folder = home() / "Library" / "Preferences";
  std::string error;
  if (!FileUtil::makeFolders(folder, 0700, &error))
    return error;
  const Path probe = folder / ".write-check";
  // An empty probe written atomically with mode 0600 is the actual test of whether the folder can
  // be written. It is removed straight after, and the result of the removal is not checked.
  if (!FileUtil::writeFileAtomically(probe, "", 0600, &error))
    return error;
  FileUtil::remove(probe);
  return {};
}

void AppFolders::setHome(const Path& path) {
  std::lock_guard lock(state().mutex);
  state().homeOverride = path;
}

// The order is CASTNOVA_RESOURCES, then CASTNOVA_SOURCE_DIR/resources, then the compile-time
// CASTNOVA_SOURCE_DIR, and only when that macro is absent the working directory's resources. An
// empty environment value counts as unset.
AppFolders::Path AppFolders::resources() {
  std::string env = environment("CASTNOVA_RESOURCES");
  if (!env.empty())
    return Path(env);
  std::string source = environment("CASTNOVA_SOURCE_DIR");
  if (!source.empty())
    return Path(source) / "resources";
#ifdef CASTNOVA_SOURCE_DIR
  return Path(CASTNOVA_SOURCE_DIR) / "resources";
#else
  return std::filesystem::current_path() / "resources";
#endif
}

AppFolders::Path AppFolders::resource(const std::string& relativePath) {
  // With std::filesystem, joining an absolute relativePath replaces the resources folder entirely,
  // so "/x" gives "/x" rather than a file below resources.
  return resources() / relativePath;
}

std::string AppFolders::bundleIdentifier() {
  std::lock_guard lock(state().mutex);
  return state().bundleIdentifier;
}

void AppFolders::setBundleIdentifier(const std::string& identifier) {
  std::lock_guard lock(state().mutex);
  // An empty identifier puts the default back rather than storing "".
  state().bundleIdentifier = identifier.empty() ? std::string("Castnova") : identifier;
}

}  // namespace base
