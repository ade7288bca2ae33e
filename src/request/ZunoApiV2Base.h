#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "model/SKVObject.h"
#include "model/ZunoError.h"
#include "model/ZunoMappedClass.h"
#include "model/ZunoResult.h"
#include "platform/base/Json.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/Value.h"
#include "platform/net/HttpClient.h"
#include "request/ZunoApiV2Queue.h"

// Request methods; the values are the method codes the requests have always carried.
enum class ZunoRequestMethod : int {
  Get = 12345,        // GET apiPath?query, Accept-Encoding gzip
  Post = 12346,       // POST apiPath, body = query
  PostQuery = 12347,  // POST apiPath?query, body = query
};
// Mapping types of the result; the values are the old mapping codes.
enum class ZunoMappingType : int {
  Dictionary = 23456,  // the result is a JSON object
  Array = 23457,       // the result is a JSON array
};

// One signed request: builds the signed query from the common parameters and the request's
// own, sends one HTTP request synchronously on the thread that runs it, checks the JSON reply
// envelope {"code":0, "<result key>": ..., "msg": ..., "message": ...}, maps the result and
// hands it to the blocks.
//
// A concrete request derives from it and overrides the hooks it needs -- at least apiPath():
//
//   class ZunoLiveUserOnlineHeartApi : public ZunoApiV2Base {
//    public:
//     std::string apiPath() const override {
//       return ZunoServiceHosts::url(ZunoSite::Live, "mobile/userOnlineHeart");
//     }
//     ZunoMappingType mappingType() const override { return ZunoMappingType::Array; }
//     ZunoMappedClass mappedClass() const override { return ZunoMappedClass::object(); }
//     std::optional<std::string> defaultResultKey() const override { return "data"; }
//     bool responseAbleToCache() const override { return false; }
//   };
//
//   auto api = std::make_shared<ZunoLiveUserOnlineHeartApi>();   // always a shared_ptr
//   api->setCompletionHandler([](const ZunoResultPtr& result) { ... });
//   api->setErrorHandler([](const ZunoErrorPtr& error, const ZunoResultPtr& cached) { ... });
//   api->addToQueueAsync();
//
// Asynchronous requests run on ZunoApiV2Queue and call their blocks on the main queue
// (base::DispatchQueue::main()); synchronous ones run and call back on the caller's thread.
// Exactly one of the completion or error block runs per run (none when that block is not
// set), every failure with an error object; a cancelled operation calls none.
class ZunoApiV2Base : public base::Operation {
 public:
  using CompletionHandler = std::function<void(const ZunoResultPtr& result)>;
  using ErrorHandler = std::function<void(const ZunoErrorPtr& error, const ZunoResultPtr& cached)>;
  using HeaderFields = std::map<std::string, std::string>;

  ZunoApiV2Base();
  ~ZunoApiV2Base() override;

  // ---- Hooks -------------------------------------------------------------------------------
  virtual ZunoRequestMethod requestMethod() const { return ZunoRequestMethod::Get; }
  // The reply key that holds the result; nullopt means the whole reply.
  virtual std::optional<std::string> defaultResultKey() const { return std::string("result"); }
  // Naming a cache key turns the reply cache on for the request.
  virtual std::optional<std::string> cacheKey() const { return std::nullopt; }
  virtual std::optional<std::string> logicKey() const { return std::nullopt; }
  // The endpoint's full URL (scheme, host, path, optionally a fixed query). Must be overridden:
  // the base throws std::logic_error "<class> must implement apiPath".
  virtual std::string apiPath() const;
  // Turns the parsed reply into the one the envelope check reads; the base answers response().
  virtual SKVObject responseWrapper() { return response(); }
  virtual bool responseAbleToCache() const { return true; }
  // True: no common parameters and no "sign".
  virtual bool disableSignCommonArgs() const { return false; }
  virtual ZunoMappedClass mappedClass() const;  // ZunoNullModel
  // Called with every mapped result before it is delivered (on the request's thread).
  virtual void callBackWithMappedResponse(const ZunoResultPtr& /*result*/) {}
  // The request's own parameters (texts); they replace common ones of the same key.
  virtual base::Value::Dictionary params() const { return {}; }
  virtual ZunoMappingType mappingType() const { return ZunoMappingType::Dictionary; }
  virtual HeaderFields extHTTPHeaderFields() const;
  // The body for a query: the query as UTF-8, or nullopt for GET.
  virtual std::optional<std::string> HTTPbodyFromQueryString(const std::string& query) const;
  // Seconds a cached reply stays valid.
  virtual int validTime() const { return 120; }
  // A ready request to send unchanged instead of the built one.
  virtual std::optional<net::HttpRequest> customeRequest() { return std::nullopt; }

