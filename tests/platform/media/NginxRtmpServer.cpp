/*
 * Runs a private nginx with its RTMP module as a child process for tests, and adds helpers that
 * read recordings back through ffprobe and ffmpeg. start() checks for the binary and the module,
 * picks a loopback port and hands off to launch(). launch() writes a config into the object's temp
 * folder, spawns nginx with stdout and stderr sent to a log there, and polls the main run loop
 * until the pid file exists and the port answers. stop() resumes, terminates and reaps the child,
 * and restart() reuses the port chosen earlier. The media helpers each run one shell command and
 * return empty or NaN when the tool fails.
 */
#include "NginxRtmpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/RunLoop.h"

// Declared so that posix_spawn can hand the test's own environment to nginx.
extern char** environ;

namespace testsupport {

namespace {

// unavailableReason() requires this file to be readable, and launch() names it in the config's
// load_module line.
const char* kModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

// Returns the first executable path of the fixed list, or empty when none is executable;
// unavailableReason() and launch() both call it, so they agree on the binary.
std::string nginxBinary() {
  for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
    if (access(p, X_OK) == 0)
      return p;
  return {};
}

bool canConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// Runs the command through the shell and collects its stdout in 64 KiB reads. A non-zero exit
// status discards everything, so callers get empty output both when the command could not start
// and when it failed.
std::string runCapture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  std::array<char, 65536> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
    out.append(buf.data(), n);
  if (pclose(p) != 0)
    return {};
  return out;
}

}  // namespace

// Stopping here ensures that a test ending early does not leave the nginx child running.
NginxRtmpServer::~NginxRtmpServer() {
  stop();
}

// Names the first missing requirement, checking the binary before the module; returns empty when
// both are present.
std::string NginxRtmpServer::unavailableReason() {
  if (nginxBinary().empty())
    return "nginx is not installed (scripts/setup installs nginx-light)";
  if (access(kModule, R_OK) != 0)
    return "the nginx RTMP module is missing (scripts/setup installs libnginx-mod-rtmp)";
  return {};
}

// Binding to port 0 makes the kernel choose a free port, and getsockname reads that choice back.
// Closing the socket releases the port, so it is free only at that instant. Returns 0 when bind or
// getsockname fails.
int NginxRtmpServer::freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// port_ is 0 only before the first start(), so that case picks a fresh port. Otherwise the server
// relaunches on the same port, and url() values handed out earlier stay valid.
bool NginxRtmpServer::restart(double timeoutSeconds) {
  if (port_ == 0)
    return start(timeoutSeconds);
  stop();
  return launch(timeoutSeconds);
}

// The process keeps its sockets open but reads nothing until thaw(); both calls do nothing when no
// child is running.
void NginxRtmpServer::freeze() {
  if (pid_ > 0)
    kill(pid_, SIGSTOP);
}

void NginxRtmpServer::thaw() {
  if (pid_ > 0)
    kill(pid_, SIGCONT);
}

// Fails at once when a requirement is missing. Each attempt gets the full timeout, so a failure
// can take up to three times timeoutSeconds.
bool NginxRtmpServer::start(double timeoutSeconds) {
  if (!unavailableReason().empty())
    return false;
  // A free port can be taken by another process before nginx binds it: try a fresh one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = freePort();
    if (launch(timeoutSeconds))
      return true;
  }
  return false;
}

// The config is rewritten on every launch so that the current port_ applies. "daemon off" and
// "master_process off" keep nginx as the single spawned process, so pid_ is the process that
// serves and the one that stop() signals. "record all" with "record_unique" writes each published
// stream to its own .flv file in the folder that recordings() lists.
bool NginxRtmpServer::launch(double timeoutSeconds) {
  const std::string d = dir_.str();
  {
    // The inner scope closes and flushes the file before nginx is spawned to read it.
    std::ofstream conf(dir_.path() / "nginx.conf");
    conf << "load_module " << kModule << ";\n"
         << "daemon off;\n"
         << "master_process off;\n"
         << "worker_processes 1;\n"
         << "pid " << d << "/nginx.pid;\n"
         << "error_log " << d << "/error.log info;\n"
         << "events { worker_connections 64; }\n"
         << "rtmp {\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << port_ << ";\n"
         << "    chunk_size 4096;\n"
         << "    application live {\n"
         << "      live on;\n"
         << "      record all;\n"
         << "      record_path " << d << ";\n"
         << "      record_unique on;\n"
         << "    }\n"
         << "  }\n"
         << "}\n";
  }
  // Removal errors are ignored because the usual case is that no pid file exists.
  std::error_code ignored;
  std::filesystem::remove(dir_.path() / "nginx.pid", ignored);  // a killed server's leftover
  const std::string bin = nginxBinary();
  const std::string conf = d + "/nginx.conf";
  const std::string errorLog = d + "/error.log";
  // -p makes the temp folder nginx's prefix, -e sets the log used before the config is read, and
  // -c names the config.
  std::vector<std::string> args = {bin, "-p", d, "-e", errorLog, "-c", conf};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must outlive the posix_spawn call.
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = d + "/stdout.log";
  // Descriptor 1 truncates stdout.log and descriptor 2 appends to the same file, so both streams
  // land there and the second open does not wipe the first.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A spawn failure leaves pid_ unchanged and starts no wait.
  if (rc != 0)
    return false;
  pid_ = pid;
  // Polls on the main run loop for up to timeoutSeconds. The wait ends early either when the child
  // has already exited, with pid_ set to -1, or when it serves on the port.
  const bool up = base::RunLoop::main().runUntil(
      [&] {
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;  // exited: configuration refused
          return true;
        }
        // nginx writes its pid file only once it holds its listening socket: a port another
        // process took between freePort() and the bind answers connects too, but is not ours.
        return std::filesystem::exists(dir_.path() / "nginx.pid") && canConnect(port_);
      },
      timeoutSeconds);
  // Both a timeout and an early exit count as failure. stop() kills and reaps a child still
  // running after a timeout, and does nothing once pid_ is -1.
  if (!up || pid_ < 0) {
    stop();
    return false;
  }
  return true;
}

