#include "danmaku/ZunoDanmakuSocketGroup.h"

#include "danmaku/ZunoDanmakuSocket.h"
#include "danmaku/ZunoDanmakuSocketV2.h"

ZunoDanmakuSocketGroup& ZunoDanmakuSocketGroup::sharedZunoDanmakuSocketGroup() {
  static ZunoDanmakuSocketGroup* group = new ZunoDanmakuSocketGroup();
  return *group;
}

std::shared_ptr<ZunoDanmakuSocketProtocol> ZunoDanmakuSocketGroup::newZunoDanmakuSocketWitCid(
    int64_t cid,
    int64_t mid,
    const std::string& server,
    const base::Value& port) {
  std::shared_ptr<ZunoDanmakuSocketProtocol> socket;
  if (!server.empty()) {
    socket =
        ZunoDanmakuSocketV2::initWitCid(cid, mid, server, static_cast<int32_t>(port.intValue()));
  } else {
    socket = ZunoDanmakuSocket::initWitCid(cid, mid);
  }
  std::lock_guard lock(mutex_);
  sockets_.push_back(socket);
  return socket;
}

void ZunoDanmakuSocketGroup::closeSocket(const std::shared_ptr<ZunoDanmakuSocketProtocol>& socket) {
  sharedZunoDanmakuSocketGroup().closeSocketInGroup(socket);
}

void ZunoDanmakuSocketGroup::closeSocketInGroup(
    const std::shared_ptr<ZunoDanmakuSocketProtocol>& socket) {
  std::vector<std::shared_ptr<ZunoDanmakuSocketProtocol>> closing;
  {
    std::lock_guard lock(mutex_);
    closing.swap(sockets_);
  }
  // The overlay keeps one socket at a time, so closing "the previous socket" closes them all;
  // each closed socket leaves the group so that none lingers.
  for (const auto& member : closing)
    member->close();
  if (socket)
    socket->close();
}

std::vector<std::shared_ptr<ZunoDanmakuSocketProtocol>> ZunoDanmakuSocketGroup::socketGroup()
    const {
  std::lock_guard lock(mutex_);
  return sockets_;
}
