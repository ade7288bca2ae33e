/*
 * Builds one report: the constructor stamps the time and the network kind, and encodedString()
 * joins time, action and both parameter sets into a record text. Every encoded record ends in
 * kRecordEnd.
 */
#include "service/ZunoReportItem.h"

#include "model/ZunoLiveConfig.h"
#include "platform/base/Clock.h"
#include "platform/base/Text.h"
#include "service/ZunoDateFormatter.h"
#include "service/ZunoReachability.h"

ZunoReportItem::ZunoReportItem()
    : time_(ZunoDateFormatter::stringWithReportFormat(base::Clock::current().wallTime())) {
  // Network code: 1 on Wi-Fi, 2 on any other reachable network, 3 when nothing is reachable.
  const char* net = "3";
  if (ZunoReachability::isReachableViaWiFi())
    net = "1";
  else if (ZunoReachability::isReachable())
    net = "2";
  publicParams_ = {
      {"mid", ""},
      {"ver", ZunoLiveConfig::appVersion()},
      {"net", net},
      {"oid", ""},
  };
}

ZunoReportItem::ZunoReportItem(std::string action, base::Value params) : ZunoReportItem() {
  action_ = std::move(action);
  params_ = std::move(params);
}

std::string ZunoReportItem::stringByUriEncode(std::string_view text) {
  return base::Text::percentEncode(text);
}

// Keys go in as they are; only values are encoded. Example: ("a", "x y") gives "a=x%20y".
std::string ZunoReportItem::pairsText(const Pairs& pairs) {
  std::string text;
  for (const auto& [key, value] : pairs) {
    if (!text.empty())
      text += '&';
    text += key;
    text += '=';
    text += stringByUriEncode(value);
  }
  return text;
}

ZunoReportItem::Pairs ZunoReportItem::pairsOf(const base::Value& params) {
  Pairs pairs;
  if (!params.isDictionary())
    return pairs;
  for (const auto& [key, value] : params.dictionaryItems())
    pairs.emplace_back(key, value.stringValue());
  return pairs;
}

// Returns nothing for an empty action, which is how the stores drop such reports.
std::optional<std::string> ZunoReportItem::encodedString() const {
  if (action_.empty())
    return std::nullopt;
  std::string record = time_;
  record += "||";
  record += action_;
  record += "||";
  // The pairs text is encoded again as a whole, so "a=x%20y" becomes "a%3Dx%2520y" and cannot
  // collide with the "||" separators.
  record += stringByUriEncode(pairsText(publicParams_));
  record += "||";
  record += stringByUriEncode(pairsText(pairsOf(params_)));
  record += kRecordEnd;
  return record;
}
