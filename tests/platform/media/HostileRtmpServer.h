#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// An RTMP ingest on 127.0.0.1 that misbehaves on purpose, one connection at a time: it does the
// handshake and answers connect, createStream and publish as a server would (or refuses one of
// them with a code), can send a chunk size of its choosing first, and after the publish does
// what `AfterPublish` says. Commands are found by their AMF names in what the client sends; no
// media is parsed. Every connection gets the same treatment.
class HostileRtmpServer {
 public:
  enum class AfterPublish {
    Read,         // reads and throws away whatever comes, as a good ingest does
    Drop,         // closes the connection `dropAfterMs` after the publish
    StopReading,  // holds the connection and reads nothing more
    Close,        // sends the "close" command, then reads on
    Unpublish,    // sends onStatus NetStream.Unpublish.Success, then reads on
  };
  enum class Refuse { Nothing, Connect, Publish };
  struct Options {
    AfterPublish afterPublish = AfterPublish::Read;
    int dropAfterMs = 0;
    Refuse refuse = Refuse::Nothing;
    // The code sent with a refusal (an _error for connect, an onStatus error for publish).
    std::string refusalCode = "NetConnection.Connect.Rejected";
    // How long the refusal waits after the command it refuses (an ingest slow to say no).
    int refusalDelayMs = 0;
    // Sent as a Set Chunk Size message before the connect's answer, when set.
    std::optional<uint32_t> chunkSize;
    // Goes on sending in chunks of 128 bytes whatever chunk size it announced, as an ingest
    // that only says a size does.
    bool keepsChunksOf128 = false;
    // Sent as a Set Chunk Size message once the stream is published (on the air), before the
    // messages after the publish: a change of the size of what it sends from then on (unless
    // it keeps chunks of 128).
    std::optional<uint32_t> chunkSizeAfterPublish;
    // Acknowledges every this many bytes of media it reads, as an ingest does to a publisher
    // (0: never).
    uint32_t acknowledgeEvery = 0;
    // Answers the client's first handshake bytes with a few of its own and closes the
    // connection: a handshake that fails.
    bool cutHandshake = false;
    // Sent in order once the stream is published, before what `afterPublish` says: each a
    // message of `type` (data, unless told) on its own channel announcing `size` bytes, of
    // which the first `sent` follow, all zero, in chunks of the server's chunk size (the rest
    // never comes).
    struct Message {
      uint8_t channel = 4;
      uint32_t size = 0;
      uint32_t sent = 0;
      uint8_t type = 0x12;
    };
    std::vector<Message> messagesAfterPublish;
    // The messages go to the first connection only (a one-off), and 64 KiB at a time this many
    // milliseconds apart (an ingest that sends them slowly).
    bool messagesOnFirstConnectionOnly = false;
    int messagePieceDelayMs = 0;
  };

  explicit HostileRtmpServer(Options options);
  ~HostileRtmpServer();
  HostileRtmpServer(const HostileRtmpServer&) = delete;
  HostileRtmpServer& operator=(const HostileRtmpServer&) = delete;

  bool ok() const { return listen_ >= 0; }
  int port() const { return port_; }
  std::string url(const std::string& key) const;
  // Connections accepted, and those that got as far as the publish.
  int connections() const { return connections_.load(); }
  int publishes() const { return publishes_.load(); }
  // Acknowledgements sent, over every connection.
  int acknowledgements() const { return acknowledgements_.load(); }

 private:
  void run();
  void serve(int fd, int connection);
  bool writePartMessage(int fd, const Options::Message& message, size_t chunk);
  bool stopping() const { return quit_.load(); }

  const Options options_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<int> publishes_{0};
  std::atomic<int> acknowledgements_{0};
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace testsupport
