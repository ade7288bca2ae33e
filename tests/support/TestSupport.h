#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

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

// Sets an environment variable for the object's life; the old value (or its absence) returns.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// The repository's root, for reading resources and kept reference files.
std::filesystem::path sourceDir();

// A TCP socket listening on 127.0.0.1 at a free port (stored in `*port`) with the given
// backlog; -1 on failure. The caller closes it.
int listenOnLoopback(int backlog, int* port);

// `piece` `times` times over: the long texts of hostile input.
std::string repeated(std::string_view piece, size_t times);

// JSON within every bound of bytes and list lengths that holds much once read, as a hostile
// reply may: an object of `count` short keys ({"k0":0,"k1":0,...}), and a list of `lists`
// lists of `zeros` zeros each.
std::string jsonOfKeys(size_t count);
std::string jsonListsOfZeros(size_t lists, size_t zeros);

// The process's resident memory now (VmRSS), in megabytes: what benchmarks of hostile input
// report.
double residentMegabytes();

// The folder `name` of the test process `test`, under the system's temporary folder: one that a
// death test's child, which runs the test afresh, finds as the test made it (the test asks with
// getpid(), the child with getppid()).
std::filesystem::path folderOfTestProcess(const std::string& name, pid_t test);

// The temporary files of atomic writes (".NAME.tmp-XXXXXX") under `folder` and its subfolders.
std::vector<std::string> temporaryFilesUnder(const std::filesystem::path& folder);

}  // namespace testsupport
