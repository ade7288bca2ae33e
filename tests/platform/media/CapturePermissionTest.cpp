// Camera and microphone access on a desktop: the setting's refusals win over any device, and
// without a refusal the synthetic stand-ins keep a machine without devices authorised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/media/CapturePermission.h"

namespace {

using media::CapturePermission;

// Sets the refusal setting for the test's scope; the destructor puts back the earlier value, or
// unsets the variable if it had none, so later tests see the environment unchanged.
class ScopedDenial {
 public:
  explicit ScopedDenial(const char* value) {
    if (const char* old = std::getenv(CapturePermission::kDenyEnv))
      old_ = old;
    ::setenv(CapturePermission::kDenyEnv, value, 1);
  }
  ~ScopedDenial() {
    if (old_)
      ::setenv(CapturePermission::kDenyEnv, old_->c_str(), 1);
    else
      ::unsetenv(CapturePermission::kDenyEnv);
  }

 private:
  // Empty means the variable was unset, which is told apart from set-but-empty so the destructor
  // unsets rather than writing "".
  std::optional<std::string> old_;
};

TEST(CapturePermissionTest, TheSettingNamesWhatIsRefused) {
  struct Case {
    const char* text;
    bool camera, microphone;
  };
  // Entries are trimmed and split on commas, while matching is exact: "Camera" and "mic" refuse
  // nothing, and empty entries are skipped.
  const Case cases[] = {
      {"", false, false},
      {"camera", true, false},
      {"microphone", false, true},
      {"camera,microphone", true, true},
      {" microphone , camera ", true, true},
      {"Camera,mic,,", false, false},  // exact words only
  };
  for (const Case& c : cases) {
    const auto d = CapturePermission::parseDenials(c.text);
    EXPECT_EQ(d.camera, c.camera) << c.text;
    EXPECT_EQ(d.microphone, c.microphone) << c.text;
  }
}

TEST(CapturePermissionTest, ARefusalWinsAndTheOtherDeviceStaysAsItWas) {
  // The microphone's answer depends on the machine, so it is read before the camera refusal, which
  // must not change it.
  const bool micBefore = CapturePermission::authorized(CapturePermission::Device::Microphone);
  ScopedDenial denial("camera");
  EXPECT_FALSE(CapturePermission::authorized(CapturePermission::Device::Camera));
  EXPECT_EQ(CapturePermission::authorized(CapturePermission::Device::Microphone), micBefore);
}

TEST(CapturePermissionTest, AMachineWithoutCamerasIsAuthorisedThroughTheSyntheticPicture) {
  std::error_code ec;
  if (std::filesystem::exists("/dev/video0", ec) || std::filesystem::exists("/dev/video1", ec))
    GTEST_SKIP() << "this machine has a camera";
  // An empty setting overrides any refusal inherited from the environment, leaving only the
  // synthetic picture to authorise.
  ScopedDenial none("");
  EXPECT_TRUE(CapturePermission::authorized(CapturePermission::Device::Camera));
}

}  // namespace
