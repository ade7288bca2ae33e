#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "site-sim/StopSignal.h"
#include "site-sim/TcpServer.h"

namespace sitesim {

// What both comment-server versions share: a TCP listener on 127.0.0.1, a script of packets
// each client gets once its greeting (hello or handshake) is answered, answers to keep-alives,
// a record of what clients sent, and fault injection (packets split at any byte, several in one
// write, raw malformed bytes, silence, dropped connections).
class CommentServer {
 public:
  // One thing a client sent, as the version's parser found it.
  struct ClientEvent {
    enum class Kind { Greeting, KeepAlive, Other, Malformed };
    Kind kind = Kind::Other;
    std::string raw;  // the whole packet
    int64_t roomId = 0;
    int64_t userId = 0;
  };

  virtual ~CommentServer();
  CommentServer(const CommentServer&) = delete;
  CommentServer& operator=(const CommentServer&) = delete;

  bool start(uint16_t port = 0, std::string* error = nullptr);
  void stop();
  bool isRunning() const { return tcp_.isRunning(); }
  uint16_t port() const { return tcp_.port(); }

  // Packets sent to each client right after its greeting is answered; an empty one stands for
  // the viewer count at the time it is sent.
  void setScript(std::vector<std::string> packets);
  // The script of a lively room: a viewer count and one of every command but the ones that
  // end the broadcast.
  void useSampleScript();
  // Whether a comment is hidden in a room (the room's shield words), asked for each comment of
  // the script when a client greets that room; a site's server hides them as its crowd does.
  // Unset, nothing is hidden.
  using CommentFilter = std::function<bool(int64_t roomId, const std::string& text)>;
  void setCommentFilter(CommentFilter hides);
  // The commands (JSON texts) a connection is told as it joins a room, right after its greeting
  // is answered and before the script: what the site has to say of the room as it stands (a
  // broadcast it took off the air). Asked on the server's thread for each greeting; unset, none.
  using JoinCommands = std::function<std::vector<std::string>(int64_t roomId)>;
  void setJoinCommands(JoinCommands commands);
  // Sends a comment to every open connection every `intervalSeconds` of real time (with a gift
  // and a new viewer count now and then), until stopTicker() or stop(): a room with an
  // audience, for running the app against the simulator.
  void startTicker(double intervalSeconds);
  void stopTicker();

  // A silent server answers nothing and sends no script (the connection stays open).
  void setSilent(bool silent) { silent_ = silent; }
  // The count sent in answer to greetings and keep-alives: the room's audience as the site
  // knows it, so kept by whoever tells the room a new count.
  void setViewerCount(int32_t count) { viewerCount_ = count; }
  int32_t viewerCount() const { return viewerCount_.load(); }

  // Sending to every open connection.
  void sendToAll(const std::string& bytes);
  // Sending to the open connections that joined the room (their greeting named it).
  void sendToRoom(int64_t roomId, const std::string& bytes);
  // Cut at the given offsets, each piece arriving on its own.
  void sendSplitToAll(const std::string& bytes, std::vector<size_t> offsets);
  // Several packets in one write.
  void sendTogetherToAll(const std::vector<std::string>& packets);
  // Resets every connection at once.
  void dropAll();
  // Closes every connection after what is queued has been written.
  void closeAll();

  // Packets of this version.
  virtual std::string viewerCountPacket(int32_t count) const = 0;
  virtual std::string commandPacket(const std::string& json) const = 0;

  // What clients did.
  size_t acceptedCount() const { return tcp_.acceptedCount(); }
  size_t openCount() const;
  size_t greetingCount() const;
  size_t keepAliveCount() const;
  size_t malformedCount() const;
  std::vector<ClientEvent> events() const;
  std::vector<std::string> greetings() const;

  // One JSON text for every command a room can receive, in a fixed order: "DANMU_MSG",
  // "SEND_GIFT", "WELCOME", "PREPARING", "END", "CLOSE", "BLOCK", "ROOM_LOCK", "CUT_OFF".
  static std::vector<std::string> sampleCommands();
  // A comment message with the given text and sender name.
  static std::string danmuMessage(const std::string& text,
                                  const std::string& sender,
                                  int64_t senderId = 1001);

 protected:
  CommentServer();

  // Takes whole client packets off the front of `buffer`, leaving an incomplete tail.
  virtual std::vector<ClientEvent> parseClient(std::string& buffer) const = 0;
  // What a greeting is answered with (before the script).
  virtual std::string greetingReply() const = 0;

  // Big-endian integers of both protocols.
  static uint32_t readBE32(const std::string& bytes, size_t at);
  static void appendBE16(std::string& out, uint16_t value);
  static void appendBE32(std::string& out, uint32_t value);

 private:
  class Session;
  friend class Session;
  void handle(Session& session, std::string_view bytes);
  std::vector<std::shared_ptr<TcpSession>> openSessions() const;

  TcpServer tcp_;
  std::atomic<bool> silent_{false};
  std::atomic<int32_t> viewerCount_{1};
  // A packet of the script, with the text of the comment it carries (empty for others).
  struct ScriptPacket {
    std::string packet;
    std::string commentText;
  };
  mutable base::CheckedMutex mutex_;
  std::vector<ScriptPacket> script_ GUARDED_BY(mutex_);
  CommentFilter hides_ GUARDED_BY(mutex_);
  JoinCommands joinCommands_ GUARDED_BY(mutex_);
  std::vector<ClientEvent> events_ GUARDED_BY(mutex_);

  std::thread ticker_;
  base::CheckedMutex tickerMutex_;  // holds ticker_ while it is started or stopped
  StopSignal tickerStop_;
};

}  // namespace sitesim
