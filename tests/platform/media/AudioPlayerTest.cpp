// A song played where no sound device opens: the sound library's own messages stay off the
// terminal, and the player says once, in the log, why the song is not heard.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioPlayerItem.h"
#include "support/TestSupport.h"
#include "tests/music/MusicTone.h"

namespace {

// Standard error of the whole process, the libraries' included, into a file while it lives.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const std::filesystem::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedStandardError() { restore(); }
  std::string text() {
    restore();
    std::ifstream in(file_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  void restore() {
    if (saved_ < 0)
      return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::filesystem::path file_;
  int saved_ = -1;
};

TEST(AudioPlayerTest, NoSoundDeviceIsSaidOnceInTheLogAndTheSoundLibrarySaysNothing) {
  testsupport::TempDir folder;
  const auto song = folder.path() / "song.wav";
  writeTone(song, 2);
  // A device name the sound library does not know, on every machine: its open fails, as it
  // does on one without a sound card.
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::setenv("AUDIODEV", "castnova-no-such-device", 1);
  media::AudioPlayer::setOutputKind(media::AudioOutputKind::Device);
  std::mutex mutex;
  std::vector<std::string> log;
  base::Log::setSink([&](const std::string& line) {
    std::lock_guard lock(mutex);
    log.push_back(line);
  });

  std::string terminal;
  {
    CapturedStandardError captured(folder.path() / "stderr.txt");
    auto player = media::AudioPlayer::make(media::AudioPlayerItem::make(song.string()));
    for (int round = 0; round < 2; ++round) {
      player->play();
      player->pause();
    }
    terminal = captured.text();
  }
  base::Log::setSink(nullptr);
  media::AudioPlayer::setOutputKind(std::nullopt);
  ::unsetenv("AUDIODEV");
  ::unsetenv("SDL_AUDIODRIVER");

  EXPECT_EQ(terminal.find("ALSA lib"), std::string::npos) << terminal;
  ASSERT_EQ(log.size(), 1u) << "once, however many songs";
  EXPECT_TRUE(log[0].starts_with("music: no sound device, the song is not heard here: ")) << log[0];
  EXPECT_NE(log[0].find("castnova-no-such-device"), std::string::npos)
      << "the sound library's reason is kept: " << log[0];
}

}  // namespace
