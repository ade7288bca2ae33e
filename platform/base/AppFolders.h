#pragma once

#include <filesystem>
#include <string>

namespace base {

// Where the application keeps its files: an app home with the phone platform's folders
// (Documents, Library, Library/Caches, Library/Preferences), and the read-only resources that
// ship with it.
//
// The home is, in order: the path given to setHome(), the environment setting CASTNOVA_HOME,
// else $XDG_DATA_HOME/Castnova or ~/.local/share/Castnova. Folders are created 0700 when first
// asked for. All functions may be called from any thread.
class AppFolders {
 public:
  using Path = std::filesystem::path;

  static Path home();
  static Path documents();
  static Path library();
  static Path caches();
  static Path preferences();

  // Why no file can be kept in the preferences folder (a home on a read-only mount, a file
  // where a folder belongs, a folder the user may not write), naming the path and the cause;
  // "" when one can. Finds out by making the folder and writing and removing a small file
  // there.
  static std::string preferencesWriteProblem();

  // Overrides the home (tests point it at a temporary folder); an empty path goes back to
  // the environment and default.
  static void setHome(const Path& path);

  // Resources: the environment setting CASTNOVA_RESOURCES, else <source folder>/resources.
  static Path resources();
  // A file below the resources folder.
  static Path resource(const std::string& relativePath);

  // The application's identifier, naming its standard defaults file and its folder under
  // Library. "Castnova" unless set.
  static std::string bundleIdentifier();
  static void setBundleIdentifier(const std::string& identifier);
};

}  // namespace base
