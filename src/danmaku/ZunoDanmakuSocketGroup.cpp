#include "danmaku/ZunoDanmakuSocketGroup.h"

#include <algorithm>

#include "danmaku/ZunoDanmakuSocket.h"
#include "danmaku/ZunoDanmakuSocketV2.h"
#include "platform/base/SequenceChecker.h"

ZunoDanmakuSocketGroup& ZunoDanmakuSocketGroup::sharedZunoDanmakuSocketGroup() {
  static ZunoDanmakuSocketGroup* group = new ZunoDanmakuSocketGroup();
  return *group;
}

std::shared_ptr<ZunoDanmakuSocketProtocol> ZunoDanmakuSocketGroup::newZunoDanmakuSocketWithCid(
    int64_t cid,
    int64_t mid,
    const std::string& server,
    const base::Value& port) {
  return newZunoDanmakuSocketWithCid(cid, mid, server, port, ZunoDanmakuSocketOptions());
}

std::shared_ptr<ZunoDanmakuSocketProtocol> ZunoDanmakuSocketGroup::newZunoDanmakuSocketWithCid(
    int64_t cid,
    int64_t mid,
    const std::string& server,
    const base::Value& port,
    const ZunoDanmakuSocketOptions& options) {
  BASE_DCHECK_MAIN_THREAD();
  std::shared_ptr<ZunoDanmakuSocketBase> socket;
  if (!server.empty()) {
    // A value beyond 32 bits must not wrap into the port range either.
    const int64_t number = port.intValue();
    const int32_t given = number >= 0 && number <= 65535 ? static_cast<int32_t>(number) : -1;
    socket = ZunoDanmakuSocketV2::initWithCid(cid, mid, server, given);
  } else {
    socket = ZunoDanmakuSocket::initWithCid(cid, mid);
  }
  if (options.observer)
    socket->setObserver(options.observer);
  sockets_.push_back(socket);
  return socket;
}

void ZunoDanmakuSocketGroup::closeSocket(const std::shared_ptr<ZunoDanmakuSocketProtocol>& socket) {
  sharedZunoDanmakuSocketGroup().closeSocketInGroup(socket);
}

void ZunoDanmakuSocketGroup::closeSocketInGroup(
    const std::shared_ptr<ZunoDanmakuSocketProtocol>& socket) {
  BASE_DCHECK_MAIN_THREAD();
  const std::vector<std::shared_ptr<ZunoDanmakuSocketProtocol>> members = sockets_;
  // Only the named socket leaves; the others stay listed, closed, until they are named.
  std::erase(sockets_, socket);
  // The overlay keeps one socket at a time, so closing "the previous socket" silences every
  // socket of the group, in list order.
  for (const auto& member : members)
    member->close();
  if (socket && std::find(members.begin(), members.end(), socket) == members.end())
    socket->close();
}

std::vector<std::shared_ptr<ZunoDanmakuSocketProtocol>> ZunoDanmakuSocketGroup::socketGroup()
    const {
  BASE_DCHECK_MAIN_THREAD();
  return sockets_;
}
