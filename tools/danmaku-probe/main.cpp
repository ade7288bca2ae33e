// danmaku-probe HOST PORT ROOM [--v1] [--mid N]
//
// Opens a comment connection the way the live room does (through the socket group) and prints
// each notification it posts as {"name": ..., "userInfo": ...} on a line of its own, until
// interrupted. With --v1 the first protocol version is used, with HOST and PORT as its server.
// HOST, PORT and ROOM come from the site simulator: `site-sim` prints its comment servers'
// addresses ("site-sim comment servers on 127.0.0.1:P1 (first version) and 127.0.0.1:P2") and
// its demo room is 5201. What the probe is doing goes to standard error: each attempt to
// connect, each reconnect, and each error the connection meets (refused, timed out, the wrong
// protocol version, closed by the server, any other failure).
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "danmaku/ZunoDanmakuSocket.h"
#include "danmaku/ZunoDanmakuSocketGroup.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"

namespace {

std::atomic<bool> interrupted{false};

void onSignal(int) {
  interrupted = true;
}

int usage(FILE* out = stderr, int status = 2) {
  std::fprintf(out,
               "usage: danmaku-probe HOST PORT ROOM [--v1] [--mid N]\n"
               "  HOST PORT  a comment server; site-sim prints its two (\"site-sim comment\n"
               "             servers on 127.0.0.1:P1 (first version) and 127.0.0.1:P2\")\n"
               "  ROOM       the room id (the simulator's demo room is 5201)\n"
               "  --v1       speak the first protocol version (use P1 then)\n"
               "  --mid N    the user id sent in the greeting (default 0)\n"
               "Prints one JSON line per notification on standard output, and each connect,\n"
               "reconnect and error (refused, timed out, wrong protocol version, ...) on\n"
               "standard error.\n");
  return status;
}

// One line on standard error per connection event; failures are named by their kind.
void printEvent(const ZunoDanmakuSocketEvent& event) {
  using Kind = ZunoDanmakuSocketEvent::Kind;
  switch (event.kind) {
    case Kind::Connecting:
    case Kind::Reconnecting:
    case Kind::Connected:
    case Kind::RetryScheduled:
      std::fprintf(stderr, "danmaku-probe: %s\n", event.detail.c_str());
      break;
    case Kind::Refused:
    case Kind::TimedOut:
    case Kind::WrongProtocol:
    case Kind::Closed:
    case Kind::Failed:
      std::fprintf(stderr, "danmaku-probe: error, %s: %s\n",
                   ZunoDanmakuSocketEvent::kindName(event.kind), event.detail.c_str());
      break;
  }
}

bool parseInteger(const char* text, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text, &end, 10);
  return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
      return usage(stdout, 0);
  }
  if (argc < 4)
    return usage();
  std::string host = argv[1];
  long long port = 0, room = 0, mid = 0;
  if (!parseInteger(argv[2], port) || port <= 0 || port > 65535)
    return usage();
  if (!parseInteger(argv[3], room))
    return usage();
  bool firstVersion = false;
  for (int i = 4; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--v1") {
      firstVersion = true;
    } else if (arg == "--mid" && i + 1 < argc && parseInteger(argv[i + 1], mid)) {
      ++i;
    } else {
      return usage();
    }
  }

  base::RunLoop::main().bindToCurrentThread();
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);

  base::NotificationCenter::defaultCenter().addObserver(
      &interrupted, "", nullptr, [](const base::Notification& n) {
        if (n.name.rfind("Zuno", 0) != 0)
          return;
        base::Value line = base::Value::dictionary({{"name", n.name}, {"userInfo", n.userInfo}});
        std::cout << base::Json::write(line) << std::endl;
      });

  ZunoDanmakuSocketOptions options;
  options.observer = printEvent;
  auto& group = ZunoDanmakuSocketGroup::sharedZunoDanmakuSocketGroup();
  std::shared_ptr<ZunoDanmakuSocketProtocol> socket;
  if (firstVersion) {
    ZunoDanmakuSocket::setDefaultCommentServer(host, static_cast<uint16_t>(port));
    socket = group.newZunoDanmakuSocketWitCid(room, mid, "", base::Value(), options);
  } else {
    socket = group.newZunoDanmakuSocketWitCid(room, mid, host, base::Value(std::to_string(port)),
                                              options);
  }
  std::fprintf(stderr, "danmaku-probe: room %lld\n", room);
  socket->connect();

  auto watch = base::Timer::scheduled(0.2, true, [](base::Timer&) {
    if (interrupted)
      base::RunLoop::main().stop();
  });
  base::RunLoop::main().run();
  watch->invalidate();
  ZunoDanmakuSocketGroup::closeSocket(socket);
  base::NotificationCenter::defaultCenter().removeObserver(&interrupted);
  return 0;
}
