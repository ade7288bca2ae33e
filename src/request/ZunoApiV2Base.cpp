#include "request/ZunoApiV2Base.h"

#include <stdexcept>
#include <utility>

#include "model/ZunoApiCacheKVDB.h"
#include "model/ZunoBaseModel.h"
#include "model/ZunoNullModel.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/base/Memory.h"
#include "request/ZunoApiV2Helper.h"
#include "request/ZunoApiV2Queue.h"
#include "request/ZunoReplyReader.h"

namespace {

std::string unreachableText(int status) {
  return "电波无法到达哟 code:" + std::to_string(status);
}

std::optional<base::Value> parseReply(const std::string& body,
                                      size_t maxListEntries,
                                      base::Json::KeptItems kept,
                                      std::string* error) {
  return base::Json::parse(body, ZunoReplyReader::replyOptions(maxListEntries, kept), error);
}

ZunoErrorPtr jsonReaderError(const std::string& reason) {
  return ZunoError::getErrorWithDomain(
      ZunoJsonErrorDomain, ZunoJsonErrorCode,
      std::string("The data couldn't be read because it isn't in the correct format."),
      reason.empty() ? std::nullopt : std::optional<std::string>(reason), ZUNO_ERROR_TRACKER());
}

// A mapping that failed on the reply's values, not on the request's own setting (no class).
bool isWrongShape(const ZunoError& error) {
  return error.isDomainName(ZunoOrmErrorDomain) &&
         (error.code() == ZunoBaseModel::kErrorFieldKind ||
          error.code() == ZunoBaseModel::kErrorNotAnObject);
}

// The check's "invalid result" for a reply whose code said done and whose result is there, of
// the wrong kind (a list where an object goes, or a text): not one without any result, nor a
// refusal of the site's that uses the same code.
bool isResultOfWrongKind(const ZunoError& error, const SKVObject& reply, const SKVObject& result) {
  if (!error.isDomainName(ZunoApiErrorDomain) || error.code() != ZunoInvalidResultCode)
    return false;
  if (reply.dictionaryValue() && reply["code"].integerValue() != 0)
    return false;
  return !result.isNil() && !result.value().isNull();
}

}  // namespace

ZunoApiV2Base::ZunoApiV2Base() = default;
ZunoApiV2Base::~ZunoApiV2Base() = default;

std::string ZunoApiV2Base::apiPath() const {
  throw std::logic_error(className() + " must implement apiPath");
}

ZunoMappedClass ZunoApiV2Base::mappedClass() const {
  return ZunoMappedClass::model<ZunoNullModel>();
}

ZunoApiV2Base::HeaderFields ZunoApiV2Base::extHTTPHeaderFields() const {
  return extHTTPHeaderFields_;
}

std::optional<std::string> ZunoApiV2Base::HTTPbodyFromQueryString(const std::string& query) const {
  if (requestMethod() == ZunoRequestMethod::Get)
    return std::nullopt;
  return query;
}

std::string ZunoApiV2Base::className() const {
  return ZunoBaseModel::demangledName(typeid(*this));
}

std::string ZunoApiV2Base::createSign(const base::Value::Dictionary& params) {
  return ZunoApiV2Helper::createSign(params);
}

std::string ZunoApiV2Base::createMD5(std::string_view text) {
  return ZunoApiV2Helper::createMD5(text);
}

// ---- Blocks and options ---------------------------------------------------------------------

void ZunoApiV2Base::setCompletionHandler(CompletionHandler handler) {
  completionHandler_ = std::move(handler);
}

void ZunoApiV2Base::setErrorHandler(ErrorHandler handler) {
  errorHandler_ = std::move(handler);
}

void ZunoApiV2Base::setCachedHandler(CompletionHandler handler) {
  cachedHandler_ = std::move(handler);
}

void ZunoApiV2Base::setExtHTTPHeaderFields(HeaderFields fields) {
  extHTTPHeaderFields_ = std::move(fields);
}

// ---- Running --------------------------------------------------------------------------------

void ZunoApiV2Base::addToQueueAsync() {
  sync_ = false;
  ZunoApiV2Queue::shared().addOperation(shared_from_this());
}

void ZunoApiV2Base::addToQueueSync() {
  sync_ = true;
  start();
}

