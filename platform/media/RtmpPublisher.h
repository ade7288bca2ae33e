#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/media/FlvTag.h"

struct RTMP;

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
  bool send(const FlvTag& tag, std::string* error);
  // Handles whatever the server has sent without blocking for more. Answers false when the
  // server closed the connection or reported an error status.
  bool service(std::string* error);
  void close();
  // From any thread: breaks off whatever the connection is blocked in, name resolution and
  // the TCP connect included, within 50 ms; it then fails, and so does every later connect.
  void abort();

  // Whether a push address is acceptable at all (scheme, host, application and stream key).
  static bool isValidUrl(const std::string& url);
  // Where a push address's stream key starts: the last part of the path, before any query (a
  // query may hold slashes of its own). npos when the address has no path.
  static size_t streamKeyOffset(const std::string& url);

  // What a command message (AMF0) from the server means for the push. `code` gets the status
  // code of an onStatus, if any.
  enum class ServerCommand { Other, Close, StreamEnded };
  static ServerCommand inspectServerCommand(const uint8_t* body, size_t size, std::string* code);

 private:
  bool handleIncoming(std::string* error);
  int connectSocket(RTMP* r, int timeoutSeconds);

  RTMP* rtmp_ = nullptr;
  std::string url_;  // librtmp keeps pointers into this buffer
  std::string key_;
  std::string bareKey_;
  std::mutex socketMutex_;
  int socket_ = -1;
  std::atomic<bool> aborted_{false};
  std::unique_ptr<RtmpTlsTunnel> tunnel_;
};

}  // namespace media
