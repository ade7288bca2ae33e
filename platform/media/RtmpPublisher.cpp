#include "platform/media/RtmpPublisher.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/media/RtmpLog.h"
#include "platform/media/RtmpTlsTunnel.h"
#include "platform/net/RtmpAddress.h"

extern "C" {
#include <librtmp/amf.h>
#include <librtmp/rtmp.h>
}

namespace media {

namespace {

// Blocks SIGPIPE on this thread while librtmp writes to a socket the peer may have closed, then
// takes away a SIGPIPE that became pending and restores the mask.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SigpipeGuard() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    const timespec zero{0, 0};
    while (sigtimedwait(&set, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t old_;
};

// Finds an AMF0 "key": "value" string pair in an encoded command.
std::string findAmfString(const uint8_t* body, size_t size, const std::string& key) {
  std::vector<uint8_t> pattern = {uint8_t(key.size() >> 8), uint8_t(key.size())};
  pattern.insert(pattern.end(), key.begin(), key.end());
  pattern.push_back(0x02);
  for (size_t i = 0; i + pattern.size() + 2 <= size; ++i) {
    if (std::memcmp(body + i, pattern.data(), pattern.size()) != 0)
      continue;
    const size_t at = i + pattern.size();
    const size_t len = (size_t(body[at]) << 8) | body[at + 1];
    if (at + 2 + len > size)
      return {};
    return std::string(reinterpret_cast<const char*>(body + at + 2), len);
  }
  return {};
}

// A status code as the server sent it is any bytes: shown to the anchor and written to logs it
// is printable ASCII of a bounded length, the rest replaced by "?".
std::string printableCode(const std::string& code) {
  constexpr size_t kMaxCodeBytes = 64;
  std::string out = code.substr(0, kMaxCodeBytes);
  for (char& c : out) {
    if (c < 0x21 || c > 0x7e)
      c = '?';
  }
  return out;
}

std::string commandName(const uint8_t* body, size_t size) {
  if (size < 3 || body[0] != 0x02)
    return {};
  const size_t len = (size_t(body[1]) << 8) | body[2];
  if (3 + len > size)
    return {};
  return std::string(reinterpret_cast<const char*>(body + 3), len);
}

// librtmp's AMF0 reader (AMF_Decode, AMF_DecodeArray, AMFProp_Decode) loses what an object or
// an array had read when a value inside it fails: the failing property is the library's own
// local, never added to anything a caller frees (room for 16 properties, 768 bytes, at each
// level). So the containers are walked here as librtmp walks them, and librtmp itself reads only
// the values that own nothing. Each answers the bytes used, or -1 where librtmp would fail; an
// AMF3 value, or nesting deeper than any answer to a publisher goes, counts as a failure too
// (librtmp's AMF3 reader loses memory the same way, and an ingest speaks AMF0 to a publisher
// that asked for nothing else).
constexpr int kMaxAmfDepth = 32;
int amfValueBytes(const char* p, int size, bool named, int depth);

// A run of values: without a `count`, an object's properties (or a command's values, unnamed)
// up to its end mark or the end; with one, a strict array's unnamed values (none when the count
// read as signed is not positive, as librtmp has it).
int amfValuesBytes(const char* p, int size, bool named, std::optional<int32_t> count, int depth) {
  const int original = size;
  for (int32_t more = count.value_or(0); count ? more > 0 : size > 0; --more) {
    if (!count && size >= 3 && AMF_DecodeInt24(p) == AMF_OBJECT_END)
      return original - size + 3;
    const int used = size > 0 ? amfValueBytes(p, size, named, depth) : -1;
    if (used < 0 || used > size)
      return -1;
    p += used;
    size -= used;
  }
  return original - size;
}

int amfValueBytes(const char* p, int size, bool named, int depth) {
  int nameBytes = 0;
  if (named) {
    if (size < 4 || int(AMF_DecodeInt16(p)) > size - 2)
      return -1;
    nameBytes = 2 + int(AMF_DecodeInt16(p));
  }
  const char* value = p + nameBytes;
  const int left = size - nameBytes;
  if (left < 1)
    return -1;
  const bool deeper = depth < kMaxAmfDepth;
  int inner = -1;
  int header = 1;
  switch (static_cast<uint8_t>(value[0])) {
    case AMF_OBJECT:
      if (deeper)
        inner = amfValuesBytes(value + 1, left - 1, true, std::nullopt, depth + 1);
      break;
    case AMF_ECMA_ARRAY:  // a count librtmp ignores, then properties as an object's
      header = 5;
      if (deeper && left >= header)
        inner = amfValuesBytes(value + header, left - header, true, std::nullopt, depth + 1);
      break;
    case AMF_STRICT_ARRAY:
      header = 5;
      if (deeper && left >= header) {
        inner = amfValuesBytes(value + header, left - header, false,
                               static_cast<int32_t>(AMF_DecodeInt32(value + 1)), depth + 1);
      }
      break;
    case AMF_AVMPLUS:
      break;
    default: {
      // librtmp reads a string's length before it looks whether the bytes are there; a length
      // that is not all there fails whatever it would read.
      const auto type = static_cast<uint8_t>(value[0]);
      const int lengthBytes =
          type == AMF_STRING ? 2 : (type == AMF_LONG_STRING || type == AMF_XML_DOC ? 4 : 0);
      if (left - 1 < lengthBytes)
        return -1;
      AMFObjectProperty leaf;
      const int used = AMFProp_Decode(&leaf, value, left, FALSE);
      return used < 0 ? -1 : nameBytes + used;
    }
  }
  return inner < 0 ? -1 : nameBytes + header + inner;
}

// Whether librtmp takes a message from the server on: the protocol's own messages and the
// commands it can read. Media and data mean nothing to a publisher, and librtmp reads data with
// the reader above too; a command it cannot read it would only log and drop, losing what it
// read of it (and one with no body at all it would read through a null pointer).
bool isForLibrtmp(const RTMPPacket& packet) {
  const auto* body = reinterpret_cast<const uint8_t*>(packet.m_body);
  switch (packet.m_packetType) {
    case RTMP_PACKET_TYPE_CHUNK_SIZE:
    case RTMP_PACKET_TYPE_SERVER_BW:
    case RTMP_PACKET_TYPE_CLIENT_BW:
      return body && packet.m_nBodySize >= 4;  // librtmp reads four bytes of each unchecked
    case RTMP_PACKET_TYPE_BYTES_READ_REPORT:
    case RTMP_PACKET_TYPE_CONTROL:
      return body != nullptr;
    case RTMP_PACKET_TYPE_INVOKE:
      return body && RtmpPublisher::isReadableCommand(body, packet.m_nBodySize);
    case RTMP_PACKET_TYPE_FLEX_MESSAGE:  // a command after a byte of its own
      return body && packet.m_nBodySize > 1 &&
             RtmpPublisher::isReadableCommand(body + 1, packet.m_nBodySize - 1);
    default:
      return false;
  }
}

bool sendRaw(RTMP* r,
             uint8_t type,
             int channel,
             uint32_t timestamp,
             const uint8_t* data,
             size_t size) {
  RTMPPacket packet;
  RTMPPacket_Reset(&packet);
  if (!RTMPPacket_Alloc(&packet, uint32_t(size)))
    return false;
  packet.m_packetType = type;
  packet.m_nChannel = channel;
  packet.m_headerType = RTMP_PACKET_SIZE_LARGE;  // absolute time; librtmp extends past 24 bits
  packet.m_nTimeStamp = timestamp;
  packet.m_hasAbsTimestamp = 1;
  packet.m_nInfoField2 = r->m_stream_id;
  packet.m_nBodySize = uint32_t(size);
  if (size)
    std::memcpy(packet.m_body, data, size);
  const int ok = RTMP_SendPacket(r, &packet, 0);
  RTMPPacket_Free(&packet);
  return ok != 0;
}

// Name resolution that the caller can walk away from: getaddrinfo cannot be interrupted, so it
// runs on a thread of its own that owns everything it touches and ends on its own time.
class Resolution {
 public:
  static std::shared_ptr<Resolution> start(const std::string& host, const std::string& port) {
    auto r = std::make_shared<Resolution>();
    std::thread([r, host, port] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
      std::lock_guard lock(r->mutex_);
      r->found_ = rc == 0 ? found : nullptr;
      r->done_ = true;
      r->cv_.notify_all();
    }).detach();
    return r;
  }
  ~Resolution() {
    if (found_)
      freeaddrinfo(found_);
  }
  // The addresses (owned by this object), or null when resolution failed, timed out or
  // `cancelled` answered true (looked at every 50 ms).
  const addrinfo* wait(double timeoutSeconds, const std::function<bool()>& cancelled) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::unique_lock lock(mutex_);
    while (!done_) {
      if (cancelled() || std::chrono::steady_clock::now() >= deadline)
        return nullptr;
      cv_.wait_for(lock, std::chrono::milliseconds(50));
    }
    return found_;
  }