void ZunoApiV2Base::main() {
  // The body is read by the time a run ends, whichever way: what came of it is in the result
  // and the parsed reply. A body of megabytes let go at once, not when the last block has run
  // on the main queue, keeps several large replies from being held at the same time.
  auto end = [this] {
    const bool large =
        streamedReply_ || (rawData_ && rawData_->size() >= base::Memory::kLargeBlockBytes);
    rawData_.reset();
    streamedReply_.reset();
    if (large)
      base::Memory::returnFreeMemory();
    finish();
  };
  response_ = SKVObject();

  // A still valid cached reply answers without a transfer.
  if (completionHandler_ && tryCacheData() && !ignoreCache_) {
    ZunoErrorPtr error;
    mappingCachedReply_ = true;
    ZunoResultPtr result = mappedResponse(&error);
    mappingCachedReply_ = false;
    if (result) {
      callBackWithMappedResponse(result);
      deliverCompletion(result);
      end();
      return;
    }
  }

  ZunoResultPtr cached;
  if (cachedHandler_ && (!response_.isNil() || (isJsonData_ && rawData_))) {
    ZunoErrorPtr error;
    mappingCachedReply_ = true;
    ZunoResultPtr result = mappedResponse(&error);
    mappingCachedReply_ = false;
    if (result) {
      cached = result;
      deliverCached(result);
    }
  }
  // What follows reads only the fresh reply.
  response_ = SKVObject();

  requestStartTime_ = base::Clock::current().timeIntervalSince2001();
  ZunoErrorPtr error;
  if (!request(&error)) {
    deliverFailure(error, cached, FailureStep::Request);
    end();
    return;
  }

  if (!responseValid(&error)) {
    deliverFailure(error, cached, FailureStep::Envelope);
    end();
    return;
  }

  if (isCancelled()) {
    end();
    return;
  }

  ZunoResultPtr result = mappedResponse(&error);
  if (result) {
    callBackWithMappedResponse(result);
    if (completionHandler_)
      deliverCompletion(result);
  } else {
    if (!error)
      error = ZunoError::getErrorWithDomain(ZunoOrmErrorDomain, 159, std::nullopt, std::nullopt,
                                            ZUNO_ERROR_TRACKER());
    deliverFailure(error, cached, FailureStep::Mapping);
  }
  end();
}

void ZunoApiV2Base::deliverFailure(const ZunoErrorPtr& error,
                                   const ZunoResultPtr& cached,
                                   FailureStep step) {
  (void)step;
  error->setMMsg(failureMMsg(*error));
  deliverError(error, cached);
}

std::string ZunoApiV2Base::failureMMsg(const ZunoError& error) const {
  // Screens show an error's "m_msg" as it stands, so it always holds words: the reply's "msg";
  // without one the failure's own text where it has any for a person (an HTTP failure's, or the
  // server's message with its refusal); for a reply that cannot be read, the data error; else
  // the network error. A "msg" that is a list or a dictionary holds no words: it counts as none.
  // A reply whose code said done, with a value its model cannot take (a list or an object where a
  // text or a number goes) or a result of the wrong kind, sent wrong data: its "msg" spoke of a
  // success there was not.
  if (isWrongShape(error) || isResultOfWrongKind(error, response_, resultObject()))
    return ZunoError::kDataErrorText;
  if (response_.dictionaryValue()) {
    if (auto text = response_["msg"].scalarText(); text && !text->empty())
      return *text;
  }
  const bool refused = error.isDomainName(ZunoApiErrorDomain) && response_.dictionaryValue() &&
                       response_["code"].integerValue() != 0;
  if (error.isDomainName(ZunoHttpErrorDomain) && transfer_ == Transfer::TimedOut)
    return kTimedOutText;
  if (error.isDomainName(ZunoHttpErrorDomain) && transfer_ == Transfer::BrokeOff)
    return kBrokeOffText;
  if (error.isDomainName(ZunoHttpErrorDomain) && transfer_ == Transfer::TooLarge)
    return kTooLargeText;
  if (error.isDomainName(ZunoHttpErrorDomain) || refused) {
    if (auto text = error.descriptionEntry(); text && !text->empty())
      return *text;
  }
  // The site answered, with what cannot be read: no network trouble.
  if (error.isDomainName(ZunoJsonErrorDomain))
    return ZunoError::kDataErrorText;
  return ZunoError::kNetworkErrorText;
}

// ---- Building and sending -------------------------------------------------------------------

