#include "platform/media/RtmpTlsTunnel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/net/HttpClient.h"

namespace media {

namespace {

bool isIpAddress(const std::string& host) {
  in6_addr any{};
  return inet_pton(AF_INET, host.c_str(), &any) == 1 ||
         inet_pton(AF_INET6, host.c_str(), &any) == 1;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

SSL_CTX* makeContext() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx)
    return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  const std::string ca = net::HttpClient::caFile();
  const bool loaded = ca.empty() ? SSL_CTX_set_default_verify_paths(ctx) == 1
                                 : SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr) == 1;
  if (!loaded) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace

std::unique_ptr<RtmpTlsTunnel> RtmpTlsTunnel::open(int tcpSocket,
                                                   const std::string& host,
                                                   std::string* error) {
  auto fail = [&](const char* why, SSL* ssl) -> std::unique_ptr<RtmpTlsTunnel> {
    if (error)
      *error = why;
    if (ssl)
      SSL_free(ssl);
    ::close(tcpSocket);
    return nullptr;
  };
  SSL_CTX* ctx = makeContext();
  if (!ctx)
    return fail("no certificate authorities to verify the RTMP server with", nullptr);
  SSL* ssl = SSL_new(ctx);
  SSL_CTX_free(ctx);  // the connection keeps its own reference
  if (!ssl)
    return fail("out of memory", nullptr);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (isIpAddress(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, host.c_str());
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_set1_host(ssl, host.c_str());
  }
  SSL_set_fd(ssl, tcpSocket);
  ERR_clear_error();
  if (SSL_connect(ssl) != 1) {
    const long verify = SSL_get_verify_result(ssl);
    ERR_clear_error();
    return fail(verify != X509_V_OK ? "the RTMP server's certificate could not be verified"
                                    : "the TLS handshake with the RTMP server failed",
                ssl);
  }
  // After the handshake a TLS 1.3 server sends session tickets. With automatic retry a read
  // that finds only those would block on for application data the server sends only once
  // librtmp has spoken, while what librtmp writes waits for that read: the relay must get its
  // turn back instead.
  SSL_clear_mode(ssl, SSL_MODE_AUTO_RETRY);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return fail("cannot make the local end of the TLS tunnel", ssl);
  return std::unique_ptr<RtmpTlsTunnel>(new RtmpTlsTunnel(tcpSocket, ssl, pair[0], pair[1]));
}

RtmpTlsTunnel::RtmpTlsTunnel(int tcpSocket, SSL* ssl, int local, int relayEnd)
    : tcp_(tcpSocket), ssl_(ssl), local_(local), relayEnd_(relayEnd) {
  thread_ = std::thread([this] { relay(); });
}

RtmpTlsTunnel::~RtmpTlsTunnel() {
  // librtmp's goodbye (FCUnpublish, deleteStream) may still be on its way through: the relay
  // ends by itself once it has passed it on. Then, or after a moment, both ends are shut.
  {
    std::unique_lock lock(mutex_);
    finishedCv_.wait_for(lock, kDrainTime, [&] {
      BASE_DCHECK_HELD(mutex_);
      return finished_;
    });
  }
  shutdown(tcp_, SHUT_RDWR);
  shutdown(relayEnd_, SHUT_RDWR);
  if (thread_.joinable())
    thread_.join();
  SSL_free(ssl_);
  ::close(tcp_);
  ::close(relayEnd_);
}

void RtmpTlsTunnel::relay() {
  // A server that hangs up must not raise SIGPIPE in the process: OpenSSL writes with write().
  // Signals blocked here stay with this thread and go with it.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  char buf[16384];
  bool open = true;
  while (open) {
    pollfd p[2] = {{relayEnd_, POLLIN, 0}, {tcp_, POLLIN, 0}};
    if (SSL_pending(ssl_) == 0 && poll(p, 2, 1000) <= 0)
      continue;
    // From librtmp to the server.
    if (p[0].revents) {
      const ssize_t n = recv(relayEnd_, buf, sizeof buf, 0);
      open = n > 0 && SSL_write(ssl_, buf, int(n)) == int(n);
      if (n == 0)
        SSL_shutdown(ssl_);  // librtmp closed: say goodbye properly
    }
    // From the server to librtmp.
    if (open && (SSL_pending(ssl_) > 0 || p[1].revents)) {
      const int n = SSL_read(ssl_, buf, sizeof buf);
      if (n > 0) {
        open = writeAll(relayEnd_, buf, size_t(n));
      } else {
        const int e = SSL_get_error(ssl_, n);
        open = e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
      }
    }
  }
  ERR_clear_error();
  // librtmp sees the end of the stream.
  shutdown(relayEnd_, SHUT_RDWR);
  std::lock_guard lock(mutex_);
  finished_ = true;
  finishedCv_.notify_all();
}

}  // namespace media