 private:
  base::CheckedMutex mutex_;
  std::condition_variable_any cv_;  // waits on mutex_
  bool done_ GUARDED_BY(mutex_) = false;
  addrinfo* found_ GUARDED_BY(mutex_) = nullptr;
};

}  // namespace

// A TCP connection to the RTMP server of `r` within `timeoutSeconds` (name resolution
// included); -1 on failure or once abort() was called. Every wait is sliced so that abort()
// ends it within 50 ms.
int RtmpPublisher::connectSocket(RTMP* r, int timeoutSeconds) {
  const std::string host(r->Link.hostname.av_val, size_t(std::max(0, r->Link.hostname.av_len)));
  int port = r->Link.port;
  if (port == 0)
    port = (r->Link.protocol & RTMP_FEATURE_SSL) ? 443 : 1935;
  if (host.empty())
    return -1;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, timeoutSeconds));
  auto left = [&] {
    return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
  };
  auto cancelled = [this] { return aborted_.load(); };
  auto resolution = Resolution::start(host, std::to_string(port));
  const addrinfo* found = resolution->wait(left(), cancelled);
  int fd = -1;
  for (const addrinfo* a = found; a && fd < 0 && !cancelled(); a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0)
      continue;
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      rc = -1;
      while (!cancelled() && left() > 0) {
        pollfd p{fd, POLLOUT, 0};
        const int ms = int(std::clamp(left() * 1000.0, 1.0, 50.0));
        if (poll(&p, 1, ms) != 1)
          continue;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
          rc = 0;
        break;
      }
    }
    if (rc != 0) {
      ::close(fd);
      fd = -1;
      continue;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // librtmp reads and writes blocking
  }
  return fd;
}

