/*
 * Sends signed form requests and returns parsed JSON. Get, GetWithAccessKey and Post add their own
 * parameters and all pass through send. send adds the shared fields and the signature, checks the
 * network, then builds and sends the request on the global queue and calls back on the main queue.
 * sendReadingReply turns each transfer into either a parsed value or one line of problem text.
 * sharedJsonClient holds a single instance, which keeps no state of its own.
 */
#include "service/ZunoHttpRequest.h"

#include <utility>

#include "model/ZunoLiveConfig.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/net/HttpClient.h"
#include "request/ZunoApiV2Base.h"
#include "request/ZunoApiV2Helper.h"
#include "request/ZunoReplyReader.h"
#include "service/YrHTTPProtoBase.h"
#include "service/ZunoNetAccessHelper.h"

namespace {

// Read as every reply of the site is, any value at its top level.
base::Json::ParseOptions jsonClientReplyOptions() {
  base::Json::ParseOptions options = YrHTTPProtoBase::jsonReplyOptions();
  // Accepts a bare string or number at the top level, in addition to the base reply options.
  options.allowFragments = true;
  return options;
}

// Sends `request` and reads its reply as every reply of the site is read: none, with the
// problem in words, for a transfer that failed, an HTTP error or a reply refused.
std::optional<base::Value> sendReadingReply(net::HttpRequest& request, std::string* problem) {
  ZunoReplyReader reader(jsonClientReplyOptions());
  reader.attach(request, ZunoApiV2Base::kHeldReplyBytes);
  const net::HttpResult result = net::HttpClient::send(request);
  std::string refusal;
  std::optional<base::Value> json = reader.read(result, &refusal);
  // The checks run in order: a transfer error comes before the status, and the status before the
  // body. A BodyRefused error is not reported as a transfer failure here. Its text comes from the
  // status when that is 400 or more, otherwise from the reader's refusal.
  if (!result.ok() && result.error->kind != net::HttpErrorKind::BodyRefused)
    *problem = result.error->message;
  else if (result.status() >= 400)
    *problem = "HTTP " + std::to_string(result.status());
  else if (!json)
    *problem = std::move(refusal);
  else
    return json;
  return std::nullopt;
}

}  // namespace

ZunoHttpRequest& ZunoHttpRequest::sharedJsonClient() {
  static ZunoHttpRequest client;
  return client;
}

void ZunoHttpRequest::Get(const std::string& url, Params params, Success success, Failure failure) {
  send("GET", url, std::move(params), false, std::move(success), std::move(failure));
}

void ZunoHttpRequest::GetWithAccessKey(const std::string& url,
                                       Params params,
                                       Success success,
                                       Failure failure) {
  // With no stored access key, an empty value is sent rather than leaving the field out.
  params["access_key"] = base::Value(ZunoLiveConfig::sharedConfig().accessKey().value_or(""));
  params["version"] = base::Value(ZunoLiveConfig::appVersion());
  send("GET", url, std::move(params), false, std::move(success), std::move(failure));
}

void ZunoHttpRequest::Post(const std::string& url,
                           Params params,
                           Success success,
                           Failure failure) {
  params["access_key"] = base::Value(ZunoLiveConfig::sharedConfig().accessKey().value_or(""));
  send("POST", url, std::move(params), true, std::move(success), std::move(failure));
}

void ZunoHttpRequest::send(const std::string& method,
                           const std::string& url,
                           Params params,
                           bool onlyCodeZero,
                           Success success,
                           Failure failure) {
  // The shared fields are set before the signature so that createSign covers them. "sign" has to
  // be the last parameter added.
  params["appkey"] = base::Value(ZunoApiV2Helper::clientKey());
  params["platform"] = base::Value("iOS");
  // ts holds whole seconds, truncated: a wall time of N.9 seconds sends N.
  params["ts"] =
      base::Value(std::to_string(static_cast<int64_t>(base::Clock::current().wallTime())));
  params["sign"] = base::Value(ZunoApiV2Helper::createSign(params));
  // Without a network, the failure block hears kNoNetworkText at once and nothing is queued. The
  // helper's error object is not passed on.
  if (!ZunoNetAccessHelper::checkNetworkOrRefuse([failure](const ZunoErrorPtr&) {
        if (failure)
          failure(ZunoNetAccessHelper::kNoNetworkText);
      }))
    return;
  // The callbacks may hold a screen: they move on to the main queue, so the last reference is
  // never dropped here on the worker.
  base::DispatchQueue::global()->async(
      [=, success = std::move(success), failure = std::move(failure)]() mutable {
        net::HttpRequest request;
        request.method = method;
        request.headers.set("Accept", "application/json");
        // GET appends the signed query to the URL after "?". Other methods send the same text as
        // the body.
        std::string query = ZunoApiV2Helper::buildQueryString(params);
        if (method == "GET") {
          request.url = url + "?" + query;
        } else {
          request.url = url;
          request.body = query;
        }
        std::string problem;
        std::optional<base::Value> json = sendReadingReply(request, &problem);
        base::DispatchQueue::main()->async(
            [=, success = std::move(success), failure = std::move(failure)] {
              // Any problem text goes to failure, and success does not run.
              if (!problem.empty()) {
                if (failure)
                  failure(problem);
                return;
              }
              // For Post, neither block runs when the reply is not an object, has no "code", or
              // has a non-zero one.
              if (onlyCodeZero) {
                const base::Value* code = json->isDictionary() ? json->find("code") : nullptr;
                if (!code || code->intValue() != 0)
                  return;
              }
              if (success)
                success(*json);
            });
      });
}