  // ---- Running -----------------------------------------------------------------------------
  // Clears sync and adds the operation to ZunoApiV2Queue::shared(); returns at once.
  void addToQueueAsync();
  // Sets sync and runs main() on the calling thread; the blocks have run when it returns.
  void addToQueueSync();
  void main() override;

  // ---- Blocks and options (set before queueing) --------------------------------------------
  void setCompletionHandler(CompletionHandler handler);
  void setErrorHandler(ErrorHandler handler);
  void setCachedHandler(CompletionHandler handler);
  void setExtHTTPHeaderFields(HeaderFields fields);
  void setIsJsonData(bool raw) { isJsonData_ = raw; }
  bool isJsonData() const { return isJsonData_; }
  // Seconds; 0 means 60.
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
  double timeoutInterval() const { return timeoutInterval_; }
  // Each list (JSON array) of the reply keeps at most this many entries of its start; the rest
  // are dropped while the reply is read, on the request's thread, so that neither the memory
  // nor the blocks on the main queue pay for what no screen can use. 0 means no bound.
  static constexpr size_t kDefaultMaxListEntries = 1000;
  void setMaxListEntries(size_t entries) { maxListEntries_ = entries; }
  size_t maxListEntries() const { return maxListEntries_; }
  // Which entries a bounded list keeps: its first (a ranking's top) or its last (a history
  // whose newest entries come last).
  void setListEntriesKept(base::Json::KeptItems kept) { listEntriesKept_ = kept; }
  base::Json::KeptItems listEntriesKept() const { return listEntriesKept_; }
  void setIgnoreCache(bool ignore) { ignoreCache_ = ignore; }
  bool ignoreCache() const { return ignoreCache_; }
  bool sync() const { return sync_; }
  // A reply body to be parsed that is larger than this is parsed as it arrives; a smaller one is
  // held whole, then parsed.
  static constexpr size_t kHeldReplyBytes = size_t{1} << 20;

  // ---- State -------------------------------------------------------------------------------
  // The reply body (or the cached body) while a run reads it; nullopt before a reply and once
  // the run has ended, and for a reply body of more than kHeldReplyBytes to be parsed: that one
  // is parsed as it arrives, never held whole (nor kept in the reply cache).
  const std::optional<std::string>& rawData() const { return rawData_; }
  // The parsed reply after responseWrapper(); no wrapper before parsing.
  const SKVObject& response() const { return response_; }
  // Paging result of an array reply: the reply's "pages" > the request's "page" when both are
  // non-zero integers, else true.
  bool hasNext() const { return hasNext_; }
  // Seconds since 2001-01-01 when the transfer began.
  double requestStartTime() const { return requestStartTime_; }
  // Callbacks queued on the main queue and not yet run (safe from any thread).
  uint64_t waitCount() const { return waitCount_.load(); }
  void setWaitCount(uint64_t count);

  // ---- Steps (kept by subclasses; a subclass that replaces main() builds from these) --------
  // The signed query text of this request.
  std::string queryString() const;
  // The HTTP request to send: customeRequest(), or the one built from the method code;
  // nullopt for an unknown method code.
  std::optional<net::HttpRequest> makeHttpRequest();
  // Sends the request; true on a reply below status 400 (rawData set), else false with the
  // error.
  bool request(ZunoErrorPtr* error);
  // The envelope check of rawData; false with the error (always one) when it fails.
  bool responseValid(ZunoErrorPtr* error);
  // The mapped result of response() (or rawData in raw mode) with "m_code"/"m_msg" attached;
  // null with the error when mapping fails. Stores the reply in the cache when it should.
  ZunoResultPtr mappedResponse(ZunoErrorPtr* error);
  // Loads the cached reply of uniqueKey(); true when it is still valid.
  bool tryCacheData();
  // "<class>_<cacheKey>", nullopt without a cache key.
  std::optional<std::string> uniqueKey() const;
  virtual void finish() {}
  // The class name of this request ("ZunoSimpleApi").
  std::string className() const;

