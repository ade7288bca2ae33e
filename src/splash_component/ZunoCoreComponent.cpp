/*
 * Holds the behaviour shared by every on-disk component: the process-wide retry pause, seeding the
 * installed folder from the shipped copy, the retry loop around one update attempt, and the folder
 * paths under Documents. Subclasses supply the single attempt, build and buildFromIPA.
 * updateAndRetryWithResponseIsSuccess runs that attempt on the given queue and reschedules itself
 * after a retryable failure.
 */
#include "splash_component/ZunoCoreComponent.h"

#include <atomic>

#include "platform/base/AppFolders.h"
#include "platform/base/QueueCheck.h"
#include "platform/base/WeakBind.h"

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
  // If an installed configuration already exists, the first copy is not put back.
  if (installed && std::filesystem::exists(*installed / configPath, ec))
    return false;
  return buildFromIPA();
}

void ZunoCoreComponent::updateAndRetryWithResponseIsSuccess(
    std::shared_ptr<base::DispatchQueue> queue,
    std::optional<std::string> cacheData,
    RetryBlock done) {
  BASE_DCHECK_ON_QUEUE(queue);
  bool ok = false;
  ZunoErrorPtr err;
  auto result = updateWithResponseIsSuccess(&ok, &err, cacheData);
  // Only a failure whose error lies outside ZunoCoreComponentErrorDomain is retried; a failure
  // with no error ends at once. failCount starts at 0, so the fifth failed attempt raises it to 5
  // and ends the loop.
  if (!ok && err && !err->isDomainName(ZunoCoreComponentErrorDomain)) {
    failCount += 1;
    if (failCount < 5) {
      queue->after(retryDelay(),
                   base::bindWeak(weak_from_this(),
                                  [queue, cacheData = std::move(cacheData),
                                   done = std::move(done)](ZunoCoreComponent& self) mutable {
                                    self.updateAndRetryWithResponseIsSuccess(
                                        std::move(queue), std::move(cacheData), std::move(done));
                                  }));
      return;
    }
  }
  // Reset before done, so the next update gets its own count of five.
  failCount = 0;
  done(std::move(result), ok, std::move(err));
}

std::optional<std::filesystem::path> ZunoCoreComponent::componentDiskRootPathIsTemp(
    bool isTemp) const {
  // For the splash this gives Documents/core_components/splash or
  // Documents/core_temp_components/splash.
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
