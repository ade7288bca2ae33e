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
//
// Standard output may be slower than the comments (a pipe to a slow reader): the lines wait in
// a queue of at most kQueueBytes, and what does not fit is dropped and counted, told on
// standard error as it starts and in total at the end. Ctrl+C (SIGINT) or SIGTERM ends the
// probe within half a second, whatever standard output is doing: the queue gets a moment to
// be written and the rest is counted as dropped.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "danmaku/ZunoDanmakuSocket.h"
#include "danmaku/ZunoDanmakuSocketGroup.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"

namespace {

std::atomic<bool> interrupted{false};

// Lines queued for standard output at most, in bytes.
constexpr size_t kQueueBytes = 4 << 20;
// What an interrupted probe gives the queue to reach standard output.
constexpr auto kFlushGrace = std::chrono::milliseconds(250);

// The lines for standard output, written by a thread of their own so that a slow reader never
// holds up the main thread (and the comments behind it). Bounded: a line that does not fit is
// dropped and counted.
class LineQueue {
 public:
  LineQueue() : writer_([this] { write(); }) {}

  void push(std::string line) {
    bool tell = false;
    uint64_t dropped = 0;
    {
      std::lock_guard lock(mutex_);
      if (closed_)
        return;
      if (bytes_ + line.size() > kQueueBytes) {
        dropped = ++dropped_;
        const auto now = std::chrono::steady_clock::now();
        // Told as it starts, then at most once a second while it goes on.
        tell = now - lastTold_ >= std::chrono::seconds(1);
        if (tell)
          lastTold_ = now;
      } else {
        bytes_ += line.size();
        lines_.push_back(std::move(line));
      }
    }
    if (tell) {
      std::fprintf(stderr,
                   "danmaku-probe: standard output is not keeping up; notifications are "
                   "dropped (%llu so far)\n",
                   static_cast<unsigned long long>(dropped));
    } else if (dropped == 0) {
      ready_.notify_one();
    }
  }

  // Takes no more lines and waits up to `grace` for the queue to be written. Answers the lines
  // dropped, those still queued then included, and whether the writer finished (if not, it is
  // stuck in a write the process can only walk away from).
  std::pair<uint64_t, bool> finish(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    closed_ = true;
    ready_.notify_one();
    const bool done = idle_.wait_for(lock, grace, [&] {
      BASE_DCHECK_HELD(mutex_);
      return finished_;
    });
    dropped_ += lines_.size() + (writing_ ? 1 : 0);
    lines_.clear();
    const uint64_t dropped = dropped_;
    lock.unlock();
    if (done)
      writer_.join();
    else
      writer_.detach();
    return {dropped, done};
  }

 private:
  void write() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] {
        BASE_DCHECK_HELD(mutex_);
        return closed_ || !lines_.empty();
      });
      if (lines_.empty())
        break;  // closed and written
      std::string line = std::move(lines_.front());
      lines_.pop_front();
      writing_ = true;
      lock.unlock();
      writeAll(line);
      lock.lock();
      writing_ = false;
      bytes_ -= line.size();
    }
    finished_ = true;
    idle_.notify_all();
  }
  static void writeAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return;  // the reader is gone
      done += static_cast<size_t>(n);
    }
  }

  base::CheckedMutex mutex_;
  std::condition_variable_any ready_;  // waits on mutex_
  std::condition_variable_any idle_;   // waits on mutex_
  std::deque<std::string> lines_ GUARDED_BY(mutex_);
  size_t bytes_ GUARDED_BY(mutex_) = 0;
  uint64_t dropped_ GUARDED_BY(mutex_) = 0;
  std::chrono::steady_clock::time_point lastTold_ GUARDED_BY(mutex_){};
  bool closed_ GUARDED_BY(mutex_) = false;
  bool writing_ GUARDED_BY(mutex_) = false;
  bool finished_ GUARDED_BY(mutex_) = false;
  std::thread writer_;
};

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
  // The signals go to a thread of their own (every thread started from here on inherits the
  // mask), which stops the run loop; the main thread may be busy with a flood of comments.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int received = 0;
    sigwait(&signals, &received);
    interrupted = true;
    base::RunLoop::main().stop();
    // A second signal ends the probe at once.
    sigwait(&signals, &received);
    std::_Exit(130);
  }).detach();

  LineQueue output;
  base::NotificationCenter::defaultCenter().addObserver(
      &interrupted, "", nullptr, [&output](const base::Notification& n) {
        // Once interrupted, whatever the main queue still holds is let go at once.
        if (interrupted || n.name.rfind("Zuno", 0) != 0)
          return;
        base::Value line = base::Value::dictionary({{"name", n.name}, {"userInfo", n.userInfo}});
        output.push(base::Json::write(line) + "\n");
      });

  ZunoDanmakuSocketOptions options;
  options.observer = printEvent;
  auto& group = ZunoDanmakuSocketGroup::sharedZunoDanmakuSocketGroup();
  std::shared_ptr<ZunoDanmakuSocketProtocol> socket;
  if (firstVersion) {
    ZunoDanmakuSocket::setDefaultCommentServer(host, static_cast<uint16_t>(port));
    socket = group.newZunoDanmakuSocketWithCid(room, mid, "", base::Value(), options);
  } else {
    socket = group.newZunoDanmakuSocketWithCid(room, mid, host, base::Value(std::to_string(port)),
                                               options);
  }
  std::fprintf(stderr, "danmaku-probe: room %lld\n", room);
  socket->connect();

  base::RunLoop::main().run();
  ZunoDanmakuSocketGroup::closeSocket(socket);
  base::NotificationCenter::defaultCenter().removeObserver(&interrupted);
  const auto [dropped, written] = output.finish(kFlushGrace);
  if (dropped > 0)
    std::fprintf(stderr,
                 "danmaku-probe: %llu notifications dropped: standard output did not keep up\n",
                 static_cast<unsigned long long>(dropped));
  if (!written) {
    // The writer is stuck on a reader that takes nothing: leave without waiting for it.
    std::fflush(stderr);
    std::_Exit(0);
  }
  return 0;
}
