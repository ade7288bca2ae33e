#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

// A certificate authority made for one test: its own key and certificate (written to
// caFile()), issuing server certificates for given host names and IP addresses. Nothing is
// trusted unless a test points a client at caFile().
class TestCertificateAuthority {
 public:
  TestCertificateAuthority();
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  struct Issued {
    std::string certFile;
    std::string keyFile;
  };
  // A server certificate for `names` (DNS names, or IP addresses in dotted form).
  Issued issue(const std::vector<std::string>& names);
  // A certificate for `names` that signs itself (no authority vouches for it).
  Issued selfSigned(const std::vector<std::string>& names);
  const std::string& caFile() const { return caFile_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  TempDir dir_;
  std::string caFile_;
  int serial_ = 1;
};

// A TLS front for a plain TCP server on 127.0.0.1: each client's TLS connection (presenting
// the given certificate) is relayed to `targetPort` in the clear, both ways, until either end
// closes.
class TlsRelay {
 public:
  TlsRelay(int targetPort, const TestCertificateAuthority::Issued& certificate);
  ~TlsRelay();
  TlsRelay(const TlsRelay&) = delete;
  TlsRelay& operator=(const TlsRelay&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  // Client connections that completed the TLS handshake.
  int handshakes() const { return handshakes_.load(); }

 private:
  void acceptLoop();
  void relay(int client);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  int target_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> quit_{false};
  std::atomic<int> handshakes_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<int> sockets_;
};

// A TCP server on 127.0.0.1 that answers every connection with the same bytes and closes it:
// for replies no well-behaved server sends (a body cut short, a broken status line).
class FixedReplyServer {
 public:
  explicit FixedReplyServer(std::string reply);
  ~FixedReplyServer();
  FixedReplyServer(const FixedReplyServer&) = delete;
  FixedReplyServer& operator=(const FixedReplyServer&) = delete;

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  std::string reply_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace testsupport