void NginxRtmpServer::stop() {
  if (pid_ <= 0)
    return;
  kill(pid_, SIGCONT);  // a frozen server must be able to end
  kill(pid_, SIGTERM);
  int status;
  // nginx gets five seconds to exit on SIGTERM so it can close its recordings. After that, SIGKILL
  // and a blocking waitpid make sure the child is always reaped before pid_ is cleared.
  bool gone =
      base::RunLoop::main().runUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 5.0);
  if (!gone) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

std::string NginxRtmpServer::url(const std::string& key) const {
  return "rtmp://127.0.0.1:" + std::to_string(port_) + "/live/" + key;
}

// Only .flv files directly in the folder are listed. They are sorted by modification time, so with
// record_unique each published stream is one entry, oldest first.
std::vector<std::filesystem::path> NginxRtmpServer::recordings() const {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    if (e.path().extension() == ".flv")
      out.push_back(e.path());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
  });
  return out;
}

// Returns the whole log, which the config writes at info level.
std::string NginxRtmpServer::errorLog() const {
  std::ifstream in(dir_.path() / "error.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Streams, packets and container format come back in one JSON document.
std::string ffprobeJson(const std::filesystem::path& file) {
  return runCapture("ffprobe -v error -show_streams -show_packets -show_format -of json '" +
                    file.string() + "'");
}

// Placing -ss before -i seeks in the input. One video frame is written to stdout as raw yuv420p at
// the stream's own size.
std::vector<uint8_t> decodeFrameI420(const std::filesystem::path& file, double seconds) {
  const std::string out =
      runCapture("ffmpeg -v error -ss " + std::to_string(seconds) + " -i '" + file.string() +
                 "' -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
  return std::vector<uint8_t>(out.begin(), out.end());
}

std::vector<std::vector<uint8_t>> decodeFramesI420(const std::filesystem::path& file,
                                                   double seconds,
                                                   int perSecond,
                                                   int width,
                                                   int height) {
  // A negative start is clamped to 0. The fps filter resamples the output to perSecond pictures
  // per second of media.
  const std::string out = runCapture(
      "ffmpeg -v error -ss " + std::to_string(std::max(seconds, 0.0)) + " -i '" + file.string() +
      "' -vf fps=" + std::to_string(perSecond) + " -f rawvideo -pix_fmt yuv420p -");
  // I420 is a full-size luma plane plus two quarter-size chroma planes. For example, 1280x720
  // gives 921600 + 2 * 230400 = 1382400 bytes.
  const size_t frameBytes = size_t(width) * height * 3 / 2;
  std::vector<std::vector<uint8_t>> pictures;
  // Splits the output into whole frames and drops any partial trailing frame; a zero frame size
  // yields no pictures instead of looping forever.
  for (size_t at = 0; frameBytes && at + frameBytes <= out.size(); at += frameBytes)
    pictures.emplace_back(out.begin() + long(at), out.begin() + long(at + frameBytes));
  return pictures;
}

// volumedetect prints its statistics on stderr, which 2>&1 merges into the captured output. Only
// audio is mapped, and the encoded result is discarded.
double audioMaxVolumeDb(const std::filesystem::path& file) {
  const std::string out = runCapture("ffmpeg -nostdin -v info -i '" + file.string() +
                                     "' -map 0:a -af volumedetect -f null - 2>&1");
  const size_t at = out.find("max_volume:");
  if (at == std::string::npos)
    return std::nan("");
  // 11 is the length of "max_volume:", so strtod starts just after the label, skips the space and
  // stops at " dB". For example, "max_volume: -3.5 dB" gives -3.5.
  return std::strtod(out.c_str() + at + 11, nullptr);
}

}  // namespace testsupport
