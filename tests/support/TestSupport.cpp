/*
 * Helpers the tests share: a uniquely named temporary folder and an environment variable, each
 * putting things back as they were when the object goes; the repository root; a loopback listening
 * socket; long strings and large JSON texts built to size; the process's resident memory read from
 * /proc; and a search for leftover temporary files.
 */
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  // Up to 100 random names are tried, and create_directory answers false when a name already
  // exists, so a clash just draws again; after 100 failures the process aborts rather than hand
  // back an empty path.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate =
        base / ("castnova-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  // had_ keeps absence apart from an empty value, so the destructor unsets a variable that was not
  // set instead of leaving it set to nothing.
  if (had_)
    old_ = old;
  ::setenv(name, value, 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    ::setenv(name_.c_str(), old_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

std::filesystem::path sourceDir() {
  // The environment overrides the compiled-in root, and the working folder is the last resort.
  if (const char* env = std::getenv("CASTNOVA_SOURCE_DIR"))
    return env;
#ifdef CASTNOVA_SOURCE_DIR
  return CASTNOVA_SOURCE_DIR;
#else
  return std::filesystem::current_path();
#endif
}

int listenOnLoopback(int backlog, int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // sin_port is still 0 here, so the kernel picks a free port, and getsockname reads back which
  // one it chose.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

std::string jsonOfKeys(size_t count) {
  std::string out = "{";
  for (size_t i = 0; i < count; ++i)
    out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return out + "}";
}

std::string jsonListsOfZeros(size_t lists, size_t zeros) {
  // zeros = 3 gives [0,0,0] and zero gives []; the outer list joins `lists` copies the same way,
  // so (2, 3) gives [[0,0,0],[0,0,0]].
  const std::string list = "[" + (zeros ? "0" + repeated(",0", zeros - 1) : std::string()) + "]";
  return "[" + (lists ? list + repeated("," + list, lists - 1) : std::string()) + "]";
}

double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmRSS is given in kB, so dividing by 1024 gives megabytes; stod skips the spaces before the
    // number, and a status without the line answers 0.
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

std::filesystem::path folderOfTestProcess(const std::string& name, pid_t test) {
  return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(test));
}

std::vector<std::string> temporaryFilesUnder(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  // An error, such as a missing folder, ends the walk with what was found so far rather than
  // throwing.
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec))
    if (it->path().filename().string().find(".tmp-") != std::string::npos)
      found.push_back(it->path().string());
  return found;
}

}  // namespace testsupport
