#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

class ZunoError;
using ZunoErrorPtr = std::shared_ptr<ZunoError>;

// User-info keys of a ZunoError.
inline constexpr const char* ZunoErrorTrackerKey = "ZunoErrorTrackerKey";
inline constexpr const char* ZunoLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* ZunoLocalizedFailureReasonKey = "NSLocalizedFailureReason";

// Error domains of the service layer.
inline constexpr const char* ZunoHttpErrorDomain = "ZunoHttpErrorDomain";
inline constexpr const char* ZunoApiErrorDomain = "ZunoApiErrorDomain";
inline constexpr const char* ZunoOrmErrorDomain = "ZunoOrmErrorDomain";
// Errors of the JSON reader (a reply body that is not JSON); code 3840 as the reader gives it.
inline constexpr const char* ZunoJsonErrorDomain = "ZunoJsonErrorDomain";
inline constexpr int64_t ZunoJsonErrorCode = 3840;
// The service layer's own code, in ZunoApiErrorDomain, for a reply without a body or without
// the result it should carry.
inline constexpr int64_t ZunoInvalidResultCode = 165;

// The error object of the whole service layer: a domain, a code and a user-info dictionary
// (tracker text, description, failure reason), plus the "m_msg" text that a signed request
// attaches from the reply's "msg".
//
// An error is built on the thread that fails and then handed, unchanged, to the main queue or
// the caller's thread; it is not changed after delivery.
class ZunoError {
 public:
  // The words for a failure that brought none of its own (the site sent what cannot be read).
  static constexpr const char* kNetworkErrorText = "亲，网络不给力！";
  // The words for a reply that came and cannot be read (no JSON, or more than it may hold).
  static constexpr const char* kDataErrorText = "亲，数据出错啦！";

  ZunoError(std::string domain, int64_t code, base::Value::Dictionary userInfo = {});

  // An error with up to three user-info entries: the tracker text, `description` (only when
  // given) and `description2` as the failure reason (only when given). Use ZUNO_ERROR_TRACKER()
  // for the tracker text.
  static ZunoErrorPtr getErrorWithDomain(std::string domain,
                                         int64_t code,
                                         std::optional<std::string> description,
                                         std::optional<std::string> description2,
                                         std::string trackerMessage = {});
  // "file_line_function" of the place that made the error; for diagnosis only.
  static std::string trackerText(const char* file, int line, const char* function);

  const std::string& domain() const { return domain_; }
  int64_t code() const { return code_; }
  const base::Value::Dictionary& userInfo() const { return userInfo_; }
  bool isDomainName(std::string_view domain) const { return domain_ == domain; }

  // The description entry as given (nullopt when the error was made without one).
  std::optional<std::string> descriptionEntry() const;
  // The failure-reason entry as given.
  std::optional<std::string> localizedFailureReason() const;
  // The description entry, or the platform's generic text for an error without one:
  // "The operation couldn't be completed. (<domain> error <code>.)"
  std::string localizedDescription() const;

  // "m_msg": the reply's "msg" formatted as text; without one, words that say what failed
  // (ZunoApiV2Base::failureMMsg). Absent on errors that did not come from a signed request.
  const std::optional<std::string>& mMsg() const { return mMsg_; }
  void setMMsg(std::optional<std::string> text) { mMsg_ = std::move(text); }

  // The text a screen shows for an error of the endpoint wrappers:
  // -10004 "亲，挂掉了哦！", -10003 "亲，网络不给力！", -10002 and -10001 "亲，数据出错啦！",
  // -10000 the error's own localizedDescription(), any other code "亲，网络不给力！".
  std::string showErrorDescription() const;

  // Whether the site itself refused, in its reply's own words: an envelope whose code is not 0.
  // A failure on the way, an HTTP error, a time-out or a reply that cannot be read is none;
  // nor is the service layer's own "invalid result" (ZunoInvalidResultCode).
  bool isSiteRefusal() const;

 private:
  std::string domain_;
  int64_t code_;
  base::Value::Dictionary userInfo_;
  std::optional<std::string> mMsg_;
};

// The tracker text of the current source position.
#define ZUNO_ERROR_TRACKER() ZunoError::trackerText(__FILE__, __LINE__, __func__)