  static std::string createSign(const base::Value::Dictionary& params);
  static std::string createMD5(std::string_view text);

  // "m_msg" of the current reply: its "msg" as text, "(null)" without one.
  std::string currentMMsg() const;
  // "m_msg" of a failed request, words a screen can show: ZunoError::kDataErrorText for a reply
  // whose values its model cannot take (a list where a text goes) or whose result is of the
  // wrong kind (a list where an object goes), whatever its "msg" said of its success; else the
  // reply's "msg" when it has one, else the failure's own text (an HTTP failure's; the server's
  // "message" with a refusal), else ZunoError::kDataErrorText for a reply that cannot be read
  // (no JSON, or more than a reply may hold), else ZunoError::kNetworkErrorText. A reply that
  // timed out, broke off or ran past the bytes a reply may have after its status line says so
  // (kTimedOutText, kBrokeOffText, kTooLargeText): its status is no reason of the failure.
  std::string failureMMsg(const ZunoError& error) const;
  static constexpr const char* kTimedOutText = "电波无法到达哟：等待回复超时";
  static constexpr const char* kBrokeOffText = "电波无法到达哟：回复中途断开";
  static constexpr const char* kTooLargeText = "电波无法到达哟：回复过大";

 protected:
  // Where a run of main() failed.
  enum class FailureStep { Request, Envelope, Mapping };
  // The step of main() that hands a failure to the error block: the error gets failureMMsg()
  // as "m_msg", and the result a cached reply gave (or null) goes with it. A request that reports
  // failures differently overrides this step, not main().
  virtual void deliverFailure(const ZunoErrorPtr& error,
                              const ZunoResultPtr& cached,
                              FailureStep step);

  // Delivery of one block (on the current thread when sync, else on the main queue).
  void deliverCompletion(const ZunoResultPtr& result);
  void deliverError(const ZunoErrorPtr& error, const ZunoResultPtr& cached);
  void deliverCached(const ZunoResultPtr& result);
  void deliver(std::function<void()> call);

  void setRawData(std::optional<std::string> data) { rawData_ = std::move(data); }
  void setResponse(SKVObject response) { response_ = std::move(response); }

 private:
  // The result value of the reply under defaultResultKey (the whole reply without a key).
  SKVObject resultObject() const;
  // Raises or lowers waitCount under the queue's lock, keeping safeOpQueue in step.
  void changeWaitCount(int delta);
  // Sets waitCount and puts the request in safeOpQueue while it is above zero.
  void storeWaitCount(uint64_t count) REQUIRES(ZunoApiV2Queue::classLock());

  std::optional<std::string> rawData_;
  // What a reply is told by in the words of its refusal: the path of the address sent to.
  std::string replyName_;
  // The parse of a reply body read as it arrived, when it was too large to hold, or the words
  // of its refusal.
  struct StreamedReply {
    std::optional<base::Value> value;
    std::string error;
  };
  std::optional<StreamedReply> streamedReply_;
  // How the last transfer failed, when it timed out, broke off or ran past the bytes a reply
  // may have after its status line.
  enum class Transfer { Whole, TimedOut, BrokeOff, TooLarge };
  Transfer transfer_ = Transfer::Whole;
  SKVObject response_;
  HeaderFields extHTTPHeaderFields_;
  bool hasNext_ = false;
  bool ignoreCache_ = false;
  bool isJsonData_ = false;
  bool sync_ = false;
  bool mappingCachedReply_ = false;
  double requestStartTime_ = 0;
  std::atomic<uint64_t> waitCount_{0};
  double timeoutInterval_ = 0;
  size_t maxListEntries_ = kDefaultMaxListEntries;
  base::Json::KeptItems listEntriesKept_ = base::Json::KeptItems::First;
  CompletionHandler completionHandler_;
  CompletionHandler cachedHandler_;
  ErrorHandler errorHandler_;
};
