// The TLS tunnel under an rtmps:// push, against a TLS front of the test's own: what librtmp
// writes reaches the server whatever the server sent first.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/base/RunLoop.h"
#include "platform/media/RtmpTlsTunnel.h"
#include "platform/net/HttpClient.h"
#include "support/TestSupport.h"
#include "support/TestTls.h"

namespace {

// A plain server behind the TLS front: answers the first four bytes it gets with "pong".
class PongServer {
 public:
  PongServer() {
    listen_ = testsupport::listenOnLoopback(4, &port_);
    thread_ = std::thread([this] {
      const int client = accept(listen_, nullptr, nullptr);
      if (client < 0)
        return;
      char buf[4];
      size_t got = 0;
      while (got < sizeof buf) {
        const ssize_t n = recv(client, buf + got, sizeof buf - got, 0);
        if (n <= 0)
          break;
        got += size_t(n);
      }
      if (got == sizeof buf)
        (void)send(client, "pong", 4, MSG_NOSIGNAL);
      ::close(client);
    });
  }
  ~PongServer() {
    shutdown(listen_, SHUT_RDWR);  // ends an accept still waiting
    thread_.join();
    ::close(listen_);
  }
  int port() const { return port_; }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
};

int connectToLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A TLS 1.3 server sends its session tickets just after the handshake. A tunnel that reads them
// with a blocking read that waits on for application data stops relaying: librtmp's first bytes
// (its handshake) never went out, and the push failed once the socket's time-out ran out.
TEST(RtmpTlsTunnelTest, WhatLibrtmpWritesGoesOutAfterTheServersTicketsWereRead) {
  testsupport::TestCertificateAuthority ca;
  PongServer behind;
  testsupport::TlsRelay front(behind.port(), ca.issue({"127.0.0.1"}));
  ASSERT_TRUE(front.ok());
  const int tcp = connectToLoopback(front.port());
  ASSERT_GE(tcp, 0);
  net::HttpClient::setCaFile(ca.caFile());
  std::string why;
  auto tunnel = media::RtmpTlsTunnel::open(tcp, "127.0.0.1", &why);
  net::HttpClient::setCaFile("");
  ASSERT_TRUE(tunnel) << why;

  // The front's handshake is over once it counts it, and its tickets were written with it; on
  // loopback they are in the tunnel's socket at once. Wait until the tunnel has read them.
  auto& loop = base::RunLoop::main();
  ASSERT_TRUE(loop.runUntil(
      [&] {
        int unread = -1;
        return front.handshakes() == 1 && ioctl(tcp, FIONREAD, &unread) == 0 && unread == 0;
      },
      10));

  const int local = tunnel->localSocket();
  ASSERT_EQ(send(local, "ping", 4, MSG_NOSIGNAL), 4);
  // Only a relay that stopped misses this bound.
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (answer.size() < 4 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{local, POLLIN, 0};
    if (poll(&p, 1, 100) != 1)
      continue;
    char buf[16];
    const ssize_t n = recv(local, buf, sizeof buf, 0);
    if (n <= 0)
      break;
    answer.append(buf, size_t(n));
  }
  EXPECT_EQ(answer, "pong");
  ::close(local);
}

}  // namespace
