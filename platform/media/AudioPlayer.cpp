/*
 * Plays an item's file at a rate of 0 or 1, both to the sound card through SDL and to
 * MusicPickup's feed. The position is not read back from the audio but kept from the clock, as a
 * saved position plus the time elapsed at the rate, and the end comes from a timer set from the
 * item's duration. Each play() builds a fresh Output whose SharedDecoders are opened on the file
 * and seeked to the position: the pickup feed reads one, and when outputKind() is Device, SDL's
 * callback reads another. pause() and the end drop it. ALSA's messages are caught so that a
 * missing device is logged only once.
 */
#include "platform/media/AudioPlayer.h"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/media/AudioFileDecoder.h"
#include "platform/media/MusicPickup.h"

namespace media {

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;

// A function-local static, so setOutputKind and outputKind share one value, which takes precedence
// over the clock and environment checks.
std::optional<AudioOutputKind>& outputOverride() {
  static std::optional<AudioOutputKind> kind;
  return kind;
}

// A decoder that several threads read in turn (the sound card's callback, the capture thread).
struct SharedDecoder {
  base::CheckedMutex mutex;
  AudioFileDecoder decoder GUARDED_BY(mutex);  // opened before a reader has it, then

  // Gives silence and 0 unless the decoder is open and the caller asks for 44100 Hz stereo, the
  // only format it was opened for; a 48000 Hz request gets zeros.
  int read(float* out, int frames, int channels, int rate) {
    std::lock_guard lock(mutex);
    if (!decoder.isOpen() || channels != kDeviceChannels || rate != kDeviceRate) {
      std::memset(out, 0, sizeof(float) * size_t(frames) * size_t(channels));
      return 0;
    }
    return decoder.read(out, frames);
  }
};

// The sound library under SDL's audio prints what it meets on standard error by itself, a line
// for every step of a failed open (a machine without a sound card gives eight). Its messages
// are kept here instead, and the player says once, in its own words, why there is no sound.
base::CheckedMutex gSoundLibraryMutex;
std::string gSoundLibrarySaid GUARDED_BY(gSoundLibraryMutex);  // its last message

// Keeps only the library's latest message, with the error's text appended when error is non-zero.
__attribute__((format(printf, 5, 6))) void soundLibraryMessage(const char* /*file*/,
                                                               int /*line*/,
                                                               const char* /*function*/,
                                                               int error,
                                                               const char* format,
                                                               ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string said = text;
  if (error != 0)
    said += std::string(": ") + snd_strerror(error);
  std::lock_guard lock(gSoundLibraryMutex);
  gSoundLibrarySaid = std::move(said);
}

// Installed once for the process, before SDL first loads the library (it loads the same one).
void keepSoundLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(soundLibraryMessage); });
}

// Once per process: the same missing device would be said for every song otherwise.
void sayNoSoundDevice(const std::string& why) {
  // Only the first call logs; the reasons given by later calls are dropped.
  static std::once_flag once;
  std::call_once(once, [&] {
    std::string said;
    {
      std::lock_guard lock(gSoundLibraryMutex);
      said = gSoundLibrarySaid;
    }
    base::Log::write("music: no sound device, the song is not heard here: " + why +
                     (said.empty() ? std::string() : " (" + said + ")"));
  });
}

void deviceCallback(void* userdata, Uint8* stream, int length) {
  auto* decoder = static_cast<SharedDecoder*>(userdata);
  // SDL passes a length in bytes: 16384 bytes are 16384 / (4 × 2) = 2048 stereo float frames.
  const int frames = length / int(sizeof(float) * kDeviceChannels);
  auto* out = reinterpret_cast<float*>(stream);
  const int got = decoder->read(out, frames, kDeviceChannels, kDeviceRate);
  // Past the end of the file the decoder gives fewer frames, and the rest of the buffer is zeroed
  // so the card plays silence.
  if (got < frames)
    std::memset(out + size_t(got) * kDeviceChannels, 0,
                sizeof(float) * size_t(frames - got) * kDeviceChannels);
}

}  // namespace

// The sound of one play-through: a decoder for the sound card (when there is one) and one for
// the stand-in microphone.
struct AudioPlayer::Output {
  // Shared, so the pickup feed's lambda keeps its decoder alive on its own.
  std::shared_ptr<SharedDecoder> device = std::make_shared<SharedDecoder>();
  std::shared_ptr<SharedDecoder> pickup = std::make_shared<SharedDecoder>();
  SDL_AudioDeviceID deviceId = 0;

