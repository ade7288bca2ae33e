#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/CheckedMutex.h"
#include "platform/media/FlvTag.h"
#include "platform/media/LiveTypes.h"

struct RTMP;
struct RTMPPacket;

namespace media {

class RtmpTlsTunnel;

// One RTMP publishing connection through librtmp: connect, createStream and publish; sends FLV
// tags as RTMP messages; reads and answers what the server sends (window acknowledgements,
// pings, status and close commands); on close sends FCUnpublish and deleteStream. Blocking: it
// is driven by the kit's sender thread. SIGPIPE from a dead peer is swallowed.
class RtmpPublisher {
 public:
  RtmpPublisher();
  ~RtmpPublisher();
  RtmpPublisher(const RtmpPublisher&) = delete;
  RtmpPublisher& operator=(const RtmpPublisher&) = delete;

  // Answers false with a reason (never containing the address) when the address is not an
  // rtmp:// or rtmps:// URL, the server cannot be reached or refuses the stream. An rtmps://
  // server must pass certificate verification (chain and host name, RtmpTlsTunnel) first.
  bool connect(const std::string& url,
               int timeoutSeconds,
               std::string* error,
               int sendBufferBytes = 0);
  bool isConnected() const;
  // What kind of failure the last false answer of connect(), send() or service() was, and the
  // server's status code where the server gave one (a refused or ended stream), as printable
  // ASCII of at most 64 bytes.
  PushFailure failure() const { return failure_; }
  const std::string& serverCode() const { return serverCode_; }
  bool send(const FlvTag& tag, std::string* error);
  // Handles whatever the server has sent without blocking for more. Answers false when the
  // server closed the connection or reported an error status.
  bool service(std::string* error);
  void close();
  // From any thread: breaks off whatever the connection is blocked in, name resolution and
  // the TCP connect included, within 50 ms; it then fails, and so does every later connect.
  void abort();

  // Whether a push address is acceptable at all (net::isPublishableRtmpAddress).
  static bool isValidUrl(const std::string& url);
  // Where a push address's stream key starts: the last part of the path, before any query (a
  // query may hold slashes of its own). npos when the address has no path.
  static size_t streamKeyOffset(const std::string& url);

  // What a command message (AMF0) from the server means for the push. `code` gets the status
  // code of an onStatus or an _error, if any. An _error, and an onStatus of level "error", end
  // the stream (or refuse it, while connecting).
  enum class ServerCommand { Other, Close, StreamEnded };
  static ServerCommand inspectServerCommand(const uint8_t* body, size_t size, std::string* code);
  // Whether librtmp can read a command message (AMF0: a name, then values to its end), found
  // without librtmp's own reader, which loses memory on what it cannot read. A command nested
  // more than 32 levels deep, or holding an AMF3 value, is not read.
  static bool isReadableCommand(const uint8_t* body, size_t size);

  // The most a server's messages may hold: each one, and those under way together (a server
  // may interleave several, each on a channel of its own). What an ingest says to a publisher
  // (answers, statuses, acknowledgements) takes a few hundred bytes; librtmp would take
  // messages of up to 16 MiB, reading each whole before handing it on, with the push stalled
  // meanwhile, and keeps any number of them under way. A message announced beyond this is a
  // fault of the connection, ended before its body is read.
  static constexpr uint32_t kMaxIncomingBytes = 64 * 1024;

  // Chunk sizes a server may set: 1 to the largest message a chunk header can announce
  // (2^24 - 1 bytes). librtmp takes any value: a zero or a negative one makes it keep every
  // message unfinished (and leak it when the next one comes), and one beyond any message says
  // nothing a real ingest needs, while a server that announces it and goes on sending smaller
  // chunks has librtmp read chunk headers as bodies (commands it cannot decode, leaked).
  static constexpr uint32_t kMaxChunkSize = 0xffffff;
  static bool isUsableChunkSize(uint32_t size) { return size >= 1 && size <= kMaxChunkSize; }

 private:
  // Waits for the stream to be published (what RTMP_ConnectStream does), failing at once, with
  // the server's code, on a refusal or a close that librtmp would sit out until the time-out.
  bool connectStream(std::string* error);
  // What a packet from the server means before librtmp handles it: false (with `error`) when
  // the server ended the stream or sent what librtmp cannot survive.
  bool screenIncoming(const RTMPPacket& packet, std::string* error, bool connecting);
  // Looks at the header of the next chunk before librtmp reads it, waiting at most `waitMs` for
  // its bytes: Ready once it is there and announces what the push takes (the chunk may then be
  // read), Wait when it is not all there yet, Broken when the connection ended or failed
  // (`why` says how), TooLarge (failure and `error` set) for a message beyond
  // kMaxIncomingBytes.
  enum class NextChunk { Ready, Wait, Broken, TooLarge };
  NextChunk screenNextChunk(int waitMs, bool connecting, std::string* error, const char** why);
  // Reads the chunk screenNextChunk() found ready, and handles the message it completes. False
  // with `error` when the server ended the stream, sent what librtmp cannot survive or the read
  // failed (`readFailed` then set).
  bool readChunk(std::string* error, bool connecting, bool* readFailed);
  // What librtmp keeps of the message under way on `channel`, if anything.
  RTMPPacket* storedPacket(int channel) const;
  int connectSocket(RTMP* r, int timeoutSeconds);

  RTMP* rtmp_ = nullptr;
  std::string url_;  // librtmp keeps pointers into this buffer
  std::string key_;
  std::string bareKey_;
  base::CheckedMutex socketMutex_;
  int socket_ GUARDED_BY(socketMutex_) = -1;
  std::atomic<bool> aborted_{false};  // set under socketMutex_
  std::unique_ptr<RtmpTlsTunnel> tunnel_;
  PushFailure failure_ = PushFailure::None;
  std::string serverCode_;
  // The announced sizes of the server's messages under way, together, and what the chunk that
  // screenNextChunk() found ready continues (its channel's message, if one was under way).
  uint64_t underwayBytes_ = 0;
  uint32_t readyChunkContinues_ = 0;
};

}  // namespace media
