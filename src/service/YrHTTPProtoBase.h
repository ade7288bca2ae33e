#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/net/HttpClient.h"

// One HTTP request sent synchronously on the calling thread (the older request path). A request
// object serves one send at a time; callers run it off the main thread (ZunoApi's background
// queue), because it blocks for up to the time-out. TLS certificates are always verified.
//
// Between sends a request belongs to whoever holds it (the queue that runs it hands it from
// the thread that made it to the one that sends, and on to its callback's); while a send runs,
// it is the sending thread's alone. Touching it from another thread then (isWorking() aside),
// or sending it twice at once, fails the sequence check in builds with the threading checks.
//
// The parameter dictionary and its typed setters serve the members that build a query or a
// body from it; the base itself sends urlBase as it is.
class YrHTTPProtoBase {
 public:
  explicit YrHTTPProtoBase(std::string urlBase);
  virtual ~YrHTTPProtoBase() = default;
  YrHTTPProtoBase(const YrHTTPProtoBase&) = delete;
  YrHTTPProtoBase& operator=(const YrHTTPProtoBase&) = delete;

  const std::string& urlBase() const {
    checkSender();
    return urlBase_;
  }
  void setUrlBase(std::string url) {
    checkSender();
    urlBase_ = std::move(url);
  }
  const std::string& customUserAgent() const {
    checkSender();
    return customUserAgent_;
  }
  void setCustomUserAgent(std::string agent) {
    checkSender();
    customUserAgent_ = std::move(agent);
  }
  // Seconds without progress before a send fails (15 unless changed).
  double timeoutInterval() const {
    checkSender();
    return timeoutInterval_;
  }
  void setTimeoutInterval(double seconds) {
    checkSender();
    timeoutInterval_ = seconds;
  }

  // Results of the last send.
  int64_t httpCode() const {
    checkSender();
    return httpCode_;
  }
  // 0 status 200; -2 another status; -1 no usable HTTP reply (no network, time-out...).
  int64_t retCode() const {
    checkSender();
    return retCode_;
  }
  const std::string& rawResponseData() const {
    checkSender();
    return rawResponseData_;
  }
  // The last reply's status, header fields and final address (its body is rawResponseData()).
  const std::optional<net::HttpResponse>& rawResponse() const {
    checkSender();
    return rawResponse_;
  }
  const std::optional<net::HttpError>& responseErr() const {
    checkSender();
    return responseErr_;
  }

  bool isWorking() const;
  // Sends and answers retCode().
  int64_t sendSynchronousRequest();

  // Set before a send: the reply is the site's JSON, read as every signed request reads it
  // (ZunoReplyReader::replyOptions): one of more than a megabyte is parsed as it arrives and
  // never held whole (rawResponseData() then stays empty). jsonReply() is what was read of the
  // last reply; a reply that came and was refused as it was read leaves none, and
  // jsonRefusal() says why, naming the reply (its retCode() is still its status's).
  void setReadsJsonReply(bool reads) {
    checkSender();
    readsJsonReply_ = reads;
  }
  const std::optional<base::Value>& jsonReply() const {
    checkSender();
    return jsonReply_;
  }
  const std::string& jsonRefusal() const {
    checkSender();
    return jsonRefusal_;
  }
  // How the older calls read a reply of the site: as a signed request does, its lists at the
  // default bound.
  static base::Json::ParseOptions jsonReplyOptions();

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
  const std::map<std::string, std::string>& params() const {
    checkSender();
    return params_;
  }
  // The names sorted ignoring case (the signing order).
  std::vector<std::string> sortedNames() const;

  // Marks the request as sending, as a send starts; false when a send already holds it.
  bool takeForSendingForTesting() { return takeForSending(); }

 protected:
  // While a send runs, only its thread may touch the request (see the class comment); the
  // members subclasses add are checked alike.
  void checkSender() const {
    if (working_.load(std::memory_order_relaxed))
      BASE_DCHECK_SEQUENCE(sender_);
  }

  std::map<std::string, std::string> params_;

 private:
  // Marks the request as sending; false when it already was.
  bool takeForSending();

  std::string urlBase_;
  std::string customUserAgent_;
  double timeoutInterval_ = 15;
  // Asked from any thread while the request runs; the rest belongs to the thread that sends.
  std::atomic<bool> working_{false};
  // Bound to the sending thread for the length of each send.
  base::SequenceChecker sender_;
  int64_t httpCode_ = 0;
  int64_t retCode_ = 0;
  std::string rawResponseData_;
  bool readsJsonReply_ = false;
  std::optional<base::Value> jsonReply_;
  std::string jsonRefusal_;
  std::optional<net::HttpResponse> rawResponse_;
  std::optional<net::HttpError> responseErr_;
};
