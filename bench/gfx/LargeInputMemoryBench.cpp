// Peak resident memory of large input that every limit of the app lets through: album photos
// of 7999x7999 pixels made into the album's thumbnails, and a settings file of 50 MB.
//
// Each case runs in a child process of its own, so that its peak (the child's maximum resident
// set, from wait4) is its own and not what an earlier case left behind; `baseline_MB` is the
// peak of a child that does nothing, so `peak_MB - baseline_MB` is what the case itself took.
// The "whole" cases are what the app did before: a thumbnail made from the whole decoded photo,
// a settings file read however large it was; the others are what it does now.
//
// Measured on the development machine (debug build; peak MB of the case's child, baseline
// 1.6 to 1.8 MB):
//                                    before    now
//   thumbnail of a 7999x7999 PNG      493.2    4.4  (whole decode now 248.4: no second copy)
//   thumbnail of a 7999x7999 JPEG     514.6   25.6  (the file's own 20 MB; whole now 269.9)
//   settings file of 50 MB            153.7    3.0  (set aside unread)
// "before" is the same program built on the code before these changes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/AppFolders.h"
#include "platform/base/FileUtil.h"
#include "platform/base/PropertyList.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"

namespace {

constexpr int kPhotoSide = 7999;
constexpr int kThumbnailPixels = 128;  // the album's 64-point box at 2x
constexpr uint64_t kSettingsBytes = 50ull * 1024 * 1024;

// The peak resident memory, in MB, of a child that runs `work`; negative when it failed.
double childPeakMB(const std::function<bool()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0)
    ::_exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::filesystem::path folder() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() / "castnova-large-input-bench";
    std::filesystem::create_directories(p);
    return p;
  }();
  return path;
}

// The input is made once, in a child too, so that what making it takes stays out of the
// parent that every case is forked from.

// The photos.
std::filesystem::path photo(const char* extension) {
  const std::filesystem::path file = folder() / (std::string("photo") + extension);
  if (std::filesystem::exists(file))
    return file;
  childPeakMB([&] {
    std::vector<uint8_t> rgba(static_cast<size_t>(kPhotoSide) * kPhotoSide * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
      const size_t pixel = i / 4;
      rgba[i] = static_cast<uint8_t>(pixel % kPhotoSide);
      rgba[i + 1] = static_cast<uint8_t>(pixel / kPhotoSide);
      rgba[i + 2] = static_cast<uint8_t>(pixel * 7);
      rgba[i + 3] = 255;
    }
    gfx::ImagePtr image = gfx::Image::fromRGBA(kPhotoSide, kPhotoSide, rgba);
    rgba = {};
    const std::vector<uint8_t> bytes =
        std::string(extension) == ".png" ? image->encodePNG() : image->encodeJPEG(0.9);
    return base::FileUtil::writeFileAtomically(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  });
  return file;
}

std::filesystem::path settingsFile() {
  const std::filesystem::path file = folder() / "settings-50MB.plist";
  if (std::filesystem::exists(file))
    return file;
  childPeakMB([&] {
    base::Value::Dictionary values;
    for (uint64_t i = 0; i * 1024 < kSettingsBytes; ++i)
      values.insert_or_assign("key" + std::to_string(i),
                              base::Value(std::string(990, static_cast<char>('a' + i % 26))));
    return base::PropertyList::writeFile(file, base::Value(std::move(values)));
  });
  return file;
}

void report(benchmark::State& state, double peak) {
  static const double baseline = childPeakMB([] { return true; });
  state.counters["peak_MB"] = peak;
  state.counters["baseline_MB"] = baseline;
  if (peak < 0)
    state.SkipWithError("the case failed");
}

void BM_AlbumThumbnailPeak(benchmark::State& state) {
  const bool jpeg = state.range(0) == 1;
  const bool fitted = state.range(1) == 1;
  const std::filesystem::path file = photo(jpeg ? ".jpg" : ".png");
  double peak = 0;
  for (auto _ : state) {
    peak = childPeakMB([&] {
      gfx::ImagePtr image =
          fitted ? gfx::Image::fromFileFitting(file, kThumbnailPixels) : gfx::Image::fromFile(file);
      return image != nullptr;
    });
  }
  state.SetLabel(std::string(jpeg ? "jpeg" : "png") + (fitted ? ", fitted" : ", whole"));
  report(state, peak);
}
BENCHMARK(BM_AlbumThumbnailPeak)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_SettingsFilePeak(benchmark::State& state) {
  const bool bounded = state.range(0) == 1;
  const std::filesystem::path source = settingsFile();
  double peak = 0;
  for (auto _ : state) {
    const std::filesystem::path home = folder() / "home";
    const std::filesystem::path prefs = home / "Library" / "Preferences";
    base::FileUtil::remove(home);
    base::FileUtil::makeFolders(prefs);
    std::filesystem::copy_file(source, prefs / "Castnova.plist");
    peak = childPeakMB([&] {
      if (!bounded)  // the store's read before it had a bound of its own
        return base::PropertyList::readFile(prefs / "Castnova.plist").has_value();
      base::AppFolders::setHome(home);
      base::UserDefaults::standardUserDefaults().objectForKey("key0");
      return !base::UserDefaults::standardUserDefaults().lastError().empty();
    });
  }
  state.SetLabel(bounded ? "refused" : "read");
  report(state, peak);
}
BENCHMARK(BM_SettingsFilePeak)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
