// Time to convert the shipped compact font into TrueType, and the peak memory of a process
// that does only that.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "uikit/EtErrors.h"
#include "uikit/EtFontConverter.h"

namespace {

// The name carries the calling process's id, so separate benchmark processes, and each forked
// child below, write to different files.
std::string outputPath() {
  return (std::filesystem::temp_directory_path() /
          ("castnova-font-bench-" + std::to_string(getpid()) + ".ttf"))
      .string();
}

void BM_ConvertShippedFont(benchmark::State& state) {
  const std::string out = outputPath();
  // Each row's argument is passed straight through as the conversion flags.
  const int flags = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Every iteration writes over the same output file, and a nonzero result marks the row as
    // skipped.
    if (et_ttf_from_ftf(ZUNO_APP_FONT_PATH, out.c_str(), nullptr, 0, flags) != 0)
      state.SkipWithError("conversion failed");
  }
  // The size is read from the file the last iteration wrote.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
  std::remove(out.c_str());
}
BENCHMARK(BM_ConvertShippedFont)
    ->Arg(0)
    ->Arg(kEtFlagCompactInMemory | 0x10)
    ->Unit(benchmark::kMillisecond);

void BM_VerifyEveryCharacter(benchmark::State& state) {
  const std::string out = outputPath();
  // One untimed conversion beforehand gives the verification a TrueType file to compare against.
  et_ttf_from_ftf(ZUNO_APP_FONT_PATH, out.c_str(), nullptr, 0, 0);
  for (auto _ : state) {
    if (et_verify_ttf(ZUNO_APP_FONT_PATH, out.c_str(), nullptr, 0, kEtFlagCompareOutlines) != 0)
      state.SkipWithError("verification failed");
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_VerifyEveryCharacter)->Unit(benchmark::kMillisecond);

// Peak resident memory of a child process that converts once, against one that does nothing.
long childPeakKiB(bool convert) {
  // Measuring in a forked child keeps the benchmark process's own earlier peaks out of the figure.
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 0;
    if (convert) {
      const std::string out = outputPath();
      code = et_ttf_from_ftf(ZUNO_APP_FONT_PATH, out.c_str(), nullptr, 0, 0) == 0 ? 0 : 1;
      std::remove(out.c_str());
    }
    // _exit skips atexit handlers and stdio flushing, so the child does not run the parent's
    // teardown.
    _exit(code);
  }
  int status = 0;
  struct rusage usage {};
  // A failed fork, a failed wait, an abnormal exit or a nonzero exit code all report -1.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  // On Linux, ru_maxrss is the child's peak resident size in KiB.
  return usage.ru_maxrss;
}

void BM_ConversionPeakMemory(benchmark::State& state) {
  long idle = 0, converting = 0;
  for (auto _ : state) {
    idle = childPeakKiB(false);
    converting = childPeakKiB(true);
  }
  state.counters["idle_peak_KiB"] = static_cast<double>(idle);
  state.counters["convert_peak_KiB"] = static_cast<double>(converting);
  // For example, an idle peak of 5000 and a converting peak of 12000 give 7000 added.
  state.counters["added_KiB"] = static_cast<double>(converting - idle);
}
// One iteration is enough, since each iteration forks two children.
BENCHMARK(BM_ConversionPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
