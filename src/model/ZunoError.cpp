/*
 * Builds and reads the service layer's error objects. getErrorWithDomain fills the user-info
 * dictionary with a tracker entry and optional description and failure-reason entries. The readers
 * look those entries up again and fall back to generic text when an entry is missing or not a
 * string. showErrorDescription maps a few negative codes to fixed screen texts.
 */
#include "model/ZunoError.h"

ZunoError::ZunoError(std::string domain, int64_t code, base::Value::Dictionary userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

ZunoErrorPtr ZunoError::getErrorWithDomain(std::string domain,
                                           int64_t code,
                                           std::optional<std::string> description,
                                           std::optional<std::string> description2,
                                           std::string trackerMessage) {
  base::Value::Dictionary info;
  // The tracker entry is always written, even when the tracker text is empty.
  info[ZunoErrorTrackerKey] = base::Value(std::move(trackerMessage));
  if (description)
    info[ZunoLocalizedDescriptionKey] = base::Value(std::move(*description));
  if (description2)
    info[ZunoLocalizedFailureReasonKey] = base::Value(std::move(*description2));
  return std::make_shared<ZunoError>(std::move(domain), code, std::move(info));
}

// A null file or function becomes empty text, so the result always has its two underscores, as in
// "a.cpp_12_f".
std::string ZunoError::trackerText(const char* file, int line, const char* function) {
  return std::string(file ? file : "") + "_" + std::to_string(line) + "_" +
         std::string(function ? function : "");
}

std::optional<std::string> ZunoError::descriptionEntry() const {
  auto it = userInfo_.find(ZunoLocalizedDescriptionKey);
  // An entry that is present but not a string is treated as absent.
  if (it == userInfo_.end() || !it->second.isString())
    return std::nullopt;
  return it->second.string();
}

std::optional<std::string> ZunoError::localizedFailureReason() const {
  auto it = userInfo_.find(ZunoLocalizedFailureReasonKey);
  if (it == userInfo_.end() || !it->second.isString())
    return std::nullopt;
  return it->second.string();
}

std::string ZunoError::localizedDescription() const {
  if (auto text = descriptionEntry())
    return *text;
  // With no description, domain "X" and code 7 give "The operation couldn't be completed. (X error
  // 7.)".
  return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) +
         ".)";
}

bool ZunoError::isSiteRefusal() const {
  // A zero code in the API domain means the reply succeeded, and code 165 is the service layer's
  // own "invalid result" code, so neither counts as the site refusing.
  return isDomainName(ZunoApiErrorDomain) && code_ != 0 && code_ != ZunoInvalidResultCode;
}

std::string ZunoError::showErrorDescription() const {
  switch (code_) {
    // Only -10000 returns the error's own words.
    case -10004:
      return "亲，挂掉了哦！";
    case -10003:
      return kNetworkErrorText;
    case -10002:
    case -10001:
      return kDataErrorText;
    case -10000:
      return localizedDescription();
    // Any other code, whatever its domain, shows the network text.
    default:
      return kNetworkErrorText;
  }
}
