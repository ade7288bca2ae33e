// What the libraries under the music player say stays off the terminal: where no sound device
// opens, the player says once, in the log, why the song is not heard; a song the media library
// cannot read is said once in the log with the library's own words.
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
#include "platform/media/AudioFileDecoder.h"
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

// The program's log lines, from any thread, while it lives.
class CollectedLog {
 public:
  CollectedLog() {
    base::Log::setSink([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~CollectedLog() { base::Log::setSink(nullptr); }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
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
  CollectedLog collected;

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
  const std::vector<std::string> log = collected.lines();
  media::AudioPlayer::setOutputKind(std::nullopt);
  ::unsetenv("AUDIODEV");
  ::unsetenv("SDL_AUDIODRIVER");

  EXPECT_EQ(terminal.find("ALSA lib"), std::string::npos) << terminal;
  ASSERT_EQ(log.size(), 1u) << "once, however many songs";
  EXPECT_TRUE(log[0].starts_with("music: no sound device, the song is not heard here: ")) << log[0];
  EXPECT_NE(log[0].find("castnova-no-such-device"), std::string::npos)
      << "the sound library's reason is kept: " << log[0];
}

TEST(AudioPlayerTest, ASongTheMediaLibraryCannotReadIsSaidOnceInTheLogWithTheLibrarysWords) {
  testsupport::TempDir folder;
  const auto song = folder.path() / "broken.mp3";
  std::ofstream(song) << "not really an mp3";
  CollectedLog collected;

  std::string terminal;
  {
    CapturedStandardError captured(folder.path() / "stderr.txt");
    // As the library listing and the player meet it: listed twice, then tried.
    EXPECT_FALSE(media::AudioFileDecoder::probe(song.string()));
    EXPECT_FALSE(media::AudioFileDecoder::probe(song.string()));
    media::AudioFileDecoder decoder;
    EXPECT_FALSE(decoder.open(song.string(), 44100, 2));
    terminal = captured.text();
  }
  const std::vector<std::string> log = collected.lines();

  EXPECT_EQ(terminal, "") << "FFmpeg printed on the terminal";
  ASSERT_EQ(log.size(), 1u) << testing::PrintToString(log);
  EXPECT_TRUE(log[0].starts_with("music: " + song.string() + " cannot be read: ")) << log[0];
  EXPECT_NE(log[0].find("mp3: Format mp3 detected only with low score"), std::string::npos)
      << "the library's own words, named by who said them: " << log[0];
}

// A song that plays but about which the media library remarks (a length it has to guess) is
// no news for the terminal: the remark is kept once in the app's log file.
TEST(AudioPlayerTest, TheLibrarysRemarksOnASongThatPlaysGoOnlyToTheAppsLog) {
  testsupport::TempDir folder;
  const auto song = folder.path() / "long-claimed.wav";
  {
    // A WAV whose data chunk claims ten times the samples the file holds.
    std::string samples(4 * 4410, '\0');
    auto u32 = [](uint32_t v) {
      return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                         char(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    const std::string fmt =
        "fmt " + u32(16) + u16(1) + u16(2) + u32(44100) + u32(44100 * 4) + u16(4) + u16(16);
    const std::string body = "WAVE" + fmt + "data" + u32(uint32_t(samples.size() * 10)) + samples;
    std::ofstream(song, std::ios::binary) << "RIFF" << u32(uint32_t(body.size())) << body;
  }
  const auto logFile = folder.path() / "app.log";
  ASSERT_EQ(base::Log::setFile(logFile), "");
  CollectedLog collected;
  std::string terminal;
  {
    CapturedStandardError captured(folder.path() / "stderr.txt");
    EXPECT_TRUE(media::AudioFileDecoder::probe(song.string()));
    EXPECT_TRUE(media::AudioFileDecoder::probe(song.string()));
    terminal = captured.text();
  }
  base::Log::setFile({});
  EXPECT_EQ(terminal, "");
  EXPECT_EQ(collected.lines(), std::vector<std::string>{});
  std::ifstream file(logFile);
  std::vector<std::string> logged;
  for (std::string line; std::getline(file, line);)
    logged.push_back(line);
  ASSERT_EQ(logged.size(), 1u) << "once";
  EXPECT_NE(logged[0].find("music: " + song.string() + ": the media library says: wav: "),
            std::string::npos)
      << logged[0];
}

}  // namespace
