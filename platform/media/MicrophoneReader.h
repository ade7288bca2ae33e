#pragma once

#include <string>
#include <vector>

#include "platform/media/AvDeviceInput.h"

struct SwrContext;

namespace media {

// Reads the default microphone through libavdevice (PulseAudio when a server is there, else
// ALSA) and converts it to interleaved float at the session's rate and channel count.
class MicrophoneReader {
 public:
  MicrophoneReader() = default;
  ~MicrophoneReader();
  MicrophoneReader(const MicrophoneReader&) = delete;
  MicrophoneReader& operator=(const MicrophoneReader&) = delete;

  // Whether a microphone seems present (a PulseAudio socket or an ALSA capture node), checked
  // before trying to open one so that a machine without sound never waits on a device.
  static bool available();

  bool open(int sampleRate, int channels, std::string* error);
  // A given libavdevice input instead of the default microphone (tests: "lavfi", "sine").
  bool openInput(const char* format,
                 const std::string& device,
                 int sampleRate,
                 int channels,
                 std::string* error);
  void close();
  bool isOpen() const { return input_.isOpen(); }
  // Blocks for the next chunk the device gives; appends interleaved samples.
  bool read(std::vector<float>& out);

 private:
  bool setUpResampler(int sampleRate, int channels, std::string* error);

  AvDeviceInput input_;
  SwrContext* swr_ = nullptr;
  int channels_ = 0;
};

}  // namespace media
