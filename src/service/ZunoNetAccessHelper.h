#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ZunoApiV2/Base/ZunoApiV2Base.h"
#include "service/ZunoSimpleApi.h"

// One-off signed requests without a class of their own. Each call first asks the network
// check; when it says no network, nothing is sent and neither block ever runs (the check
// itself tells the user). Otherwise it makes a ZunoSimpleApi (or ZunoUploadSimpleApi) and
// queues it: asynchronous calls return at once and answer on the main queue, synchronous ones
// answer on the caller's thread before returning.
//
// Every call answers the request it made (null when the network check said no), e.g. to
// cancel it.
class ZunoNetAccessHelper {
 public:
  using CompletionHandler = ZunoApiV2Base::CompletionHandler;
  using ErrorHandler = ZunoApiV2Base::ErrorHandler;
  using Params = base::Value::Dictionary;

  // The whole reply, wrapped as an SKVObject.
  static std::shared_ptr<ZunoSimpleApi> getObjectAsyncWithMethod(int method,
                                                                 const std::string& url,
                                                                 const Params& params,
                                                                 CompletionHandler complete,
                                                                 ErrorHandler error);
  static std::shared_ptr<ZunoSimpleApi> getObjectSyncWithMethod(int method,
                                                                const std::string& url,
                                                                const Params& params,
                                                                CompletionHandler complete,
                                                                ErrorHandler error);
  // The value under `resultKey` (the whole reply for nullopt) mapped to `resultClass`, as an
  // object (mapping type 23456).
  static std::shared_ptr<ZunoSimpleApi> getObjectAsyncWithMethod(
      int method,
      const std::string& url,
      const Params& params,
      const std::optional<std::string>& resultKey,
      const ZunoMappedClass& resultClass,
      CompletionHandler complete,
      ErrorHandler error);
  static std::shared_ptr<ZunoSimpleApi> getObjectSyncWithMethod(
      int method,
      const std::string& url,
      const Params& params,
      const std::optional<std::string>& resultKey,
      const ZunoMappedClass& resultClass,
      CompletionHandler complete,
      ErrorHandler error);

  static std::shared_ptr<ZunoSimpleApi> requestWithMethod(
      int method,
      const std::string& url,
      const Params& params,
      bool async,
      const std::optional<std::string>& resultKey,
      int resultType,
      const ZunoMappedClass& resultClass,
      CompletionHandler complete,
      ErrorHandler error);
  // As above, with extra header fields, raw-bytes mode and a time-out (seconds, 0 = 60). The
  // result class applies only when a result key is given.
  static std::shared_ptr<ZunoSimpleApi> requestWithMethod(
      int method,
      const std::string& url,
      const Params& params,
      bool async,
      const std::optional<std::string>& resultKey,
      int resultType,
      const ZunoMappedClass& resultClass,
      const std::map<std::string, std::string>& extHeaderFields,
      bool isJsonData,
      double timeOutInterval,
      CompletionHandler complete,
      ErrorHandler error);

  // A multipart upload: each entry of `parts` (name -> bytes) becomes one form-data part.
  static std::shared_ptr<ZunoSimpleApi> uploadWithMethod(
      int method,
      const std::string& url,
      const std::map<std::string, std::string>& parts,
      bool async,
      const std::optional<std::string>& resultKey,
      const ZunoMappedClass& resultClass,
      CompletionHandler complete,
      ErrorHandler error);

  // The network check asked before every request. By default it reads
  // ZunoLiveConfig::hasReachableNetwork(); the UI kit installs the check that also shows the
  // "无网络连接" HUD error.
  static void setNetworkCheck(std::function<bool()> check);
  static bool checkHasReachableNetwork();
};