std::string ZunoApiV2Base::queryString() const {
  base::Value::Dictionary all;
  const bool unsigned_ = disableSignCommonArgs();
  if (!unsigned_)
    all = ZunoApiV2Helper::authenticationParams();
  for (auto& [key, value] : params())
    all[key] = value;
  if (!unsigned_)
    all["sign"] = base::Value(createSign(all));
  return ZunoApiV2Helper::buildQueryString(all);
}

std::optional<net::HttpRequest> ZunoApiV2Base::makeHttpRequest() {
  if (auto custom = customeRequest())
    return custom;
  const ZunoRequestMethod method = requestMethod();
  if (method != ZunoRequestMethod::Get && method != ZunoRequestMethod::Post &&
      method != ZunoRequestMethod::PostQuery)
    return std::nullopt;

  const std::string query = queryString();
  const std::string path = apiPath();
  net::HttpRequest request;
  if (method == ZunoRequestMethod::Post) {
    request.method = "POST";
    request.url = path;
  } else {
    request.method = method == ZunoRequestMethod::Get ? "GET" : "POST";
    request.url = query.empty() ? path : path + "?" + query;
  }
  if (method == ZunoRequestMethod::Get)
    request.headers.set("Accept-Encoding", "gzip");
  request.timeoutSeconds = timeoutInterval_ > 0 ? timeoutInterval_ : 60.0;
  for (const auto& [name, value] : extHTTPHeaderFields())
    request.headers.set(name, value);
  if (auto body = HTTPbodyFromQueryString(query))
    request.body = std::move(*body);
  return request;
}

bool ZunoApiV2Base::request(ZunoErrorPtr* error) {
  std::optional<net::HttpRequest> request = makeHttpRequest();
  if (!request) {
    if (error)
      *error = ZunoError::getErrorWithDomain(ZunoHttpErrorDomain, 159, unreachableText(0),
                                             std::string("unsupported request method"),
                                             ZUNO_ERROR_TRACKER());
    return false;
  }
  request->isCancelled = [this] { return isCancelled(); };
  replyName_ = ZunoReplyReader::replyName(request->url);
  // A reply to be parsed that runs to megabytes is parsed as it arrives, not held whole.
  std::optional<ZunoReplyReader> reader;
  if (!isJsonData_ && !request->bodySink) {
    reader.emplace(ZunoReplyReader::replyOptions(maxListEntries_, listEntriesKept_));
    reader->attach(*request, kHeldReplyBytes);
  }
  net::HttpResult result = net::HttpClient::send(*request);
  if (reader)
    reader->end();
  transfer_ = Transfer::Whole;
  streamedReply_.reset();

  // A reply refused as it was read came, and is told as a reply that cannot be read.
  if (result.error && result.error->kind == net::HttpErrorKind::BodyRefused) {
    rawData_.reset();
    streamedReply_ = StreamedReply{std::nullopt, result.error->message};
    return true;
  }
  if (result.error) {
    const int status = result.status();
    if (result.error->kind == net::HttpErrorKind::Timeout)
      transfer_ = Transfer::TimedOut;
    else if (result.error->kind == net::HttpErrorKind::TooLarge)
      transfer_ = Transfer::TooLarge;
    else if (status != 0 && result.error->kind != net::HttpErrorKind::Cancelled)
      transfer_ = Transfer::BrokeOff;
    int code = 165;
    if (status == 0)
      code = 159;
    else if (status >= 200 && status < 300)
      code = 160;
    else if (status >= 400 && status < 500)
      code = 161;
    else if (status >= 500)
      code = 162;
    if (error)
      *error = ZunoError::getErrorWithDomain(ZunoHttpErrorDomain, code, unreachableText(status),
                                             result.error->message, ZUNO_ERROR_TRACKER());
    return false;
  }
  const int status = result.status();
  if (status >= 400) {
    if (error)
      *error = ZunoError::getErrorWithDomain(ZunoHttpErrorDomain, status < 500 ? 161 : 162,
                                             unreachableText(status), std::to_string(status),
                                             ZUNO_ERROR_TRACKER());
    return false;
  }
  if (reader && result.response.bodySunk) {
    rawData_.reset();
    StreamedReply streamed;
    streamed.value = reader->takeParsed(&streamed.error);
    if (!streamed.value)
      streamed.error = ZunoReplyReader::refusalText(replyName_, streamed.error);
    streamedReply_ = std::move(streamed);
  } else {
    rawData_ = std::move(result.response.body);
  }
  return true;
}

