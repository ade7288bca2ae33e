#include "support/TestSupport.h"

#include <cstdlib>
#include <random>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("castnova-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path sourceDir() {
  if (const char* env = std::getenv("CASTNOVA_SOURCE_DIR")) return env;
#ifdef CASTNOVA_SOURCE_DIR
  return CASTNOVA_SOURCE_DIR;
#else
  return std::filesystem::current_path();
#endif
}

}  // namespace testsupport
