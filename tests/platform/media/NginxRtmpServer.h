#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

// A local RTMP ingest: nginx with its RTMP module on 127.0.0.1, recording every published
// stream into a temporary folder. Tests that need it skip when nginx or the module is missing.
class NginxRtmpServer {
 public:
  NginxRtmpServer() = default;
  ~NginxRtmpServer();
  NginxRtmpServer(const NginxRtmpServer&) = delete;
  NginxRtmpServer& operator=(const NginxRtmpServer&) = delete;

  // Empty when nginx can run here, else why not.
  static std::string unavailableReason();

  // Starts nginx and waits (up to `timeoutSeconds` of real time) until it accepts connections.
  bool start(double timeoutSeconds = 10.0);
  // Stops nginx and waits for it to exit (recordings are closed by then).
  void stop();
  // Starts nginx again on the port it had (after stop()).
  bool restart(double timeoutSeconds = 10.0);
  // Stops and resumes the nginx process (SIGSTOP, SIGCONT): a server that still holds its
  // connections but reads nothing.
  void freeze();
  void thaw();
  bool running() const { return pid_ > 0; }

  int port() const { return port_; }
  // rtmp://127.0.0.1:PORT/live/<key>
  std::string url(const std::string& key) const;
  // The .flv recordings, oldest first.
  std::vector<std::filesystem::path> recordings() const;
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::string errorLog() const;

  // A port on 127.0.0.1 with nothing listening (just released).
  static int freePort();

 private:
  bool launch(double timeoutSeconds);

  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// ffprobe's view of a media file, as JSON text ("" when ffprobe failed).
std::string ffprobeJson(const std::filesystem::path& file);
// One decoded picture (I420 bytes) of `file` at `seconds`, scaled to nothing: the stream's own
// size. Empty when ffmpeg failed.
std::vector<uint8_t> decodeFrameI420(const std::filesystem::path& file, double seconds);
// The pictures of `file` from `seconds` to its end, `perSecond` of them a second of media, each
// as I420 bytes of `width` x `height` (the stream's own size). Empty when ffmpeg failed.
std::vector<std::vector<uint8_t>> decodeFramesI420(const std::filesystem::path& file,
                                                   double seconds,
                                                   int perSecond,
                                                   int width,
                                                   int height);

// The loudest audio sample of `file` in dBFS (about -91 for digital silence); NaN on failure.
double audioMaxVolumeDb(const std::filesystem::path& file);

}  // namespace testsupport