RtmpPublisher::ServerCommand RtmpPublisher::inspectServerCommand(const uint8_t* body,
                                                                 size_t size,
                                                                 std::string* code) {
  if (!body)
    return ServerCommand::Other;
  const std::string name = commandName(body, size);
  if (name == "close")
    return ServerCommand::Close;
  if (name == "_error") {
    if (code)
      *code = findAmfString(body, size, "code");
    return ServerCommand::StreamEnded;
  }
  if (name != "onStatus")
    return ServerCommand::Other;
  const std::string level = findAmfString(body, size, "level");
  const std::string status = findAmfString(body, size, "code");
  if (code)
    *code = status;
  if (level == "error" || status == "NetStream.Unpublish.Success" ||
      status == "NetConnection.Connect.Closed")
    return ServerCommand::StreamEnded;
  return ServerCommand::Other;
}

bool RtmpPublisher::isReadableCommand(const uint8_t* body, size_t size) {
  if (!body || size == 0 || size > kMaxIncomingBytes || body[0] != 0x02)
    return false;
  const auto* values = reinterpret_cast<const char*>(body);
  return amfValuesBytes(values, int(size), false, std::nullopt, 0) >= 0;
}

RtmpPublisher::RtmpPublisher() {
  RtmpLog::install();
}

RtmpPublisher::~RtmpPublisher() {
  close();
}

