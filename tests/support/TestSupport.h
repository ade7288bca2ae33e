#pragma once

#include <filesystem>
#include <string>

#include "platform/base/Clock.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The repository's root, for reading resources and kept reference files.
std::filesystem::path sourceDir();

}  // namespace testsupport
