// The probe as a user runs it: a separate process against the simulator's comment servers,
// printing one JSON line per notification until it is told to stop.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"

extern char** environ;

namespace {

// The probe process with its standard output read line by line on a thread of its own.
class ProbeProcess {
 public:
  explicit ProbeProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> all = {DANMAKU_PROBE_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, DANMAKU_PROBE_PATH, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] {
      std::string partial;
      char chunk[4096];
      ssize_t n;
      while ((n = read(fd, chunk, sizeof chunk)) > 0) {
        partial.append(chunk, static_cast<size_t>(n));
        size_t end;
        while ((end = partial.find('\n')) != std::string::npos) {
          std::lock_guard lock(mutex_);
          lines_.push_back(partial.substr(0, end));
          partial.erase(0, end + 1);
        }
      }
      close(fd);
    });
  }

  ~ProbeProcess() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable())
      reader_.join();
  }

  bool started() const { return pid_ > 0; }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // Asks the probe to stop as Ctrl-C would and answers its exit status.
  int interrupt() {
    kill(pid_, SIGINT);
    return exitStatus();
  }

  // Waits for the probe to end by itself.
  int exitStatus() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The parsed lines, each {"name": ..., "userInfo": ...}.
std::vector<base::Value> parsed(const std::vector<std::string>& lines) {
  std::vector<base::Value> out;
  for (const auto& line : lines) {
    auto value = base::Json::parse(line);
    EXPECT_TRUE(value && value->isDictionary()) << line;
    if (value)
      out.push_back(*value);
  }
  return out;
}

bool hasNotification(const std::vector<base::Value>& notes, const std::string& name) {
  for (const auto& n : notes) {
    if (n["name"].stringValue() == name)
      return true;
  }
  return false;
}

TEST(DanmakuProbeTest, PrintsEachNotificationOfTheSecondVersionAsAJsonLine) {
  sitesim::CommentServerV2 server;
  ASSERT_TRUE(server.start());
  server.setViewerCount(42);
  server.setScript(
      {server.viewerCountPacket(42),
       server.commandPacket(sitesim::CommentServer::danmuMessage("hi \"there\"", "ann"))});

  ProbeProcess probe({"127.0.0.1", std::to_string(server.port()), "5005", "--mid", "77"});
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        auto notes = parsed(probe.lines());
        return hasNotification(notes, "ZunoLiveDidReceiveMessageNotification");
      },
      30));
  EXPECT_EQ(probe.interrupt(), 0);

  auto notes = parsed(probe.lines());
  ASSERT_GE(notes.size(), 4u);
  EXPECT_EQ(notes[0]["name"].stringValue(), "ZunoRoomOnlineChangeNotification");
  EXPECT_EQ(notes[0]["userInfo"]["count"].intValue(), 42);
  EXPECT_EQ(notes[1]["name"].stringValue(), "ZunoReceiveDanmakuNotification");
  EXPECT_EQ(notes[1]["userInfo"]["cid"].intValue(), 5005);
  // The comment array text keeps the quotes of the comment.
  auto array = base::Json::parse(notes[1]["userInfo"]["danmaku"].stringValue());
  ASSERT_TRUE(array && array->isArray());
  EXPECT_EQ((*array)[1].stringValue(), "hi \"there\"");
  EXPECT_EQ(notes[2]["name"].stringValue(), "ZunoLiveRecieveDanmuDicNotification");
  EXPECT_EQ(notes[2]["userInfo"]["cmd"].stringValue(), "DANMU_MSG");

  ASSERT_EQ(server.greetings().size(), 1u);
  auto events = server.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].roomId, 5005);
  EXPECT_EQ(events[0].userId, 77);
}

TEST(DanmakuProbeTest, FirstVersionWithV1) {
  sitesim::CommentServerV1 server;
  ASSERT_TRUE(server.start());
  server.setScript({server.commandPacket(R"({"cmd":"END","msg":"bye"})")});

  ProbeProcess probe({"127.0.0.1", std::to_string(server.port()), "1000", "--v1"});
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return hasNotification(parsed(probe.lines()), "ZunoMediaPlayerEndLiveNotification"); },
      30));
  EXPECT_EQ(probe.interrupt(), 0);
  // The hello of room 1000 and user 0.
  ASSERT_FALSE(server.greetings().empty());
  EXPECT_EQ(server.greetings()[0],
            std::string("\x01\x01\x00\x0C\x00\x00\x03\xE8\x00\x00\x00\x00", 12));
}

TEST(DanmakuProbeTest, BadArgumentsGiveTheUsage) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"127.0.0.1"},
                                             {"127.0.0.1", "0", "1"},
                                             {"127.0.0.1", "80", "x"},
                                             {"127.0.0.1", "80", "1", "--what"}}) {
    ProbeProcess probe(args);
    ASSERT_TRUE(probe.started());
    EXPECT_EQ(probe.exitStatus(), 2) << args.size();
  }
}

}  // namespace
