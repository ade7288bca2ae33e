#pragma once

#include <utility>

#include "platform/net/HttpClient.h"

namespace testsupport {

// The HTTP client's observer for one scope. Declared after what the observer's block captures,
// it lets go of the observer before those go, whichever way the test ends: a test that stopped
// at a failed assertion with the observer still set left it to the next test, whose requests
// then called into a block whose captures were gone.
class ScopedHttpObserver {
 public:
  explicit ScopedHttpObserver(net::HttpClient::Observer observer) {
    net::HttpClient::setObserver(std::move(observer));
  }
  ~ScopedHttpObserver() { net::HttpClient::setObserver(nullptr); }
  ScopedHttpObserver(const ScopedHttpObserver&) = delete;
  ScopedHttpObserver& operator=(const ScopedHttpObserver&) = delete;
};

}  // namespace testsupport
