#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuSocketEvent.h"
#include "danmaku/ZunoDanmakuSocketProtocol.h"
#include "platform/base/Value.h"

// Makes and closes the comment sockets. The protocol version is chosen here and nowhere else:
// a room whose meta names a comment-server host gets a second-version socket to that host and
// port, any other room a first-version socket to the default comment server. Main thread only.
class ZunoDanmakuSocketGroup {
 public:
  static ZunoDanmakuSocketGroup& sharedZunoDanmakuSocketGroup();

  // Makes a socket that is not yet connected and adds it to the group. `port` is what the room
  // meta gives (usually a text); its integer value is used, and only for the second version.
  std::shared_ptr<ZunoDanmakuSocketProtocol> newZunoDanmakuSocketWithCid(int64_t cid,
                                                                         int64_t mid,
                                                                         const std::string& server,
                                                                         const base::Value& port);
  // The same, with the socket's options (a diagnostic observer).
  std::shared_ptr<ZunoDanmakuSocketProtocol> newZunoDanmakuSocketWithCid(
      int64_t cid,
      int64_t mid,
      const std::string& server,
      const base::Value& port,
      const ZunoDanmakuSocketOptions& options);

  // Closes every socket of the shared group (and `socket`, if it is not one of them); only
  // `socket` leaves the group, the others stay in it, closed.
  static void closeSocket(const std::shared_ptr<ZunoDanmakuSocketProtocol>& socket);
  void closeSocketInGroup(const std::shared_ptr<ZunoDanmakuSocketProtocol>& socket);

  // The sockets made and not yet removed, in creation order.
  std::vector<std::shared_ptr<ZunoDanmakuSocketProtocol>> socketGroup() const;

  ZunoDanmakuSocketGroup() = default;

 private:
  std::vector<std::shared_ptr<ZunoDanmakuSocketProtocol>> sockets_;
};