// ---- Checking and mapping -------------------------------------------------------------------

SKVObject ZunoApiV2Base::resultObject() const {
  auto key = defaultResultKey();
  if (!key)
    return response_;
  if (!response_.dictionaryValue())
    return SKVObject();
  return response_[*key];
}

bool ZunoApiV2Base::responseValid(ZunoErrorPtr* error) {
  if (isJsonData_)
    return true;
  if (!rawData_ && !streamedReply_) {
    if (error)
      *error = ZunoError::getErrorWithDomain(ZunoApiErrorDomain, 165, std::string("no reply body"),
                                             std::nullopt, ZUNO_ERROR_TRACKER());
    return false;
  }
  std::string reason;
  std::optional<base::Value> parsed;
  if (streamedReply_) {
    // Taken, not copied: a reply read as it arrived may hold megabytes once read, and the check
    // reads it once.
    parsed = std::exchange(streamedReply_->value, std::nullopt);
    reason = streamedReply_->error;
  } else {
    parsed = parseReply(*rawData_, maxListEntries_, listEntriesKept_, &reason);
    if (!parsed)
      reason = ZunoReplyReader::refusalText(replyName_, reason);
  }
  if (!parsed) {
    if (error)
      *error = jsonReaderError(reason);
    return false;
  }
  response_ = SKVObject::of(std::move(*parsed));
  response_ = responseWrapper();

  const int64_t code = response_.dictionaryValue() ? response_["code"].integerValue() : 0;
  if (code == 0) {
    SKVObject result = resultObject();
    const bool wanted = mappingType() == ZunoMappingType::Array
                            ? result.arrayValue() != nullptr
                            : result.dictionaryValue() != nullptr;
    if (wanted)
      return true;
    if (error)
      *error = ZunoError::getErrorWithDomain(ZunoApiErrorDomain, 165, std::string("invalid result"),
                                             std::nullopt, ZUNO_ERROR_TRACKER());
    return false;
  }

  SKVObject message = response_["message"];
  if (message.isNil())
    message = response_["error"]["message"];
  // Only words make a description; a list or a dictionary there leaves the refusal without one.
  std::optional<std::string> description = message.scalarText();
  if (error)
    *error = ZunoError::getErrorWithDomain(ZunoApiErrorDomain, code, std::move(description),
                                           std::nullopt, ZUNO_ERROR_TRACKER());
  return false;
}

std::string ZunoApiV2Base::currentMMsg() const {
  if (!response_.dictionaryValue())
    return "(null)";
  return response_["msg"].scalarText().value_or("(null)");
}

ZunoResultPtr ZunoApiV2Base::mappedResponse(ZunoErrorPtr* error) {
  if (isJsonData_)
    return ZunoResult::bytes(rawData_.value_or(std::string()));

  auto fail = [&](int64_t code, std::optional<std::string> text, const char* domain) {
    if (error)
      *error = ZunoError::getErrorWithDomain(domain, code, std::move(text), std::nullopt,
                                             ZUNO_ERROR_TRACKER());
    return ZunoResultPtr();
  };

  if (response_.isNil())
    return fail(165, std::string("invalid result"), ZunoApiErrorDomain);

  const ZunoMappedClass mapped = mappedClass();
  SKVObject result = resultObject();
  ZunoResultPtr mappedResult;
  if (mappingType() != ZunoMappingType::Array) {
    if (!result.dictionaryValue())
      return fail(165, std::string("invalid result"), ZunoApiErrorDomain);
    ZunoErrorPtr mapError;
    mappedResult = mapped.convert(result, &mapError);
    if (!mappedResult) {
      if (mapError) {
        if (error)
          *error = mapError;
        return nullptr;
      }
      return fail(159, std::nullopt, ZunoOrmErrorDomain);
    }
  } else {
    if (!result.arrayValue())
      return fail(165, std::string("invalid result"), ZunoApiErrorDomain);
    std::vector<ZunoResultPtr> elements;
    const size_t count = result.arrayValue()->size();
    for (size_t index = 0; index < count; ++index) {
      ZunoErrorPtr mapError;
      ZunoResultPtr item = mapped.convert(result[index], &mapError);
      if (!item || mapError)
        return fail(159, mapError ? mapError->descriptionEntry() : std::nullopt,
                    ZunoOrmErrorDomain);
      elements.push_back(std::move(item));
    }
    mappedResult = ZunoResult::array(std::move(elements));
    hasNext_ = true;
    const base::Value::Dictionary own = params();
    auto page = own.find("page");
    const int64_t pageNumber = page != own.end() ? page->second.intValue() : 0;
    const int64_t pages = response_.dictionaryValue() ? response_["pages"].integerValue() : 0;
    if (pageNumber != 0 && pages != 0)
      hasNext_ = pages > pageNumber;
  }

  // A reply read from the cache is not written back: that would renew its time stamp.
  if (!mappingCachedReply_ && responseAbleToCache() && rawData_) {
    if (auto key = uniqueKey()) {
      auto logic = logicKey();
      ZunoApiCacheKVDB::sharedKVDB().setValue(
          *rawData_, *key, className() + "_" + (logic ? *logic : std::string("(null)")));
    }
  }

  const int64_t code = response_.dictionaryValue() ? response_["code"].integerValue() : 0;
  mappedResult->setMCode(static_cast<int32_t>(code));
  mappedResult->setMMsg(currentMMsg());
  return mappedResult;
}

