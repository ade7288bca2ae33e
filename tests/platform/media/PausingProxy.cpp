/*
 * Relays one TCP connection at a time between a loopback listener and a target port, on a
 * background thread that the constructor starts. run() waits for a client, connects a matching
 * socket to the target, then copies bytes both ways using 50 ms polls, so quit_ and paused_ are
 * rechecked often. While paused, the client side is not polled for reading, so its bytes pile up
 * in the small receive buffer and then at the sender. Traffic from the server to the client keeps
 * flowing during a pause. The destructor sets quit_ and joins the thread before closing the
 * listener.
 */
#include "PausingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {
// Takes the port in host order and converts it to network order.
sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}
}  // namespace

PausingProxy::PausingProxy(int targetPort) : target_(targetPort) {
  listen_ = socket(AF_INET, SOCK_STREAM, 0);
  const int small = 8192;
  setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);  // inherited by accept
  sockaddr_in a = loopback(0);
  socklen_t len = sizeof a;
  // port_ stays 0 when bind, listen or getsockname fails.
  if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listen_, 4) == 0 &&
      getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port_ = ntohs(a.sin_port);
  // The thread starts last so that run() sees listen_ and target_ already set.
  thread_ = std::thread([this] { run(); });
}

PausingProxy::~PausingProxy() {
  quit_ = true;
  thread_.join();
  close(listen_);
}

void PausingProxy::run() {
  int client = -1, server = -1;
  char buf[4096];
  while (!quit_) {
    if (client < 0) {
      pollfd p{listen_, POLLIN, 0};
      // The 50 ms timeout returns to the loop head so quit_ is checked even when no client comes.
      if (poll(&p, 1, 50) <= 0)
        continue;
      client = accept(listen_, nullptr, nullptr);
      server = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a = loopback(target_);
      // When the target refuses, the client is dropped and the proxy goes back to waiting for the
      // next one.
      if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(client);
        close(server);
        client = server = -1;
      }
      continue;
    }
    // A pause sets no events for the client; poll still reports POLLHUP and POLLERR on it, so a
    // client hang-up is noticed during a pause too.
    pollfd p[2] = {{client, short(paused_ ? 0 : POLLIN), 0}, {server, POLLIN, 0}};
    if (poll(p, 2, 50) <= 0)
      continue;
    bool done = false;
    for (int i = 0; i < 2 && !done; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      const ssize_t n = read(p[i].fd, buf, sizeof buf);
      // A zero or failed read means one side ended, and the whole pair is torn down.
      if (n <= 0) {
        done = true;
        break;
      }
      const int to = i == 0 ? server : client;
      // Loops until the whole chunk is sent, covering partial sends. MSG_NOSIGNAL turns a write to
      // a closed peer into an error instead of SIGPIPE.
      for (ssize_t off = 0; off < n;) {
        const ssize_t w = send(to, buf + off, size_t(n - off), MSG_NOSIGNAL);
        if (w <= 0) {
          done = true;
          break;
        }
        off += w;
      }
    }
    if (done) {
      close(client);
      close(server);
      client = server = -1;
    }
  }
  // Reached only when quit_ is set; closes a pair that is still open.
  if (client >= 0)
    close(client);
  if (server >= 0)
    close(server);
}

}  // namespace testsupport
