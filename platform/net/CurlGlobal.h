#pragma once

namespace net {

// libcurl's process-wide start-up, made exactly once before the first handle is created.
class CurlGlobal {
 public:
  static void ensureInitialised();
};

}  // namespace net
