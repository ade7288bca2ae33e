#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/DateFormat.h"

// Date texts of the service layer: formatters fixed to the service's time zone (Asia/Shanghai,
// UTC+8 with no daylight saving), the 14-digit report time, relative-time texts and a
// chat-style time text. Times are seconds since 1970; "now" is base::Clock::current().
class ZunoDateFormatter {
 public:
  static constexpr const char* kDefaultPattern = "yyyy-MM-dd HH:mm:ss";
  static constexpr const char* kReportPattern = "yyyyMMddHHmmss";

  // A new formatter with the pattern in Asia/Shanghai time.
  static base::DateFormat formatterWithStr(std::string_view pattern);

  static std::optional<double> dateFromString(std::string_view text);
  // Nothing when the text does not parse under the pattern.
  static std::optional<double> dateFromString(std::string_view text, std::string_view pattern);
  static std::string stringFromDate(double date);
  static std::string stringFromDate(double date, std::string_view pattern);

  // "刚刚", "N分钟前", "N小时前", "N天前" or "N个月前" for the time since the parsed date; the
  // text itself when it does not parse.
  static std::string relativeTimeStrWithDateStr(std::string_view text);
  static std::string relativeTimeStrWithDateStr(std::string_view text, std::string_view pattern);
  // As above from a moment, but dates a week or more back read as "yyyy-MM-dd" in the device's
  // own time zone.
  static std::string relativeTimeStrWithTimeStamp(double secondsSince1970);
  // "HH:mm" today, "昨日 HH:mm" yesterday, "M-d HH:mm" this year, else "yyyy-M-d HH:mm" (without
  // the time when `isDetail` is false), in the device's own time zone. A moment ten minutes or
  // more in the future gets the full date.
  static std::string messageTimeStrWithTimeInterval(double secondsSince1970, bool isDetail);

  // The 14-digit report time "yyyyMMddHHmmss" of the date, Asia/Shanghai.
  static std::string stringWithReportFormat(double date);
};
