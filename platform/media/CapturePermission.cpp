/*
 * Decides whether camera and microphone capture is permitted. First the environment denials are
 * parsed, and then the device nodes are probed with access() for read and write. A device named in
 * the denials is refused before any probe is made.
 */
#include "platform/media/CapturePermission.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/media/MicrophoneReader.h"

namespace media {

namespace {

// Only spaces and tabs are stripped, so a newline or other whitespace stays part of the word.
std::string_view trimmed(std::string_view word) {
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t'))
    word.remove_prefix(1);
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t'))
    word.remove_suffix(1);
  return word;
}

// access() checks against the real user and group ids and does not open the node.
bool mayOpen(const std::filesystem::path& node) {
  return ::access(node.c_str(), R_OK | W_OK) == 0;
}

// The same camera nodes the kit opens; none present means the synthetic picture.
bool cameraUsable() {
  std::error_code ec;
  bool anyPresent = false;
  for (const char* node : {"/dev/video0", "/dev/video1"}) {
    if (!std::filesystem::exists(node, ec))
      continue;
    anyPresent = true;
    if (mayOpen(node))
      return true;
  }
  // Returns true when video0 or video1 can be opened, or when neither exists. A node that exists
  // but cannot be opened leads to false unless the other node can be opened.
  return !anyPresent;
}

bool microphoneUsable() {
  if (!MicrophoneReader::available())
    return true;  // the tone stands in
  std::error_code ec;
  bool alsaCapture = false;
  if (std::filesystem::is_directory("/dev/snd", ec)) {
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
      const std::string name = entry.path().filename().string();
      // Only ALSA PCM nodes whose names end in 'c', the capture side, count. Playback nodes and
      // control nodes are skipped.
      if (name.rfind("pcmC", 0) != 0 || name.back() != 'c')
        continue;
      alsaCapture = true;
      if (mayOpen(entry.path()))
        return true;
    }
  }
  // Present without an ALSA capture node: a sound server answers for the device.
  return !alsaCapture;
}

}  // namespace

CapturePermission::Denials CapturePermission::parseDenials(std::string_view text) {
  Denials out;
  // For example, " camera ,foo" sets only camera, and "camera,microphone" sets both. A trailing
  // comma leaves an empty remainder, which ends the loop. Empty text denies nothing.
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view word = trimmed(text.substr(0, comma));
    if (word == "camera")
      out.camera = true;
    else if (word == "microphone")
      out.microphone = true;
    if (comma == std::string_view::npos)
      break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

CapturePermission::Denials CapturePermission::denials() {
  const char* value = std::getenv(kDenyEnv);
  return value ? parseDenials(value) : Denials{};
}

bool CapturePermission::authorized(Device device) {
  const Denials denied = denials();
  // The && puts the denial first, so a denied device is refused without probing any node. An
  // out-of-range enum value falls through to false.
  switch (device) {
    case Device::Camera:
      return !denied.camera && cameraUsable();
    case Device::Microphone:
      return !denied.microphone && microphoneUsable();
  }
  return false;
}

}  // namespace media
