#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/ZunoError.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"

inline constexpr const char* ZunoCoreComponentErrorDomain = "ZunoCoreComponentErrorDomain";
inline constexpr const char* ZunoLocalIOErrorDomain = "ZunoLocalIOErrorDomain";

// A remotely updated on-disk component: a configuration file and its files, installed under
// Documents/core_components/<name>, staged under Documents/core_temp_components/<name>, and
// seeded from a first copy in the resources. Held by std::shared_ptr: an update with retries
// goes on only while its component is held.
class ZunoCoreComponent : public std::enable_shared_from_this<ZunoCoreComponent> {
 public:
  // The last attempt's answer: the new component (or null), whether it succeeded, and why not.
  using RetryBlock = std::function<
      void(std::shared_ptr<ZunoCoreComponent> result, bool success, ZunoErrorPtr error)>;

  virtual ~ZunoCoreComponent() = default;

  int32_t failCount = 0;
  std::string ver;
  double updateTime = 0;
  // Guards the installed folder on disk while it is checked, installed or swapped.
  base::CheckedMutex lock;
  std::string configPath;
  std::string packagePath;
  std::string compinentRootPath;

  virtual void build() {}
  // Called by installFromIPA() with `lock` held.
  virtual bool buildFromIPA() { return false; }
  // Installs the first copy when nothing is installed yet.
  bool installFromIPA();
  // One update attempt: the new component, or null (with `success` and `error` telling why).
  virtual std::shared_ptr<ZunoCoreComponent> updateWithResponseIsSuccess(
      bool* success,
      ZunoErrorPtr* error,
      const std::optional<std::string>& /*cacheData*/) {
    if (success)
      *success = false;
    if (error)
      *error = nullptr;
    return nullptr;
  }
  // Up to five attempts, one second apart, for failures other than "not newer". Called on
  // `queue`, where every attempt runs and `done` is called once with the last answer. The pause
  // is a timer of the clock on `queue`, so the queue is free for other work meanwhile; a retry
  // due after the component was let go is dropped, and `done` never comes.
  void updateAndRetryWithResponseIsSuccess(std::shared_ptr<base::DispatchQueue> queue,
                                           std::optional<std::string> cacheData,
                                           RetryBlock done);
  // The staging or installed folder, made when missing; nullopt when it cannot be made.
  std::optional<std::filesystem::path> componentDiskRootPathIsTemp(bool isTemp) const;

  // The pause between attempts (1 s; tests shorten it).
  static void setRetryDelay(double seconds);
  static double retryDelay();
};
