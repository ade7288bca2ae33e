// The socket group: which version a room gets, what the port text becomes, and closing.
#include <gtest/gtest.h>

#include "danmaku/ZunoDanmakuSocket.h"
#include "danmaku/ZunoDanmakuSocketGroup.h"
#include "danmaku/ZunoDanmakuSocketV2.h"
#include "platform/base/Clock.h"

namespace {

// An empty host gives a first-version socket aimed at the default comment server, whatever port
// text is passed. Any host gives a second-version socket whose port is read from the value: text
// or numbers outside 0 to 65535 become 0.
TEST(DanmakuSocketGroupTest, TheHostChoosesTheVersionAndThePortTextIsRead) {
  base::ScopedManualClock clock;
  auto& group = ZunoDanmakuSocketGroup::sharedZunoDanmakuSocketGroup();
  for (const auto& left : group.socketGroup())
    ZunoDanmakuSocketGroup::closeSocket(left);  // nothing left over from other tests
  // The "no host" case expects this host and 4321, not its own "2243".
  ZunoDanmakuSocket::setDefaultCommentServer("127.0.0.1", 4321);

  struct Case {
    const char* what;
    std::string host;
    base::Value port;
    bool second;
    uint16_t expectedPort;
  } cases[] = {
      {"no host", "", base::Value("2243"), false, 4321},
      {"host and port text", "cmt.example", base::Value("2243"), true, 2243},
      {"port text not a number", "cmt.example", base::Value("abc"), true, 0},
      {"the highest port", "cmt.example", base::Value(65535), true, 65535},
      {"port beyond 16 bits", "cmt.example", base::Value(65536 + 80), true, 0},
      {"port beyond 32 bits", "cmt.example", base::Value(int64_t{1} << 32 | 80), true, 0},
      {"negative port", "cmt.example", base::Value(-1), true, 0},
      {"no port", "cmt.example", base::Value(), true, 0},
  };
  for (const auto& c : cases) {
    // Both ids are above 32 bits, so a narrowing anywhere on the way would show in the checks
    // below.
    auto socket = group.newZunoDanmakuSocketWithCid(6000000000, 7000000000, c.host, c.port);
    auto* base = dynamic_cast<ZunoDanmakuSocketBase*>(socket.get());
    // Each kind of socket the group makes must derive from ZunoDanmakuSocketBase; the accessors
    // below are read through it.
    ASSERT_TRUE(base) << c.what;
    EXPECT_EQ(dynamic_cast<ZunoDanmakuSocketV2*>(socket.get()) != nullptr, c.second) << c.what;
    EXPECT_EQ(base->port(), c.expectedPort) << c.what;
    EXPECT_EQ(base->cid(), 6000000000) << c.what;
    EXPECT_EQ(base->mid(), 7000000000) << c.what;
    EXPECT_EQ(base->host(), c.host.empty() ? "127.0.0.1" : c.host) << c.what;
  }
  // Each case adds its own socket to the group; none replaces another, so the count equals the
  // number of cases.
  EXPECT_EQ(group.socketGroup().size(), std::size(cases));
  for (const auto& made : group.socketGroup())
    ZunoDanmakuSocketGroup::closeSocket(made);
}

// Closing any socket through the group closes every socket in it, but only the one passed is
// removed from the list.
TEST(DanmakuSocketGroupTest, ClosingOneClosesAllButOnlyTheNamedOneLeaves) {
  base::ScopedManualClock clock;
  auto& group = ZunoDanmakuSocketGroup::sharedZunoDanmakuSocketGroup();
  for (const auto& left : group.socketGroup())
    ZunoDanmakuSocketGroup::closeSocket(left);  // nothing left over from other tests
  auto first = group.newZunoDanmakuSocketWithCid(1, 2, "", base::Value());
  // The host makes this one second-version, so closing spans both versions.
  auto second = group.newZunoDanmakuSocketWithCid(1, 2, "127.0.0.1", base::Value(1));
  ASSERT_EQ(group.socketGroup().size(), 2u);
  // The list keeps the order in which sockets were made.
  EXPECT_EQ(group.socketGroup()[0], first);
  ZunoDanmakuSocketGroup::closeSocket(first);
  EXPECT_TRUE(dynamic_cast<ZunoDanmakuSocketBase*>(first.get())->isClosed());
  EXPECT_TRUE(dynamic_cast<ZunoDanmakuSocketBase*>(second.get())->isClosed());
  // The other socket stays in the list, closed, until it is named itself.
  EXPECT_EQ(group.socketGroup(), (std::vector<std::shared_ptr<ZunoDanmakuSocketProtocol>>{second}));
  ZunoDanmakuSocketGroup::closeSocket(second);
  EXPECT_TRUE(group.socketGroup().empty());
}

}  // namespace
