/*
 * Runs a scripted RTMP ingest for tests. The constructor opens a loopback listener and starts
 * `run`, which accepts clients and serves each on its own thread. `serve` does the handshake,
 * finds connect, createStream and publish by their AMF0 names in the raw bytes, and answers or
 * misbehaves as `Options` says. The helpers above build AMF0 values and chunked RTMP messages. The
 * threads share only the atomic counters and `quit_`: the destructor sets `quit_`, which ends
 * `run`, which in turn joins every connection thread.
 */
#include "HostileRtmpServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "support/TestSupport.h"

namespace testsupport {

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits most significant first; 300 gives 0x01 0x2C, and anything above 65535
// loses its high bits.
void putU16(Bytes& out, size_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

// 128 gives 00 00 00 80: the byte order RTMP uses for control message payloads.
Bytes bigEndian32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// AMF0 string: marker 0x02, a 16-bit length, then the bytes without a terminator.
void putString(Bytes& out, const std::string& s) {
  out.push_back(0x02);
  putU16(out, s.size());
  out.insert(out.end(), s.begin(), s.end());
}

// AMF0 number: marker 0x00, then the IEEE double's bit pattern, most significant byte first.
void putNumber(Bytes& out, double d) {
  out.push_back(0x00);
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 7; i >= 0; --i)
    out.push_back(uint8_t(bits >> (8 * i)));
}

void putNull(Bytes& out) {
  out.push_back(0x05);
}

// An object of string properties.
void putObject(Bytes& out, const std::vector<std::pair<std::string, std::string>>& props) {
  // The keys carry no type marker; the object ends with an empty key (00 00) and the end marker
  // 0x09.
  out.push_back(0x03);
  for (const auto& [key, value] : props) {
    putU16(out, key.size());
    out.insert(out.end(), key.begin(), key.end());
    putString(out, value);
  }
  out.insert(out.end(), {0x00, 0x00, 0x09});
}

// Inverse of putNumber's byte loop; `p` must point at eight readable bytes and excludes the 0x00
// marker.
double readNumber(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i)
    bits = (bits << 8) | p[i];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Loops because send may take only part of the buffer. MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of SIGPIPE.
bool writeAll(int fd, const Bytes& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    done += size_t(n);
  }
  return true;
}

// One message in chunks of `chunk` bytes, the first with a full header.
Bytes message(uint8_t type,
              uint8_t channel,
              uint32_t streamId,
              const Bytes& body,
              size_t chunk = 128) {
  // The one-byte basic header is the channel with format bits 00, so it holds only for channels 2
  // to 63. Body 300 on channel 3 with chunk 128 gives the 12-byte header+128, C3+128, C3+44: 314
  // bytes. An empty body yields the header alone.
  Bytes out;
  out.push_back(channel);  // format 0
  out.insert(out.end(), {0, 0, 0});
  out.push_back(uint8_t(body.size() >> 16));
  out.push_back(uint8_t(body.size() >> 8));
  out.push_back(uint8_t(body.size()));
  out.push_back(type);
  for (int i = 0; i < 4; ++i)
    out.push_back(uint8_t(streamId >> (8 * i)));
  for (size_t at = 0; at < body.size(); at += chunk) {
    if (at > 0)
      out.push_back(uint8_t(0xC0 | channel));
    const size_t n = std::min(chunk, body.size() - at);
    out.insert(out.end(), body.begin() + long(at), body.begin() + long(at + n));
  }
  return out;
}

// The layout of an AMF0 command body: name, transaction id, then the command's own values.
Bytes command(const std::string& name, double transaction, const Bytes& rest) {
  Bytes body;
  putString(body, name);
  putNumber(body, transaction);
  body.insert(body.end(), rest.begin(), rest.end());
  return body;
}

struct Command {
  std::string name;
  double transaction = 0;
  // Offset just past the transaction number; serve uses it as the next search start.
  size_t end = 0;
};

// The first of the commands this server answers at or after `from` in `in`.
std::optional<Command> nextCommand(const Bytes& in, size_t from) {
  // Each name is searched as the exact AMF0 string followed by a number marker, so an unrelated
  // string merely containing "publish" does not match.
  std::optional<Command> first;
  for (const std::string name : {"connect", "createStream", "publish"}) {
    Bytes pattern;
    putString(pattern, name);
    pattern.push_back(0x00);  // the transaction number follows
    auto at = std::search(in.begin() + long(from), in.end(), pattern.begin(), pattern.end());
    if (at == in.end())
      continue;
    const size_t pos = size_t(at - in.begin());
    // The cursor is not advanced, so the same command is found again once the rest has been read.
    if (pos + pattern.size() + 8 > in.size())
      continue;  // the number has not all come yet
    // A later name replaces the candidate only when it starts before the candidate's end, so the
    // earliest match in the buffer tends to win.
    if (!first || pos < first->end) {
      first = Command{name, readNumber(&in[pos + pattern.size()]), pos + pattern.size() + 8};
    }
  }
  return first;
}

}  // namespace

