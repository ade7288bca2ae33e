/*
 * Local test servers built on OpenSSL: a certificate authority that writes its own certificate,
 * and the certificates and keys it issues, as PEM files in its temporary folder; a relay that ends
 * TLS with one of them and passes plain bytes to a target port; and a server that gives every
 * connection the same fixed bytes. Each server's accept thread polls in 100 ms steps, so setting
 * quit_ in the destructor stops it soon after. The relay also starts a thread per connection and
 * tracks their sockets under mutex_, so that its destructor can shut them down and join them.
 */
#include "support/TestTls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>

namespace testsupport {

namespace {

// Deleter that lets KeyPtr free its key with EVP_PKEY_free.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

KeyPtr newKey() {
  // An elliptic-curve key on the P-256 curve; when generation fails, the KeyPtr is null.
  return KeyPtr(EVP_EC_gen("P-256"));
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The issuer and the subject certificate are given to the context, so that extension values
  // which refer to either can be resolved.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  // A value that does not parse yields null, and that extension is left out.
  if (ext) {
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
}

// A certificate for `key` named `commonName`, signed by `signer` (itself when null).
CertPtr makeCert(EVP_PKEY* key,
                 const std::string& commonName,
                 X509* issuer,
                 EVP_PKEY* signer,
                 int serial,
                 bool ca,
                 const std::vector<std::string>& names) {
  CertPtr cert(X509_new());
  // Version value 2 stands for an X.509 v3 certificate, the version that carries extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour before now until a day after, so a clock running a little behind still
  // finds the certificate current.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  // With no issuer, the certificate names itself as issuer.
  X509* issuerCert = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert));
  if (ca) {
    addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    std::string san;
    for (const auto& n : names) {
      in_addr ip{};
      san += (san.empty() ? "" : ",") +
             std::string(inet_pton(AF_INET, n.c_str(), &ip) == 1 ? "IP:" : "DNS:") + n;
    }
    if (!san.empty())
      addExtension(cert.get(), issuerCert, NID_subject_alt_name, san);
  }
  // Signed with SHA-256 by the signer's key, or by the certificate's own key when no signer is
  // given.
  X509_sign(cert.get(), signer ? signer : key, EVP_sha256());
  return cert;
}

void writePem(const std::string& path, X509* cert, EVP_PKEY* key) {
  // A file that cannot be opened is skipped without any report; one call writes a certificate, a
  // key or both.
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f)
    return;
  if (cert)
    PEM_write_X509(f, cert);
  if (key)
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

// Waits up to 100 ms for a connection on `fd`; -1 when none came.
int acceptSoon(int fd) {
  pollfd p{fd, POLLIN, 0};
  // The 100 ms bound on each wait lets the accept loops see quit_ soon after it is set.
  if (poll(&p, 1, 100) != 1)
    return -1;
  return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
}

bool sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL keeps a peer that has hung up from raising SIGPIPE; a short send loops on the
    // rest, and a zero or an error answers false.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

struct TestCertificateAuthority::Impl {
  KeyPtr key;
  CertPtr cert;
};

TestCertificateAuthority::TestCertificateAuthority() : impl_(std::make_unique<Impl>()) {
  impl_->key = newKey();
  // serial_ starts at 1, so the authority takes 1, and issue and selfSigned share the count from 2
  // onward.
  impl_->cert =
      makeCert(impl_->key.get(), "Castnova Test CA", nullptr, nullptr, serial_++, true, {});
  caFile_ = (dir_.path() / "ca.pem").string();
  writePem(caFile_, impl_->cert.get(), nullptr);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

TestCertificateAuthority::Issued TestCertificateAuthority::issue(
    const std::vector<std::string>& names) {
  KeyPtr key = newKey();
  const int serial = serial_++;
  // The first name becomes the common name; with no names it is "server" and the certificate
  // carries no subjectAltName.
  CertPtr cert = makeCert(key.get(), names.empty() ? "server" : names[0], impl_->cert.get(),
                          impl_->key.get(), serial, false, names);
  // The file names carry the serial, so each certificate from one authority gets files of its own.
  Issued out{(dir_.path() / ("server" + std::to_string(serial) + ".pem")).string(),
             (dir_.path() / ("server" + std::to_string(serial) + ".key")).string()};
  writePem(out.certFile, cert.get(), nullptr);
  writePem(out.keyFile, nullptr, key.get());
  return out;
}

TestCertificateAuthority::Issued TestCertificateAuthority::selfSigned(
    const std::vector<std::string>& names) {
  KeyPtr key = newKey();
  const int serial = serial_++;
  // Passing null for issuer and signer makes makeCert sign with the new key itself.
  CertPtr cert = makeCert(key.get(), names.empty() ? "server" : names[0], nullptr, nullptr, serial,
                          false, names);
  Issued out{(dir_.path() / ("self" + std::to_string(serial) + ".pem")).string(),
             (dir_.path() / ("self" + std::to_string(serial) + ".key")).string()};
  writePem(out.certFile, cert.get(), nullptr);
  writePem(out.keyFile, nullptr, key.get());
  return out;
}

struct TlsRelay::Impl {
  SSL_CTX* ctx = nullptr;
  ~Impl() { SSL_CTX_free(ctx); }
};

TlsRelay::TlsRelay(int targetPort, const TestCertificateAuthority::Issued& certificate)
    : impl_(std::make_unique<Impl>()), target_(targetPort) {
  impl_->ctx = SSL_CTX_new(TLS_server_method());
  // On any failure the constructor returns with port_ at 0, so ok() is false and no thread starts.
  if (!impl_->ctx ||
      SSL_CTX_use_certificate_file(impl_->ctx, certificate.certFile.c_str(), SSL_FILETYPE_PEM) !=
          1 ||
      SSL_CTX_use_PrivateKey_file(impl_->ctx, certificate.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    return;
  listen_ = listenOnLoopback(16, &port_);
  if (listen_ < 0) {
    port_ = 0;
    return;
  }
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TlsRelay::~TlsRelay() {
  // The accept loop notices quit_ within one 100 ms poll and is joined before the listening socket
  // is closed.
  quit_ = true;
  if (acceptor_.joinable())
    acceptor_.join();
  if (listen_ >= 0)
    ::close(listen_);
  std::vector<std::thread> threads;
  {
    // Shutting down every tracked socket wakes the connection threads waiting in poll, SSL_read or
    // recv. The threads are moved out under the lock and joined outside it, because each one takes
    // the same mutex as it ends, to untrack its sockets.
    std::lock_guard lock(mutex_);
    for (int fd : sockets_)
      shutdown(fd, SHUT_RDWR);
    threads.swap(connections_);
  }
  for (auto& t : threads)
    t.join();
}

void TlsRelay::acceptLoop() {
  while (!quit_) {
    const int client = acceptSoon(listen_);
    if (client < 0)
      continue;
    // The lock guards sockets_ and connections_, which relay threads change as they end.
    std::lock_guard lock(mutex_);
    sockets_.push_back(client);
    connections_.emplace_back([this, client] { relay(client); });
  }
}

void TlsRelay::relay(int client) {
  timeval tv{5, 0};
  // A five-second receive timeout bounds a client that stalls on the socket, the handshake
  // included.
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  SSL* ssl = SSL_new(impl_->ctx);
  SSL_set_fd(ssl, client);
  int server = -1;
  if (SSL_accept(ssl) == 1) {
    // handshakes_ counts every completed handshake, whether or not the target then accepts the
    // connection.
    ++handshakes_;
    server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(target_));
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      {
        std::lock_guard lock(mutex_);
        sockets_.push_back(server);
      }
      char buf[16384];
      bool open = true;
      while (open && !quit_) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        // SSL_pending covers bytes OpenSSL has already decrypted and buffered, which poll on the
        // socket would not report; when there are none and 100 ms pass quietly, the loop checks
        // quit_ again.
        if (SSL_pending(ssl) == 0 && poll(p, 2, 100) <= 0)
          continue;
        if (SSL_pending(ssl) > 0 || p[0].revents) {
          const int n = SSL_read(ssl, buf, sizeof buf);
          if (n <= 0) {
            const int e = SSL_get_error(ssl, n);
            // WANT_READ or WANT_WRITE means a record is not yet complete, so the relay keeps
            // going; any other error, or a clean close, ends it.
            open = e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
          } else {
            open = sendAll(server, buf, size_t(n));
          }
        }
        if (open && p[1].revents) {
          const ssize_t n = recv(server, buf, sizeof buf, 0);
          // A zero from recv (the target closed) or a short TLS write ends the relay.
          open = n > 0 && SSL_write(ssl, buf, int(n)) == int(n);
        }
      }
    }
  }
  // Every path ends here: a failed handshake, a failed connect, or either side closing. A server
  // socket that never connected was never tracked, so erase finds nothing, but it is still closed.
  SSL_free(ssl);
  std::lock_guard lock(mutex_);
  for (int fd : {client, server}) {
    if (fd < 0)
      continue;
    std::erase(sockets_, fd);
    ::close(fd);
  }
}

FixedReplyServer::FixedReplyServer(std::string reply) : reply_(std::move(reply)) {
  listen_ = listenOnLoopback(16, &port_);
  if (listen_ < 0)
    return;
  thread_ = std::thread([this] {
    while (!quit_) {
      const int client = acceptSoon(listen_);
      if (client < 0)
        continue;
      // Read the request (whatever arrives at once), answer, and hang up.
      char buf[4096];
      pollfd p{client, POLLIN, 0};
      // Waits up to a second for the request and reads one chunk of it; a client that sends
      // nothing still gets the reply.
      if (poll(&p, 1, 1000) == 1)
        (void)recv(client, buf, sizeof buf, 0);
      sendAll(client, reply_.data(), reply_.size());
      // shutdown ends the stream, so the client sees the reply end exactly where reply_ does.
      shutdown(client, SHUT_RDWR);
      ::close(client);
    }
  });
}

FixedReplyServer::~FixedReplyServer() {
  // The loop notices quit_ within one 100 ms poll; a connection it is already serving finishes
  // first, which can take up to its one-second read wait.
  quit_ = true;
  if (thread_.joinable())
    thread_.join();
  if (listen_ >= 0)
    ::close(listen_);
}

}  // namespace testsupport
