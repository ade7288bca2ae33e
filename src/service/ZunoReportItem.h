#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Value.h"

// One analytics report, turned into one record text:
//   time "||" action "||" encoded public pairs "||" encoded own pairs, then the byte 0x02.
// A pairs text is key=value&key=value with each value percent-encoded, and is then
// percent-encoded again as a whole.
class ZunoReportItem {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  static constexpr char kRecordEnd = '\x02';

  // Stamps the time (now, 14 digits, Asia/Shanghai) and the public parameters ("mid", "ver",
  // "net" from the current reachability, "oid").
  ZunoReportItem();
  ZunoReportItem(std::string action, base::Value params);

  const std::string& action() const { return action_; }
  void setAction(std::string action) { action_ = std::move(action); }
  const std::string& time() const { return time_; }
  const Pairs& publicParams() const { return publicParams_; }
  // A dictionary (anything else counts as no parameters).
  const base::Value& params() const { return params_; }
  void setParams(base::Value params) { params_ = std::move(params); }

  // The record text, or nothing when the action is empty.
  std::optional<std::string> encodedString() const;

  // Percent-encodes every byte of the UTF-8 text except ASCII letters, digits and "-._~".
  static std::string stringByUriEncode(std::string_view text);
  // key=encoded(value) joined by "&", in the given order.
  static std::string pairsText(const Pairs& pairs);
  // The entries of a dictionary as pairs, values as their text (numbers in decimal).
  static Pairs pairsOf(const base::Value& params);

 private:
  std::string action_;
  std::string time_;
  Pairs publicParams_;
  base::Value params_;
};