HostileRtmpServer::HostileRtmpServer(Options options) : options_(std::move(options)) {
  // On failure no thread starts and ok() reports false. The thread starts last, so run sees
  // `listen_` and `port_` already set.
  listen_ = listenOnLoopback(16, &port_);
  if (listen_ < 0)
    return;
  thread_ = std::thread([this] { run(); });
}

HostileRtmpServer::~HostileRtmpServer() {
  // run polls in 50 ms steps, so it sees this flag soon. Its joins of the serving threads happen
  // inside this join.
  quit_ = true;
  if (thread_.joinable())
    thread_.join();
  if (listen_ >= 0)
    ::close(listen_);
}

// The first `sent` bytes of a data message (zeros), in chunks of `chunk`, written piece by
// piece so that sixteen megabytes take no more memory here than a piece does.
bool HostileRtmpServer::writePartMessage(int fd, const Options::Message& m, size_t chunk) {
  // A full header: the channel, timestamp 0, the size, the message's type, on stream 1.
  Bytes header = {m.channel, 0, 0, 0};
  // A 24-bit size, so values above 16 MiB lose their top byte.
  header.insert(header.end(), {uint8_t(m.size >> 16), uint8_t(m.size >> 8), uint8_t(m.size)});
  // Stream id 1 in little-endian, matching the id createStream hands out.
  header.insert(header.end(), {m.type, 1, 0, 0, 0});
  if (!writeAll(fd, header))
    return false;
  Bytes piece;
  // sent=300, chunk 128: pieces of 128, C4+128 and C4+44. At at=256, at+chunk=384≥300 flushes the
  // last one. sent=0 writes the header only.
  for (size_t at = 0; at < m.sent; at += chunk) {
    if (at > 0)
      piece.push_back(uint8_t(0xC0 | m.channel));
    piece.resize(piece.size() + std::min<size_t>(chunk, m.sent - at), 0);
    if (piece.size() >= 64 * 1024 || at + chunk >= m.sent) {
      if (!writeAll(fd, piece))
        return false;
      piece.clear();
      // The delay between flushes is slept in 10 ms steps so a stopping server is not held up.
      for (int waited = 0; waited < options_.messagePieceDelayMs; waited += 10) {
        if (stopping())
          return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  return true;
}

std::string HostileRtmpServer::url(const std::string& key) const {
  return "rtmp://127.0.0.1:" + std::to_string(port_) + "/live/" + key;
}

void HostileRtmpServer::run() {
  std::vector<std::thread> served;
  // The 50 ms poll timeout is the latency for noticing `quit_`; a failed or empty poll just loops.
  while (!stopping()) {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, 50) != 1)
      continue;
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      continue;
    // Small, so that a server that stops reading is felt by the sender soon.
    const int small = 16 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Connections are numbered from 1; serve compares this with 1 for first-connection-only
    // messages.
    const int connection = ++connections_;
    served.emplace_back([this, fd, connection] {
      serve(fd, connection);
      ::close(fd);
    });
  }
  for (auto& t : served)
    t.join();
}

void HostileRtmpServer::serve(int fd, int connection) {
  using Clock = std::chrono::steady_clock;
  Bytes in;
  // Reads what is there into `in`, waiting up to 50 ms; false once the peer is gone.
  auto pump = [&] {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) != 1)
      return true;
    // The 16 KiB stack buffer bounds each read; `in` grows until the connection is published.
    uint8_t chunk[16384];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0)
      return false;
    in.insert(in.end(), chunk, chunk + n);
    return true;
  };
  // False when stopping or when the peer closes or errors, true once `in` holds at least `bytes`.
  auto waitFor = [&](size_t bytes) {
    while (in.size() < bytes) {
      if (stopping() || !pump())
        return false;
    }
    return true;
  };

  // Handshake: C0 C1 in, S0 S1 S2 out (S2 echoes C1), C2 in.
  if (!waitFor(1 + 1536))
    return;
  if (options_.cutHandshake) {
    // S0 plus two bytes of S1, then return: the client sees its handshake cut off when the thread
    // closes the socket.
    writeAll(fd, Bytes{0x03, 0x00, 0x00});
    return;
  }
  Bytes hello;
  hello.push_back(0x03);
  hello.resize(1 + 1536, 0);
  // S1 keeps its 4-byte time and 4 zero bytes at 1..8; the rest is filler. S2, appended next, is
  // C1 copied from in[1..1536].
  for (size_t i = 9; i < hello.size(); ++i)
    hello[i] = uint8_t(i * 7);
  hello.insert(hello.end(), in.begin() + 1, in.begin() + 1 + 1536);
  if (!writeAll(fd, hello) || !waitFor(1 + 1536 + 1536))
    return;
  // Commands are searched only after C0+C1+C2 (3073 bytes), so handshake bytes never match.
  size_t cursor = 1 + 1536 + 1536;
  // The chunk size of what this server sends: what it announced, when that is usable at all.
  size_t outChunk = 128;

  // Waits out the refusal's delay; false when the server is stopping meanwhile.
  auto delayRefusal = [&] {
    const auto until = Clock::now() + std::chrono::milliseconds(options_.refusalDelayMs);
    while (Clock::now() < until) {
      if (stopping())
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  };

  std::optional<Clock::time_point> published;
  uint64_t received = 0, acknowledged = 0;
  while (!stopping()) {
    if (published) {
      const auto since = Clock::now() - *published;
      // Timing of the drop is only as fine as one pump, up to 50 ms late.
      if (options_.afterPublish == AfterPublish::Drop &&
          since >= std::chrono::milliseconds(options_.dropAfterMs)) {
        shutdown(fd, SHUT_RDWR);
        return;
      }
      if (options_.afterPublish == AfterPublish::StopReading) {
        // No more recv: the client's data fills the 16 KiB receive buffer and its sends begin to
        // block.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
    }
    if (!pump())
      return;
    if (published) {
      // Media: nothing to answer but an acknowledgement now and then.
      received += in.size();
      // Media is counted and discarded; the cursor goes back to 0 because the buffer is now empty.
      in.clear();
      cursor = 0;
      // acknowledgeEvery 1000: at 2500 bytes an ack carrying 2500 goes out, the next at 3500 or
      // more. Type 3 on channel 2, stream 0, with the count truncated to 32 bits.
      if (options_.acknowledgeEvery && received >= acknowledged + options_.acknowledgeEvery) {
        acknowledged = received;
        if (!writeAll(fd, message(0x03, 2, 0, bigEndian32(uint32_t(acknowledged)), outChunk)))
          return;
        ++acknowledgements_;
      }
      continue;
    }
    // Answers every complete command already buffered, in order, before reading again.
    while (auto c = nextCommand(in, cursor)) {
      cursor = c->end;
      Bytes rest;
      if (c->name == "connect") {
        if (options_.chunkSize) {
          const uint32_t size = *options_.chunkSize;
          if (!writeAll(fd, message(0x01, 2, 0, bigEndian32(size))))
            return;
          // Zero or a value with the top bit set is announced but not applied; outgoing chunks
          // stay 128.
          if (size >= 1 && size <= 0x7fffffff && !options_.keepsChunksOf128)
            outChunk = size;
        }
        if (options_.refuse == Refuse::Connect) {
          if (!delayRefusal())
            return;
          putNull(rest);
          putObject(rest, {{"level", "error"},
                           {"code", options_.refusalCode},
                           {"description", "this ingest takes no streams"}});
          if (!writeAll(fd, message(0x14, 3, 0, command("_error", c->transaction, rest), outChunk)))
            return;
          // The connection stays open and keeps reading after the refusal.
          continue;
        }
        putObject(rest, {{"fmsVer", "FMS/3,0,1,123"}});
        putObject(rest, {{"level", "status"},
                         {"code", "NetConnection.Connect.Success"},
                         {"description", "Connection succeeded."}});
        if (!writeAll(fd, message(0x14, 3, 0, command("_result", c->transaction, rest), outChunk)))
          return;
      } else if (c->name == "createStream") {
        putNull(rest);
        // Stream id 1: the onStatus replies below go on stream 1, channel 5.
        putNumber(rest, 1);
        if (!writeAll(fd, message(0x14, 3, 0, command("_result", c->transaction, rest), outChunk)))
          return;
      } else if (c->name == "publish") {
        putNull(rest);
        const bool refuse = options_.refuse == Refuse::Publish;
        if (!refuse)
          ++publishes_;  // counted before the client can know
        else if (!delayRefusal())
          return;
        putObject(rest, {{"level", refuse ? "error" : "status"},
                         {"code", refuse ? options_.refusalCode : "NetStream.Publish.Start"},
                         {"description", refuse ? "not this stream" : "Start publishing"}});
        if (!writeAll(fd, message(0x14, 5, 1, command("onStatus", 0, rest), outChunk)))
          return;
        if (refuse)
          continue;
        published = Clock::now();
        if (options_.chunkSizeAfterPublish) {
          const uint32_t size = *options_.chunkSizeAfterPublish;
          // This announcement itself still goes out in the old chunk size; only later messages use
          // the new one.
          if (!writeAll(fd, message(0x01, 2, 0, bigEndian32(size), outChunk)))
            return;
          if (size >= 1 && size <= 0x7fffffff && !options_.keepsChunksOf128)
            outChunk = size;
        }
        for (const auto& m : options_.messagesAfterPublish) {
          if (options_.messagesOnFirstConnectionOnly && connection > 1)
            break;
          if (!writePartMessage(fd, m, outChunk))
            return;
        }
        if (options_.afterPublish == AfterPublish::Close) {
          Bytes none;
          putNull(none);
          if (!writeAll(fd, message(0x14, 3, 0, command("close", 0, none), outChunk)))
            return;
        } else if (options_.afterPublish == AfterPublish::Unpublish) {
          Bytes status;
          putNull(status);
          putObject(status, {{"level", "status"},
                             {"code", "NetStream.Unpublish.Success"},
                             {"description", "Stop publishing"}});
          if (!writeAll(fd, message(0x14, 5, 1, command("onStatus", 0, status), outChunk)))
            return;
        }
        // Leaves the command loop; bytes left in `in` are counted as media on the next pass.
        break;
      }
    }
  }
}

}  // namespace testsupport
