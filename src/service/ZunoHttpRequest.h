#pragma once

#include <functional>
#include <string>

#include "platform/base/Value.h"

// A signed JSON client: adds "appkey", "platform", "ts" (and for some calls "access_key" and
// "version") and "sign" to the parameters, sends the request on a background queue after the
// network check (without a network nothing is sent and the failure block hears "无网络连接")
// and answers on the main queue with the parsed reply. Certificates are verified like every other
// request.
class ZunoHttpRequest {
 public:
  using Params = base::Value::Dictionary;
  using Success = std::function<void(const base::Value& reply)>;
  using Failure = std::function<void(const std::string& error)>;

  static ZunoHttpRequest& sharedJsonClient();

  void Get(const std::string& url, Params params, Success success, Failure failure);
  void GetWithAccessKey(const std::string& url, Params params, Success success, Failure failure);
  // The success block runs only for a reply whose "code" is 0.
  void Post(const std::string& url, Params params, Success success, Failure failure);

 private:
  void send(const std::string& method,
            const std::string& url,
            Params params,
            bool onlyCodeZero,
            Success success,
            Failure failure);
};