bool RtmpPublisher::isValidUrl(const std::string& url) {
  return net::isPublishableRtmpAddress(url);
}

size_t RtmpPublisher::streamKeyOffset(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t query = url.find('?', hostStart);
  const size_t path = url.find('/', hostStart);
  if (path == std::string::npos || path > query)
    return std::string::npos;
  return url.rfind('/', query == std::string::npos ? std::string::npos : query) + 1;
}

bool RtmpPublisher::connect(const std::string& url,
                            int timeoutSeconds,
                            std::string* error,
                            int sendBufferBytes) {
  close();
  failure_ = PushFailure::None;
  serverCode_.clear();
  underwayBytes_ = 0;
  auto fail = [&](PushFailure kind, const char* why) {
    // A refusal read from the server has set its own kind already.
    if (failure_ == PushFailure::None)
      failure_ = kind;
    if (error)
      *error = why;
    close();
    return false;
  };
  if (const char* problem = net::rtmpAddressProblem(url)) {
    const std::string why = std::string("the push address ") + problem;
    return fail(PushFailure::AddressRefused, why.c_str());
  }
  url_ = url;
  // The key with its query, and the bare key too: librtmp may log either.
  const size_t keyStart = streamKeyOffset(url);
  key_ = keyStart == std::string::npos ? std::string() : url.substr(keyStart);
  RtmpLog::addSecret(url_);
  if (!key_.empty()) {
    RtmpLog::addSecret(key_);
    bareKey_ = key_.substr(0, key_.find('?'));
    if (!bareKey_.empty() && bareKey_ != key_)
      RtmpLog::addSecret(bareKey_);
  }
  SigpipeGuard guard;
  rtmp_ = RTMP_Alloc();
  if (!rtmp_)
    return fail(PushFailure::Other, "out of memory");
  RTMP_Init(rtmp_);
  if (!RTMP_SetupURL(rtmp_, url_.data()))
    return fail(PushFailure::AddressRefused, "push address not understood");
  RTMP_EnableWrite(rtmp_);
  rtmp_->Link.timeout = timeoutSeconds > 0 ? timeoutSeconds : 10;
  const bool tls = (rtmp_->Link.protocol & RTMP_FEATURE_SSL) != 0;
  // Our own TCP connect, bounded by the time-out (a blocking connect to an address that never
  // answers would hang for minutes), then librtmp's handshake on that socket.
  const int fd = connectSocket(rtmp_, rtmp_->Link.timeout);
  if (fd < 0)
    return fail(PushFailure::CannotConnect,
                aborted_ ? "the push was abandoned" : "could not connect to the RTMP server");
  {
    std::lock_guard lock(socketMutex_);
    socket_ = fd;
    // An abort that came while connecting finds no socket to shut: do it here.
    if (aborted_)
      shutdown(fd, SHUT_RDWR);
  }
  rtmp_->m_sb.sb_socket = fd;
  // Neither a silent server nor a stalled network may block the sender for ever.
  timeval tv{rtmp_->Link.timeout, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (sendBufferBytes > 0)
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
  if (tls) {
    // librtmp's TLS verifies nothing: it speaks plain RTMP to our tunnel, which verifies the
    // server before a byte of the stream key goes out.
    const std::string host(rtmp_->Link.hostname.av_val,
                           size_t(std::max(0, rtmp_->Link.hostname.av_len)));
    std::string why;
    tunnel_ = RtmpTlsTunnel::open(fd, host, &why);
    if (!tunnel_) {
      std::lock_guard lock(socketMutex_);
      socket_ = -1;  // the tunnel closed it
      rtmp_->m_sb.sb_socket = -1;
    }
    if (!tunnel_)
      return fail(PushFailure::Tls, aborted_ ? "the push was abandoned" : why.c_str());
    const int local = tunnel_->localSocket();
    rtmp_->m_sb.sb_socket = local;
    rtmp_->Link.protocol &= ~RTMP_FEATURE_SSL;
    setsockopt(local, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(local, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (sendBufferBytes > 0)
      setsockopt(local, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
  }
  if (!RTMP_Connect1(rtmp_, nullptr))
    return fail(PushFailure::Handshake, "the RTMP server did not complete the handshake");
  std::string refusal;
  if (!connectStream(&refusal))
    return fail(PushFailure::StreamRefused, refusal.c_str());
  // Larger chunks: fewer headers and system calls at 1.2 Mbit/s.
  const uint32_t chunk = 4096;
  const uint8_t body[4] = {uint8_t(chunk >> 24), uint8_t(chunk >> 16), uint8_t(chunk >> 8),
                           uint8_t(chunk)};
  if (!sendRaw(rtmp_, RTMP_PACKET_TYPE_CHUNK_SIZE, 0x02, 0, body, 4))
    return fail(PushFailure::ConnectionLost, "the RTMP connection broke");
  rtmp_->m_outChunkSize = int(chunk);
  return true;
}

bool RtmpPublisher::isConnected() const {
  return rtmp_ && RTMP_IsConnected(rtmp_);
}

bool RtmpPublisher::send(const FlvTag& tag, std::string* error) {
  if (!isConnected()) {
    failure_ = PushFailure::ConnectionLost;
    if (error)
      *error = "not connected";
    return false;
  }
  SigpipeGuard guard;
  bool ok;
  if (tag.type == FlvTag::Type::Script) {
    std::vector<uint8_t> body;
    amf0::putString(body, "@setDataFrame");
    body.insert(body.end(), tag.body.begin(), tag.body.end());
    ok = sendRaw(rtmp_, RTMP_PACKET_TYPE_INFO, 0x04, tag.timestampMs, body.data(), body.size());
  } else {
    ok = sendRaw(rtmp_, uint8_t(tag.type), tag.isAudio() ? 0x05 : 0x06, tag.timestampMs,
                 tag.body.data(), tag.body.size());
  }
  if (!ok) {
    failure_ = PushFailure::ConnectionLost;
    if (error)
      *error = "sending to the RTMP server failed";
  }
  return ok;
}

bool RtmpPublisher::screenIncoming(const RTMPPacket& packet, std::string* error, bool connecting) {
  auto failWith = [&](PushFailure kind, const std::string& why) {
    failure_ = kind;
    if (error)
      *error = why;
    return false;
  };
  if (packet.m_packetType == RTMP_PACKET_TYPE_CHUNK_SIZE && packet.m_body &&
      packet.m_nBodySize >= 4) {
    const auto* b = reinterpret_cast<const uint8_t*>(packet.m_body);
    const uint32_t size =
        (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    if (!isUsableChunkSize(size))
      return failWith(PushFailure::UnusableChunkSize,
                      "the RTMP server sent an unusable chunk size (" + std::to_string(size) + ")");
  }
  if (packet.m_packetType != RTMP_PACKET_TYPE_INVOKE || !packet.m_body)
    return true;
  // librtmp logs a command it cannot decode and drops it: while connecting that is the answer
  // waited for (an ingest whose chunks are not the size it announced garbles every longer one),
  // and the wait would end only with the time-out, blamed on a silence that was none.
  if (connecting &&
      !isReadableCommand(reinterpret_cast<const uint8_t*>(packet.m_body), packet.m_nBodySize))
    return failWith(PushFailure::UnreadableAnswer, "the RTMP server's answer could not be read");
  std::string code;
  switch (inspectServerCommand(reinterpret_cast<const uint8_t*>(packet.m_body), packet.m_nBodySize,
                               &code)) {
    case ServerCommand::Close:
      return failWith(connecting ? PushFailure::StreamRefused : PushFailure::StreamEnded,
                      connecting ? "the RTMP server refused the stream (close)"
                                 : "the RTMP server closed the stream");
    case ServerCommand::StreamEnded:
      serverCode_ = printableCode(RtmpLog::redact(code));
      return failWith(connecting ? PushFailure::StreamRefused : PushFailure::StreamEnded,
                      std::string(connecting ? "the RTMP server refused the stream ("
                                             : "the RTMP server ended the stream (") +
                          serverCode_ + ")");
    case ServerCommand::Other:
      break;
  }
  return true;
}

RTMPPacket* RtmpPublisher::storedPacket(int channel) const {
  return channel >= 0 && channel < rtmp_->m_channelsAllocatedIn ? rtmp_->m_vecChannelsIn[channel]
                                                                : nullptr;
}

RtmpPublisher::NextChunk RtmpPublisher::screenNextChunk(int waitMs,
                                                        bool connecting,
                                                        std::string* error,
                                                        const char** why) {
  RTMPSockBuf& sb = rtmp_->m_sb;
  for (;;) {
    const auto* h = reinterpret_cast<const uint8_t*>(sb.sb_start);
    const size_t have = sb.sb_size > 0 ? size_t(sb.sb_size) : 0;
    if (have > 0) {
      // A basic header of one to three bytes (the channel), then, where a message starts with
      // its own size, a timestamp of three bytes and the size of three.
      const int format = h[0] >> 6;
      int channel = h[0] & 0x3f;
      const size_t basic = channel == 0 ? 2 : channel == 1 ? 3 : 1;
      const size_t need = basic + (format <= 1 ? 6 : 0);
      if (have >= need) {
        if (channel == 0)
          channel = 64 + h[1];
        else if (channel == 1)
          channel = 64 + h[1] + (int(h[2]) << 8);
        RTMPPacket* stored = storedPacket(channel);
        // librtmp keeps a message's body between its chunks; a new message on a channel whose
        // last one is unfinished abandons it (which librtmp would leak): it goes now.
        if (format <= 1 && stored && stored->m_body) {
          underwayBytes_ -= std::min<uint64_t>(underwayBytes_, stored->m_nBodySize);
          RTMPPacket_Free(stored);
        }
        const bool continues = stored && stored->m_body;
        readyChunkContinues_ = continues ? stored->m_nBodySize : 0;
        if (continues)
          return NextChunk::Ready;
        const uint32_t size = format <= 1 ? (uint32_t(h[basic + 3]) << 16) |
                                                (uint32_t(h[basic + 4]) << 8) | h[basic + 5]
                                          : (stored ? stored->m_nBodySize : 0);
        if (size > kMaxIncomingBytes || underwayBytes_ + size > kMaxIncomingBytes) {
          failure_ = connecting ? PushFailure::Other : PushFailure::ConnectionLost;
          if (error) {
            *error = "the RTMP server sent a message of " + std::to_string(size) +
                     " bytes, more than a push takes";
          }
          return NextChunk::TooLarge;
        }
        return NextChunk::Ready;
      }
    }
    // More of the header is to come: into librtmp's buffer behind what it holds, which is
    // moved to the buffer's start first so that there is room.
    pollfd p{sb.sb_socket, POLLIN, 0};
    const int n = poll(&p, 1, waitMs);
    if (n < 0 && errno == EINTR)
      continue;
    if (n == 0)
      return NextChunk::Wait;
    if (n < 0 || (p.revents & (POLLERR | POLLNVAL))) {
      *why = "the RTMP connection broke";
      return NextChunk::Broken;
    }
    if (have > 0 && sb.sb_start != sb.sb_buf)
      std::memmove(sb.sb_buf, sb.sb_start, have);
    sb.sb_start = sb.sb_buf;
    sb.sb_timedout = 0;
    if (RTMPSockBuf_Fill(&sb) < 1) {
      *why = sb.sb_timedout ? "the RTMP connection broke" : "the RTMP server closed the connection";
      return NextChunk::Broken;
    }
  }
}

bool RtmpPublisher::readChunk(std::string* error, bool connecting, bool* readFailed) {
  RTMPPacket packet;
  std::memset(&packet, 0, sizeof packet);
  if (!RTMP_ReadPacket(rtmp_, &packet)) {
    // A read that failed half-way leaves its body with the caller, unless it is the body
    // librtmp keeps for the message's next chunk.
    if (RTMPPacket* stored = storedPacket(packet.m_nChannel);
        stored && packet.m_body && stored->m_body == packet.m_body)
      packet.m_body = nullptr;
    RTMPPacket_Free(&packet);
    *readFailed = true;
    return false;
  }
  const bool ready = RTMPPacket_IsReady(&packet);
  underwayBytes_ -= std::min<uint64_t>(underwayBytes_, readyChunkContinues_);
  if (!ready)
    underwayBytes_ += packet.m_nBodySize;
  if (!ready)
    return true;
  bool ok = screenIncoming(packet, error, connecting);
  if (ok && isForLibrtmp(packet))
    RTMP_ClientPacket(rtmp_, &packet);
  RTMPPacket_Free(&packet);
  return ok;
}

bool RtmpPublisher::connectStream(std::string* error) {
  const int waitMs = rtmp_->Link.timeout * 1000;
  while (!rtmp_->m_bPlaying && RTMP_IsConnected(rtmp_)) {
    const char* why = nullptr;
    const NextChunk next = screenNextChunk(waitMs, true, error, &why);
    if (next == NextChunk::TooLarge)
      return false;
    if (next == NextChunk::Wait)
      break;
    if (next == NextChunk::Broken) {
      failure_ = PushFailure::ClosedEarly;
      if (error)
        *error = "the RTMP server closed the connection before the publish";
      return false;
    }
    bool readFailed = false;
    if (!readChunk(error, true, &readFailed)) {
      if (!readFailed)
        return false;  // refused, with its kind and reason
      break;
    }
  }
  if (rtmp_->m_bPlaying) {
    RtmpLog::publishing();
    return true;
  }
  failure_ = RTMP_IsConnected(rtmp_) ? PushFailure::NoAnswer : PushFailure::ClosedEarly;
  if (error)
    *error = RTMP_IsConnected(rtmp_) ? "the RTMP server did not answer the publish in time"
                                     : "the RTMP server closed the connection before the publish";
  return false;
}

bool RtmpPublisher::service(std::string* error) {
  if (!isConnected()) {
    failure_ = PushFailure::ConnectionLost;
    if (error)
      *error = "not connected";
    return false;
  }
  SigpipeGuard guard;
  // One chunk at a time, and only once its header is all there: what the server sends in
  // pieces, or never finishes, never holds up the push.
  for (int rounds = 0; rounds < 64; ++rounds) {
    const char* why = nullptr;
    const NextChunk next = screenNextChunk(0, false, error, &why);
    if (next == NextChunk::Wait)
      return true;
    if (next == NextChunk::TooLarge)
      return false;
    bool readFailed = false;
    if (next == NextChunk::Broken || !readChunk(error, false, &readFailed)) {
      if (next != NextChunk::Broken && !readFailed)
        return false;
      // What is left of the connection after a read that failed half-way cannot be read on.
      if (!why) {
        why = RTMP_IsConnected(rtmp_) ? "the RTMP connection broke"
                                      : "the RTMP server closed the connection";
      }
      failure_ = PushFailure::ConnectionLost;
      if (error)
        *error = why;
      return false;
    }
  }
  return true;
}

void RtmpPublisher::abort() {
  std::lock_guard lock(socketMutex_);
  aborted_ = true;
  if (socket_ >= 0)
    shutdown(socket_, SHUT_RDWR);
}

void RtmpPublisher::close() {
  {
    std::lock_guard lock(socketMutex_);
    socket_ = -1;
  }
  if (rtmp_) {
    SigpipeGuard guard;
    // librtmp sends FCUnpublish and deleteStream for a published stream before closing.
    RTMP_Close(rtmp_);
    RTMP_Free(rtmp_);
    rtmp_ = nullptr;
  }
  tunnel_.reset();  // after librtmp's goodbye has gone through it
  if (!url_.empty())
    RtmpLog::removeSecret(url_);
  if (!key_.empty())
    RtmpLog::removeSecret(key_);
  if (!bareKey_.empty() && bareKey_ != key_)
    RtmpLog::removeSecret(bareKey_);
  bareKey_.clear();
  url_.clear();
  key_.clear();
}

}  // namespace media
