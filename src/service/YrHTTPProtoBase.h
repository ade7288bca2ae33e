#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"

// One HTTP request sent synchronously on the calling thread (the older request path). A request
// object serves one send at a time; callers run it off the main thread (ZunoApi's background
// queue), because it blocks for up to the time-out. TLS certificates are always verified.
//
// The parameter dictionary and its typed setters serve the members that build a query or a
// body from it; the base itself sends urlBase as it is.
class YrHTTPProtoBase {
 public:
  explicit YrHTTPProtoBase(std::string urlBase);
  virtual ~YrHTTPProtoBase() = default;
  YrHTTPProtoBase(const YrHTTPProtoBase&) = delete;
  YrHTTPProtoBase& operator=(const YrHTTPProtoBase&) = delete;

  const std::string& urlBase() const { return urlBase_; }
  void setUrlBase(std::string url) { urlBase_ = std::move(url); }
  const std::string& customUserAgent() const { return customUserAgent_; }
  void setCustomUserAgent(std::string agent) { customUserAgent_ = std::move(agent); }
  // Seconds without progress before a send fails (15 unless changed).
  double timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

  // Results of the last send.
  int64_t httpCode() const { return httpCode_; }
  // 0 status 200; -2 another status; -1 no usable HTTP reply (no network, time-out...).
  int64_t retCode() const { return retCode_; }
  const std::string& rawResponseData() const { return rawResponseData_; }
  const std::optional<net::HttpResponse>& rawResponse() const { return rawResponse_; }
  const std::optional<net::HttpError>& responseErr() const { return responseErr_; }

  bool isWorking() const;
  // Sends and answers retCode().
  int64_t sendSynchronousRequest();

  virtual std::string prepareURLString() const { return urlBase_; }
  std::string prepareURL() const { return prepareURLString(); }
  virtual net::HttpRequest prepareRequest() const;
  // Keeps the status; 0 for 200, else -2.
  virtual int64_t processResponse(const net::HttpResponse& response, const std::string& data);

  static std::string userAgentOfClient();

  // ---- Parameters (name -> text) ------------------------------------------------------------
  // A null value removes the name.
  void setValue(const std::optional<std::string>& value, const std::string& name);
  void setIntValue(int64_t value, const std::string& name);      // low 32 bits, "%d"
  void setUIntValue(uint64_t value, const std::string& name);    // low 32 bits, "%u"
  void setInt64Value(int64_t value, const std::string& name);    // "%lld"
  void setUInt64Value(uint64_t value, const std::string& name);  // "%llu"
  const std::map<std::string, std::string>& params() const { return params_; }
  // The names sorted ignoring case (the signing order).
  std::vector<std::string> sortedNames() const;

 protected:
  std::map<std::string, std::string> params_;

 private:
  std::string urlBase_;
  std::string customUserAgent_;
  double timeoutInterval_ = 15;
  // Asked from any thread while the request runs; the rest belongs to the thread that sends.
  std::atomic<bool> working_{false};
  int64_t httpCode_ = 0;
  int64_t retCode_ = 0;
  std::string rawResponseData_;
  std::optional<net::HttpResponse> rawResponse_;
  std::optional<net::HttpError> responseErr_;
};
