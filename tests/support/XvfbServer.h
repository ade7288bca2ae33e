#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// An X server of a test's own (Xvfb) on a display number it picks itself (-displayfd), with
// one screen of `screen` ("WIDTHxHEIGHTxDEPTH"), listening on no TCP port, and `extra`
// arguments after (turning extensions off, say). The constructor returns once the server takes
// connections; the server ends with the object.
class XvfbServer {
 public:
  // Xvfb's path on PATH, or empty where it is not installed.
  static std::string path();

  explicit XvfbServer(const std::string& screen, const std::vector<std::string>& extra = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testsupport
