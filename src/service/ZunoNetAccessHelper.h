#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "request/ZunoApiV2Base.h"
#include "service/ZunoSimpleApi.h"

// What a one-off request sends and how its reply is read. The defaults give a GET whose whole
// reply reaches the completion block wrapped as an SKVObject, on the main queue.
struct ZunoNetRequestOptions {
  enum class Delivery { Async, Sync };
  // Mapped: the reply is checked as a JSON envelope and its result mapped to `resultClass`.
  // RawBytes: the reply body is handed on as it is (ZunoResult::rawBytes()).
  enum class Reply { Mapped, RawBytes };

  ZunoRequestMethod method = ZunoRequestMethod::Get;
  std::string url;
  base::Value::Dictionary params;
  // Given: a multipart upload (ZunoUploadSimpleApi), each entry (name -> bytes) one form-data
  // part, instead of `params`.
  std::optional<std::map<std::string, std::string>> uploadParts;
  Delivery delivery = Delivery::Async;
  // The reply's value to map (the whole reply for nullopt).
  std::optional<std::string> resultKey;
  ZunoMappingType mapping = ZunoMappingType::Dictionary;
  // none(): the request's own default, no class (mapping then fails unless in raw mode).
  ZunoMappedClass resultClass = ZunoMappedClass::object();
  std::map<std::string, std::string> headers;
  Reply reply = Reply::Mapped;
  // Seconds, 0 = 60.
  double timeoutSeconds = 0;
  // Entries kept of each list in the reply (ZunoApiV2Base::setMaxListEntries); 0 = no bound.
  size_t maxListEntries = ZunoApiV2Base::kDefaultMaxListEntries;
  // Which of them: the first, or the last (ZunoApiV2Base::setListEntriesKept).
  base::Json::KeptItems listEntriesKept = base::Json::KeptItems::First;
};

// One-off signed requests without a class of their own. Each call first asks the network
// check; when it says no network, nothing is sent and the call answers through its failure
// block with noNetworkError(), as it would a request that failed on the way (the check itself
// tells the user). A caller that waits for an answer, with a flag of a request in flight,
// hears of the refusal like any failure. Otherwise it makes a ZunoSimpleApi (or
// ZunoUploadSimpleApi) and queues it: asynchronous calls return at once and answer on the main
// queue, synchronous ones answer on the caller's thread before returning; a refused call answers
// the same way, never from inside the call when it is asynchronous.
//
//   ZunoNetRequestOptions options;
//   options.url = ZunoServiceHosts::url(ZunoSite::Live, "mhand/Assistant/getRoomGift");
//   options.params = {{"roomId", base::Value(roomId)}};
//   options.resultKey = "data";
//   options.resultClass = ZunoMappedClass::model<ZunoLiveGift>();
//   ZunoNetAccessHelper::request(options, complete, fail);
//
// Every call answers the request it made (null when the network check said no), e.g. to
// cancel it.
class ZunoNetAccessHelper {
 public:
  using CompletionHandler = ZunoApiV2Base::CompletionHandler;
  using ErrorHandler = ZunoApiV2Base::ErrorHandler;
  using Params = base::Value::Dictionary;
  using Options = ZunoNetRequestOptions;

  static std::shared_ptr<ZunoSimpleApi> request(const Options& options,
                                                CompletionHandler complete,
                                                ErrorHandler error);
  // The second half of request() for a request made by the caller (a subclass of
  // ZunoSimpleApi such as ZunoLogin): sets everything `options` says, except the upload parts,
  // and queues it. No network check.
  static void start(ZunoSimpleApi& api,
                    const Options& options,
                    CompletionHandler complete,
                    ErrorHandler error);

  // The network check asked before every request. By default it reads
  // ZunoLiveConfig::hasReachableNetwork(); the UI kit installs the check that also shows the
  // "无网络连接" HUD error.
  static void setNetworkCheck(std::function<bool()> check);
  static bool checkHasReachableNetwork();

  // The error of a request that was not sent because the network check said no network:
  // domain ZunoHttpErrorDomain, code 159 (no connection), "m_msg" kNoNetworkText.
  static constexpr const char* kNoNetworkText = "无网络连接";
  static ZunoErrorPtr noNetworkError();
  // Whether `error` is that refusal, not a request that went out and failed.
  static bool isNoNetworkError(const ZunoErrorPtr& error);
  // Runs the network check; when it says no network, `refused` runs with noNetworkError() on
  // the main queue (asynchronous delivery) or here on the caller's thread (synchronous), and
  // the answer is false. Every path that refuses to send for want of a network goes through it.
  static bool checkNetworkOrRefuse(
      std::function<void(const ZunoErrorPtr&)> refused,
      ZunoNetRequestOptions::Delivery delivery = ZunoNetRequestOptions::Delivery::Async);
};
