/*
 * Sends one request synchronously and keeps its results. prepareRequest() builds a GET to the URL
 * from prepareURLString(); subclasses override these and processResponse().
 * sendSynchronousRequest() claims the request, binds the sequence checker to the calling thread,
 * reads the reply as JSON if asked, then stores the raw reply and maps its status through
 * processResponse(). The typed setters fill params_, which subclasses turn into a query or a body;
 * sortedNames() gives the signing order.
 */
#include "service/YrHTTPProtoBase.h"

#include <algorithm>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "request/ZunoApiV2Base.h"
#include "request/ZunoReplyReader.h"

YrHTTPProtoBase::YrHTTPProtoBase(std::string urlBase) : urlBase_(std::move(urlBase)) {}

base::Json::ParseOptions YrHTTPProtoBase::jsonReplyOptions() {
  return ZunoReplyReader::replyOptions();
}

bool YrHTTPProtoBase::isWorking() const {
  return working_.load();
}

net::HttpRequest YrHTTPProtoBase::prepareRequest() const {
  checkSender();
  net::HttpRequest request;
  request.method = "GET";
  request.url = prepareURL();
  request.timeoutSeconds = timeoutInterval_;
  // Never answered from a local cache: the client keeps none.
  request.headers.set("Cache-Control", "no-cache");
  if (!customUserAgent_.empty())
    request.headers.set("User-Agent", customUserAgent_);
  return request;
}

bool YrHTTPProtoBase::takeForSending() {
  // One step: of two sends that start together, only one finds the request free (a check of
  // working_ followed by setting it would let both through).
  return !working_.exchange(true);
}

int64_t YrHTTPProtoBase::sendSynchronousRequest() {
  const bool taken = takeForSending();
#if defined(CASTNOVA_DCHECKS)
  if (!taken)
    base::detail::sequenceCheckFailed("sequence", __func__, __FILE__, __LINE__);
#endif
  (void)taken;
  // The request is this thread's until the send returns.
  sender_.detach();
  BASE_DCHECK_SEQUENCE(sender_);
  net::HttpRequest request = prepareRequest();
  std::optional<ZunoReplyReader> reader;
  if (readsJsonReply_) {
    reader.emplace(jsonReplyOptions());
    reader->attach(request, ZunoApiV2Base::kHeldReplyBytes);
  }
  net::HttpResult result = net::HttpClient::send(request);
  // Results are reset before they are filled, so one send's values never mix with the last one's;
  // with no usable reply, retCode stays -1.
  retCode_ = -1;
  responseErr_ = result.error;
  rawResponseData_.clear();
  jsonReply_.reset();
  jsonRefusal_.clear();
  // A reply refused as it was read came all the same: its status stands.
  const bool refused = result.error && result.error->kind == net::HttpErrorKind::BodyRefused;
  if (reader && (result.ok() || refused))
    jsonReply_ = reader->read(result, &jsonRefusal_);
  if (result.ok() || refused) {
    rawResponseData_ = std::move(result.response.body);
    rawResponse_ = result.response;
    retCode_ = processResponse(*rawResponse_, rawResponseData_);
  }
  // Cleared only after every result is stored: once it is false, checkSender() stops checking and
  // other threads may read the results.
  working_ = false;
  return retCode_;
}

int64_t YrHTTPProtoBase::processResponse(const net::HttpResponse& response, const std::string&) {
  checkSender();
  httpCode_ = response.status;
  // Any status but 200, such as 304 or 500, gives -2; httpCode_ still holds the status itself.
  return response.status == 200 ? 0 : -2;
}

std::string YrHTTPProtoBase::userAgentOfClient() {
  return "ZunoAuthClient/0.0.1 (castnova@localhost)";
}

void YrHTTPProtoBase::setValue(const std::optional<std::string>& value, const std::string& name) {
  checkSender();
  if (value)
    params_[name] = *value;
  else
    params_.erase(name);
}

void YrHTTPProtoBase::setIntValue(int64_t value, const std::string& name) {
  checkSender();
  // Keeps the low 32 bits as a signed number: 4294967295 becomes "-1" and 2147483648 becomes
  // "-2147483648".
  params_[name] = std::to_string(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

void YrHTTPProtoBase::setUIntValue(uint64_t value, const std::string& name) {
  checkSender();
  // Keeps the low 32 bits: 4294967301 (2^32 + 5) becomes "5".
  params_[name] = std::to_string(static_cast<uint32_t>(value));
}

void YrHTTPProtoBase::setInt64Value(int64_t value, const std::string& name) {
  checkSender();
  params_[name] = std::to_string(value);
}

void YrHTTPProtoBase::setUInt64Value(uint64_t value, const std::string& name) {
  checkSender();
  params_[name] = std::to_string(value);
}

std::vector<std::string> YrHTTPProtoBase::sortedNames() const {
  checkSender();
  std::vector<std::string> names;
  for (const auto& [name, value] : params_)
    names.push_back(name);
  // std::map orders names bytewise, so "B" comes before "a"; the case-blind sort gives "a", "B".
  // Because it is stable, names that differ only in case keep the map's order, so "B" stays before
  // "b".
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return base::Text::toLowerAscii(a) < base::Text::toLowerAscii(b);
  });
  return names;
}