  // The destructor body runs before the members are destroyed, so the device and its callback stop
  // before the decoder they read from is freed.
  ~Output() {
    // deviceId is non-zero only after a successful open, which is the only case in which the audio
    // subsystem is still initialised and must be quit here.
    if (deviceId) {
      SDL_CloseAudioDevice(deviceId);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }

  void openDevice() {
    keepSoundLibraryMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      sayNoSoundDevice(SDL_GetError());
      return;
    }
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_F32SYS;
    want.channels = kDeviceChannels;
    want.samples = 2048;
    want.callback = deviceCallback;
    want.userdata = device.get();
    deviceId = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!deviceId) {
      sayNoSoundDevice(SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    // Unpausing starts the callbacks.
    SDL_PauseAudioDevice(deviceId, 0);
  }
};

void AudioPlayer::setOutputKind(std::optional<AudioOutputKind> kind) {
  outputOverride() = kind;
}

// Checked in this order: a set override, a manual clock, CASTNOVA_AUDIO set to null, and otherwise
// the device.
AudioOutputKind AudioPlayer::outputKind() {
  if (outputOverride())
    return *outputOverride();
  if (base::Clock::current().asManual())
    return AudioOutputKind::Silent;
  const char* audio = std::getenv("CASTNOVA_AUDIO");
  if (audio && std::string(audio) == "null")
    return AudioOutputKind::Silent;
  return AudioOutputKind::Device;
}

std::shared_ptr<AudioPlayer> AudioPlayer::make(std::shared_ptr<AudioPlayerItem> item) {
  return std::make_shared<AudioPlayer>(std::move(item));
}

AudioPlayer::AudioPlayer(std::shared_ptr<AudioPlayerItem> item) : item_(std::move(item)) {}

AudioPlayer::~AudioPlayer() {
  if (endTimer_)
    endTimer_->invalidate();
  stopOutput();
}

AudioPlayerStatus AudioPlayer::status() const {
  if (!item_)
    return AudioPlayerStatus::Unknown;
  return item_->status() == AudioPlayerItemStatus::ReadyToPlay ? AudioPlayerStatus::ReadyToPlay
                                                               : AudioPlayerStatus::Failed;
}

double AudioPlayer::currentTime() const {
  if (rate_ == 0)
    return position_;
  // Started at monotonic 100 from position 10, at monotonic 103.5 this gives 10 + 3.5 × 1 = 13.5.
  return position_ + (base::Clock::current().monotonic() - startedAt_) * rate_;
}

void AudioPlayer::replaceCurrentItem(std::shared_ptr<AudioPlayerItem> item) {
  BASE_DCHECK_MAIN_THREAD();
  const bool playing = rate_ != 0;
  // Pausing freezes the position and releases the old item's output. If the new item is not ready,
  // play() leaves the player paused at 0.
  if (playing)
    pause();
  item_ = std::move(item);
  position_ = 0;
  if (playing)
    play();
}

void AudioPlayer::play() {
  BASE_DCHECK_MAIN_THREAD();
  if (rate_ != 0 || status() != AudioPlayerStatus::ReadyToPlay)
    return;
  rate_ = 1;
  startedAt_ = base::Clock::current().monotonic();
  startOutput();
  if (auto duration = item_->duration()) {
    // With a 180 s duration and position 175, the timer fires in 5 s. Without a duration no timer
    // is set, and reachedEnd is never called.
    const double remaining = std::max(0.0, *duration - position_);
    endTimer_ = base::Timer::scheduled(
        remaining, false,
        base::bindWeak(weak_from_this(),
                       [](AudioPlayer& player, base::Timer&) { player.reachedEnd(); }),
        base::RunLoopMode::Common);
  }
}

void AudioPlayer::pause() {
  BASE_DCHECK_MAIN_THREAD();
  if (rate_ == 0)
    return;
  // This must come before rate_ is zeroed, since currentTime() uses rate_.
  position_ = currentTime();
  rate_ = 0;
  if (endTimer_)
    endTimer_->invalidate();
  endTimer_.reset();
  stopOutput();
}

void AudioPlayer::reachedEnd() {
  endTimer_.reset();
  if (item_ && item_->duration())
    position_ = *item_->duration();
  rate_ = 0;
  stopOutput();
  auto item = item_;
  // The copied item pointer keeps the item alive until the notification is posted from the main
  // queue.
  base::DispatchQueue::main()->async([item] {
    base::NotificationCenter::defaultCenter().post(kDidPlayToEndNotification, item.get());
  });
}

void AudioPlayer::startOutput() {
  // The old device is closed and the feed cleared before the new decoders open.
  stopOutput();
  output_ = std::make_shared<Output>();
  const std::string url = item_->url();
  auto openAt = [&](SharedDecoder& decoder) {
    std::lock_guard lock(decoder.mutex);
    // If open fails, the decoder stays closed and its reads give silence.
    if (decoder.decoder.open(url, kDeviceRate, kDeviceChannels) && position_ > 0)
      decoder.decoder.seek(position_);
  };
  // The pickup decoder is opened whatever the output kind, so the feed carries the song even when
  // the output is silent.
  openAt(*output_->pickup);
  if (outputKind() == AudioOutputKind::Device) {
    openAt(*output_->device);
    output_->openDevice();
  }
  auto pickup = output_->pickup;
  MusicPickup::shared().setFeed([pickup](float* out, int frames, int channels, int rate) {
    return pickup->read(out, frames, channels, rate);
  });
}

void AudioPlayer::stopOutput() {
  if (!output_)
    return;
  // The feed is cleared first, so the pickup stops reading before the output goes.
  MusicPickup::shared().setFeed(nullptr);
  output_.reset();
}

}  // namespace media
