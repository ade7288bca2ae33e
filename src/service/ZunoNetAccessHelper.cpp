/*
 * Sends one-off signed requests and holds the replaceable network check that each request asks
 * first. The check lives in a function-local static behind a mutex. checkHasReachableNetwork
 * copies it out under the lock and runs it after releasing the lock, falling back to
 * ZunoLiveConfig when none is installed. checkNetworkOrRefuse turns a "no network" answer into
 * noNetworkError, delivered synchronously or asynchronously. request() then builds a ZunoSimpleApi
 * or an upload subclass, and start() copies the options onto it and queues it.
 */
#include "service/ZunoNetAccessHelper.h"

#include <mutex>
#include <utility>

#include "model/ZunoLiveConfig.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"
#include "service/ZunoUploadSimpleApi.h"

namespace {

// Guards networkCheck().
base::CheckedMutex& checkMutex() {
  // Function-local statics are initialised once, on first use, even when several threads call at
  // once.
  static base::CheckedMutex m;
  return m;
}

std::function<bool()>& networkCheck() {
  static std::function<bool()> check;
  return check;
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
    // The check is copied under the lock and run after the lock is released, so it can call
    // setNetworkCheck itself.
    check = networkCheck();
  }
  if (check)
    return check();
  // No check installed: the live config's reachability decides.
  return ZunoLiveConfig::sharedConfig().hasReachableNetwork();
}

ZunoErrorPtr ZunoNetAccessHelper::noNetworkError() {
  auto error =
      ZunoError::getErrorWithDomain(ZunoHttpErrorDomain, 159, std::string(kNoNetworkText),
                                    std::string("no reachable network"), ZUNO_ERROR_TRACKER());
  error->setMMsg(std::string(kNoNetworkText));
  return error;
}

bool ZunoNetAccessHelper::isNoNetworkError(const ZunoErrorPtr& error) {
  // All three must match, so a 159 from a request that actually went out, without this message,
  // does not count.
  return error && error->isDomainName(ZunoHttpErrorDomain) && error->code() == 159 &&
         error->mMsg() == std::optional<std::string>(kNoNetworkText);
}

bool ZunoNetAccessHelper::checkNetworkOrRefuse(std::function<void(const ZunoErrorPtr&)> refused,
                                               ZunoNetRequestOptions::Delivery delivery) {
  if (checkHasReachableNetwork())
    return true;
  // Nobody to tell, but the answer is still false and nothing is sent.
  if (!refused)
    return false;
  auto error = noNetworkError();
  // Synchronous delivery answers on the caller's thread before returning, matching how a
  // synchronous request reports.
  if (delivery == ZunoNetRequestOptions::Delivery::Sync)
    refused(error);
  else
    base::DispatchQueue::main()->async([refused = std::move(refused), error] { refused(error); });
  return false;
}

std::shared_ptr<ZunoSimpleApi> ZunoNetAccessHelper::request(const Options& options,
                                                            CompletionHandler complete,
                                                            ErrorHandler error) {
  if (!checkNetworkOrRefuse(
          [error](const ZunoErrorPtr& e) {
            if (error)
              error(e, nullptr);
          },
          options.delivery))
    return nullptr;
  std::shared_ptr<ZunoSimpleApi> api;
  // Upload parts, when given, make a multipart request instead of a plain one.
  if (options.uploadParts) {
    auto upload = std::make_shared<ZunoUploadSimpleApi>();
    upload->setBodyParams(*options.uploadParts);
    upload->setCustomReq(true);
    api = upload;
  } else {
    api = std::make_shared<ZunoSimpleApi>();
  }
  start(*api, options, std::move(complete), std::move(error));
  return api;
}

void ZunoNetAccessHelper::start(ZunoSimpleApi& api,
                                const Options& options,
                                CompletionHandler complete,
                                ErrorHandler error) {
  api.setApiPath(options.url);
  api.setResultKey(options.resultKey);
  // An upload sends its parts, so the plain params are left unset.
  if (!options.uploadParts)
    api.setParams(options.params);
  api.setTimeoutInterval(options.timeoutSeconds);
  api.setMaxListEntries(options.maxListEntries);
  api.setListEntriesKept(options.listEntriesKept);
  if (!options.headers.empty())
    api.setExtHTTPHeaderFields(
        ZunoApiV2Base::HeaderFields(options.headers.begin(), options.headers.end()));
  // RawBytes turns on setIsJsonData; Mapped leaves it off.
  api.setIsJsonData(options.reply == Options::Reply::RawBytes);
  // none() leaves the request's own default class in place.
  if (!options.resultClass.isNone())
    api.setMapClass(options.resultClass);
  api.setMapType(options.mapping);
  api.setCompletionHandler(std::move(complete));
  api.setErrorHandler(std::move(error));
  api.setRequestMethod(options.method);
  // Queued last, after every setter, so the handlers and options are in place before the request
  // can run.
  if (options.delivery == Options::Delivery::Async)
    api.addToQueueAsync();
  else
    api.addToQueueSync();
}
