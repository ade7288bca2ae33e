#include "splash_component/ZunoCoreComponent.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/base/AppFolders.h"

namespace {
std::atomic<double> gRetryDelay{1.0};
}

void ZunoCoreComponent::setRetryDelay(double seconds) {
  gRetryDelay = seconds;
}

double ZunoCoreComponent::retryDelay() {
  return gRetryDelay;
}

bool ZunoCoreComponent::installFromIPA() {
  std::lock_guard guard(lock);
  auto installed = componentDiskRootPathIsTemp(false);
  std::error_code ec;
  if (installed && std::filesystem::exists(*installed / configPath, ec))
    return false;
  return buildFromIPA();
}

std::shared_ptr<ZunoCoreComponent> ZunoCoreComponent::updateAndRetryWithResponseIsSuccess(
    bool* success,
    ZunoErrorPtr* error,
    const std::optional<std::string>& cacheData) {
  for (;;) {
    bool ok = false;
    ZunoErrorPtr err;
    auto result = updateWithResponseIsSuccess(&ok, &err, cacheData);
    if (!ok && err && !err->isDomainName(ZunoCoreComponentErrorDomain)) {
      failCount += 1;
      if (failCount < 5) {
        std::this_thread::sleep_for(std::chrono::duration<double>(retryDelay()));
        continue;
      }
    }
    failCount = 0;
    if (success)
      *success = ok;
    if (error)
      *error = err;
    return result;
  }
}

std::optional<std::filesystem::path> ZunoCoreComponent::componentDiskRootPathIsTemp(
    bool isTemp) const {
  auto path = base::AppFolders::documents() /
              (isTemp ? "core_temp_components" : "core_components") / compinentRootPath;
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    std::filesystem::create_directories(path, ec);
    if (ec || !std::filesystem::is_directory(path, ec))
      return std::nullopt;
  }
  return path;
}
