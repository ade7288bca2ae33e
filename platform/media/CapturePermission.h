#pragma once

#include <string_view>

namespace media {

// Whether the app may use the camera and the microphone. A desktop has no permission prompt, so
// the answer follows what capture would meet: a camera node this process may open (read and
// write), or, where the machine has none, the synthetic picture that stands in, counts as
// authorised; a camera node that exists but may not be opened counts as refused. The microphone
// likewise: a sound server, an ALSA capture node that may be opened, or the tone where there is
// neither. The setting CASTNOVA_DENY_CAPTURE ("camera", "microphone", or both, comma-separated)
// refuses either whatever the devices are, so the app's refusal paths can be seen. Each answer is
// read afresh (a few stat and access calls); callable from any thread.
class CapturePermission {
 public:
  enum class Device { Camera, Microphone };
  struct Denials {
    bool camera = false;
    bool microphone = false;
  };
  static constexpr const char* kDenyEnv = "CASTNOVA_DENY_CAPTURE";

  static bool authorized(Device device);
  // The setting's words; unknown words and spaces around them are ignored.
  static Denials parseDenials(std::string_view text);
  // The setting as it stands in the environment now.
  static Denials denials();
};

}  // namespace media
