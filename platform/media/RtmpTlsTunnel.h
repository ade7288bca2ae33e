#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/CheckedMutex.h"

typedef struct ssl_st SSL;

namespace media {

// The TLS layer under an rtmps:// push. librtmp's own TLS checks neither the certificate chain
// nor the host name, so librtmp is given a plain local socket instead, and this tunnel carries
// its bytes over TLS (OpenSSL) to the server after verifying it: the chain against the CA
// bundle that HTTPS uses (net::HttpClient::caFile(), else the system's) and the host name (or
// IP address) of the push address. TLS 1.2 at least.
//
// open() runs the handshake on the calling thread, bounded by the TCP socket's time-outs and
// broken off by shutting that socket down; the relay then runs on a thread of its own until
// either end closes. Destroying the tunnel lets what librtmp wrote last drain (at most
// kDrainTime), then closes both sockets and joins the relay.
class RtmpTlsTunnel {
 public:
  // Takes ownership of the connected `tcpSocket` (closed on failure too). Null with a reason
  // (never naming the address) when the server cannot be verified or the handshake fails.
  static std::unique_ptr<RtmpTlsTunnel> open(int tcpSocket,
                                             const std::string& host,
                                             std::string* error);
  ~RtmpTlsTunnel();
  RtmpTlsTunnel(const RtmpTlsTunnel&) = delete;
  RtmpTlsTunnel& operator=(const RtmpTlsTunnel&) = delete;

  // The plain end for librtmp; librtmp closes it (RTMP_Close), which ends the relay.
  int localSocket() const { return local_; }

 private:
  RtmpTlsTunnel(int tcpSocket, SSL* ssl, int local, int relayEnd);
  void relay();

  static constexpr std::chrono::milliseconds kDrainTime{200};

  int tcp_;
  SSL* ssl_;
  int local_;
  int relayEnd_;
  base::CheckedMutex mutex_;
  std::condition_variable_any finishedCv_;  // waits on mutex_
  bool finished_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace media