std::optional<std::string> ZunoApiV2Base::uniqueKey() const {
  auto key = cacheKey();
  if (!key)
    return std::nullopt;
  return className() + "_" + *key;
}

bool ZunoApiV2Base::tryCacheData() {
  auto key = uniqueKey();
  if (!key)
    return false;
  ZunoApiCacheKVDB& db = ZunoApiCacheKVDB::sharedKVDB();
  int64_t timeStamp = 0;
  std::optional<std::string> stored = db.getValueForKey(*key, &timeStamp);
  if (!stored)
    return false;
  rawData_ = std::move(stored);
  if (!isJsonData_) {
    std::optional<base::Value> parsed =
        parseReply(*rawData_, maxListEntries_, listEntriesKept_, nullptr);
    if (!parsed)
      return false;
    response_ = SKVObject::of(std::move(*parsed));
    response_ = responseWrapper();
  }
  const double now = base::Clock::current().wallTime();
  const double age = now - static_cast<double>(timeStamp);
  return age < validTime() && now > static_cast<double>(timeStamp);
}

// ---- Delivery -------------------------------------------------------------------------------

void ZunoApiV2Base::deliverCompletion(const ZunoResultPtr& result) {
  if (!completionHandler_)
    return;
  CompletionHandler handler = completionHandler_;
  deliver([handler, result] { handler(result); });
}

void ZunoApiV2Base::deliverError(const ZunoErrorPtr& error, const ZunoResultPtr& cached) {
  if (!errorHandler_)
    return;
  ErrorHandler handler = errorHandler_;
  deliver([handler, error, cached] { handler(error, cached); });
}

void ZunoApiV2Base::deliverCached(const ZunoResultPtr& result) {
  if (!cachedHandler_)
    return;
  CompletionHandler handler = cachedHandler_;
  deliver([handler, result] { handler(result); });
}

void ZunoApiV2Base::deliver(std::function<void()> call) {
  if (isCancelled())
    return;
  if (sync_) {
    call();
    return;
  }
  auto self = std::static_pointer_cast<ZunoApiV2Base>(weak_from_this().lock());
  if (!self) {
    // Not owned by a shared_ptr, so nothing can keep it alive for a later call: answer now.
    call();
    return;
  }
  self->changeWaitCount(+1);
  base::DispatchQueue::main()->async([self, call = std::move(call)] {
    call();
    self->changeWaitCount(-1);
  });
}

void ZunoApiV2Base::setWaitCount(uint64_t count) {
  {
    std::lock_guard lock(ZunoApiV2Queue::classLock());
    storeWaitCount(count);
  }
  ZunoApiV2Queue::tellNetworkActivity();
}

void ZunoApiV2Base::changeWaitCount(int delta) {
  {
    std::lock_guard lock(ZunoApiV2Queue::classLock());
    uint64_t count = waitCount_.load();
    if (delta < 0 && count == 0)
      return;
    storeWaitCount(delta < 0 ? count - 1 : count + 1);
  }
  ZunoApiV2Queue::tellNetworkActivity();
}

void ZunoApiV2Base::storeWaitCount(uint64_t count) {
  waitCount_.store(count);
  if (count != 0)
    ZunoApiV2Queue::shared().safeAddOperation(shared_from_this());
  else
    ZunoApiV2Queue::shared().safeRemoveOperation(this);
}
