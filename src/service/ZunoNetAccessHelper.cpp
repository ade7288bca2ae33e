#include "service/ZunoNetAccessHelper.h"

#include <mutex>
#include <utility>

#include "service/ZunoLiveConfig.h"
#include "service/ZunoUploadSimpleApi.h"

namespace {

std::mutex& checkMutex() {
  static std::mutex m;
  return m;
}

std::function<bool()>& networkCheck() {
  static std::function<bool()> check;
  return check;
}

// The part every facade call shares: blocks, method and mapping type, then the queue. A
// mapped class given as none() leaves the request's own default in place.
void start(const std::shared_ptr<ZunoSimpleApi>& api,
           int method,
           int resultType,
           const ZunoMappedClass& resultClass,
           ZunoNetAccessHelper::CompletionHandler complete,
           ZunoNetAccessHelper::ErrorHandler error,
           bool async) {
  if (!resultClass.isNone())
    api->setMapClass(resultClass);
  api->setMapType(resultType);
  api->setCompletionHandler(std::move(complete));
  api->setErrorHandler(std::move(error));
  api->setRequestMethod(method);
  if (async)
    api->addToQueueAsync();
  else
    api->addToQueueSync();
}

}  // namespace

void ZunoNetAccessHelper::setNetworkCheck(std::function<bool()> check) {
  std::lock_guard lock(checkMutex());
  networkCheck() = std::move(check);
}

bool ZunoNetAccessHelper::checkHasReachableNetwork() {
  std::function<bool()> check;
  {
    std::lock_guard lock(checkMutex());
    check = networkCheck();
  }
  if (check)
    return check();
  return ZunoLiveConfig::sharedConfig().hasReachableNetwork();
}

std::shared_ptr<ZunoSimpleApi> ZunoNetAccessHelper::getObjectAsyncWithMethod(
    int method,
    const std::string& url,
    const Params& params,
    CompletionHandler complete,
    ErrorHandler error) {
  return getObjectAsyncWithMethod(method, url, params, std::nullopt, ZunoMappedClass::object(),
                                  std::move(complete), std::move(error));
}

std::shared_ptr<ZunoSimpleApi> ZunoNetAccessHelper::getObjectSyncWithMethod(
    int method,
    const std::string& url,
    const Params& params,
    CompletionHandler complete,
    ErrorHandler error) {
  return getObjectSyncWithMethod(method, url, params, std::nullopt, ZunoMappedClass::object(),
                                 std::move(complete), std::move(error));
}

std::shared_ptr<ZunoSimpleApi> ZunoNetAccessHelper::getObjectAsyncWithMethod(
    int method,
    const std::string& url,
    const Params& params,
    const std::optional<std::string>& resultKey,
    const ZunoMappedClass& resultClass,
    CompletionHandler complete,
    ErrorHandler error) {
  return requestWithMethod(method, url, params, true, resultKey, kZunoMappingDictionary,
                           resultClass, std::move(complete), std::move(error));
}

std::shared_ptr<ZunoSimpleApi> ZunoNetAccessHelper::getObjectSyncWithMethod(
    int method,
    const std::string& url,
    const Params& params,
    const std::optional<std::string>& resultKey,
    const ZunoMappedClass& resultClass,
    CompletionHandler complete,
    ErrorHandler error) {
  return requestWithMethod(method, url, params, false, resultKey, kZunoMappingDictionary,
                           resultClass, std::move(complete), std::move(error));
}

std::shared_ptr<ZunoSimpleApi> ZunoNetAccessHelper::requestWithMethod(
    int method,
    const std::string& url,
    const Params& params,
    bool async,
    const std::optional<std::string>& resultKey,
    int resultType,
    const ZunoMappedClass& resultClass,
    CompletionHandler complete,
    ErrorHandler error) {
  if (!checkHasReachableNetwork())
    return nullptr;
  auto api = std::make_shared<ZunoSimpleApi>(url, resultKey);
  api->setParams(params);
  start(api, method, resultType, resultClass, std::move(complete), std::move(error), async);
  return api;
}

std::shared_ptr<ZunoSimpleApi> ZunoNetAccessHelper::requestWithMethod(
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
    ErrorHandler error) {
  if (!checkHasReachableNetwork())
    return nullptr;
  auto api = std::make_shared<ZunoSimpleApi>(url, resultKey);
  api->setParams(params);
  api->setTimeoutInterval(timeOutInterval);
  api->setExtHTTPHeaderFields(
      ZunoApiV2Base::HeaderFields(extHeaderFields.begin(), extHeaderFields.end()));
  api->setIsJsonData(isJsonData);
  start(api, method, resultType, resultKey ? resultClass : ZunoMappedClass::none(),
        std::move(complete), std::move(error), async);
  return api;
}

std::shared_ptr<ZunoSimpleApi> ZunoNetAccessHelper::uploadWithMethod(
    int method,
    const std::string& url,
    const std::map<std::string, std::string>& parts,
    bool async,
    const std::optional<std::string>& resultKey,
    const ZunoMappedClass& resultClass,
    CompletionHandler complete,
    ErrorHandler error) {
  if (!checkHasReachableNetwork())
    return nullptr;
  auto api = std::make_shared<ZunoUploadSimpleApi>(url, resultKey);
  api->setBodyParams(parts);
  api->setCustomReq(true);
  start(api, method, kZunoMappingDictionary, resultClass, std::move(complete), std::move(error),
        async);
  return api;
}
