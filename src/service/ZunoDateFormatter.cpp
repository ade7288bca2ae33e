/*
 * Converts dates to and from text for the service layer. Parsing and formatting go through a new
 * base::DateFormat that formatterWithStr builds on every call, and the one-argument overloads
 * forward kDefaultPattern. The relative-time and message-time texts read the wall clock through
 * now() and choose a text from the elapsed seconds. Nothing is cached, so calls share no state.
 */
#include "service/ZunoDateFormatter.h"

#include <cmath>
#include <cstdint>

#include "platform/base/Clock.h"

namespace {

double now() {
  return base::Clock::current().wallTime();
}

// Joins the number and the unit with no space, so counted(3, "天前") gives "3天前".
std::string counted(int64_t count, const char* unit) {
  return std::to_string(count) + unit;
}

}  // namespace

base::DateFormat ZunoDateFormatter::formatterWithStr(std::string_view pattern) {
  return base::DateFormat(std::string(pattern), base::DateFormat::Zone::china());
}

std::optional<double> ZunoDateFormatter::dateFromString(std::string_view text) {
  return dateFromString(text, kDefaultPattern);
}

std::optional<double> ZunoDateFormatter::dateFromString(std::string_view text,
                                                        std::string_view pattern) {
  return formatterWithStr(pattern).parse(text);
}

std::string ZunoDateFormatter::stringFromDate(double date) {
  return stringFromDate(date, kDefaultPattern);
}

std::string ZunoDateFormatter::stringFromDate(double date, std::string_view pattern) {
  return formatterWithStr(pattern).format(date);
}

std::string ZunoDateFormatter::relativeTimeStrWithDateStr(std::string_view text) {
  return relativeTimeStrWithDateStr(text, kDefaultPattern);
}

std::string ZunoDateFormatter::relativeTimeStrWithDateStr(std::string_view text,
                                                          std::string_view pattern) {
  const std::optional<double> date = dateFromString(text, pattern);
  if (!date)
    return std::string(text);
  // Truncation toward zero drops any fraction of a second. A date in the future gives a negative
  // count, which passes every threshold below and returns "刚刚".
  const double elapsed = std::trunc(now() - *date);
  if (!std::isfinite(elapsed))
    return std::string(text);
  const auto s = static_cast<int64_t>(elapsed);
  // The thresholds run from the largest unit down: 30 days, 1 day, 1 hour, 1 minute. For example,
  // 90061 s is at least 86400 but under 2592000, so 90061 / 86400 = 1 gives "1天前".
  if (s >= 2592000)
    return counted(s / 2592000, "个月前");
  if (s >= 86400)
    return counted(s / 86400, "天前");
  if (s >= 3600)
    return counted(s / 3600, "小时前");
  if (s >= 60)
    return counted(s / 60, "分钟前");
  return "刚刚";
}

std::string ZunoDateFormatter::relativeTimeStrWithTimeStamp(double secondsSince1970) {
  const double d = now() - secondsSince1970;
  // The date text is built before any check because most of the paths below return it.
  const std::string dateText =
      base::DateFormat::format(secondsSince1970, "yyyy-MM-dd", base::DateFormat::Zone::local());
  if (!std::isfinite(d))
    return dateText;
  // Thirty days or more reads as the date, and so does 7 to 29 days (days > 6), so "N天前" covers
  // only 1 to 6 days. For example, d of 3 days 5 hours gives days = 3 and "3天前".
  if (std::trunc(d / 2592000) >= 1)
    return dateText;
  const auto days = static_cast<int64_t>(std::trunc(d / 86400));
  if (days >= 1)
    return days > 6 ? dateText : counted(days, "天前");
  const auto hours = static_cast<int64_t>(std::trunc(d / 3600));
  if (hours >= 1)
    return counted(hours, "小时前");
  const auto minutes = static_cast<int64_t>(std::trunc(d / 60));
  if (minutes >= 1)
    return counted(minutes, "分钟前");
  return "刚刚";
}

std::string ZunoDateFormatter::messageTimeStrWithTimeInterval(double secondsSince1970,
                                                              bool isDetail) {
  const double current = now();
  // One offset, the local zone's at the current moment, shifts both moments. Formatting the
  // shifted values in UTC then prints local wall time.
  const int offset =
      base::DateFormat::Zone::local().offsetAt(static_cast<int64_t>(std::floor(current)));
  const double shiftedNow = current + offset;
  const double shiftedMessage = secondsSince1970 + offset;
  const base::DateFormat::Zone gmt = base::DateFormat::Zone::utc();

  const char* pattern;
  // A message at least 600 s ahead of now gets the full date. A smaller gap, including a message
  // slightly in the future, is compared by calendar day.
  if (shiftedMessage - shiftedNow >= 600) {
    pattern = isDetail ? "yyyy-M-d HH:mm" : "yyyy-M-d";
  } else {
    // The shifted moments already carry the device's offset, so their calendar days and years
    // are read in GMT, like the text they are formatted into.
    const int64_t dayNow = base::DateFormat::dayNumber(shiftedNow, gmt);
    const int64_t dayMessage = base::DateFormat::dayNumber(shiftedMessage, gmt);
    if (dayNow == dayMessage) {
      pattern = "HH:mm";
    } else if (dayNow - dayMessage == 1) {
      pattern = isDetail ? "昨日 HH:mm" : "昨日";
    } else if (base::DateFormat::fieldsOf(shiftedNow, gmt).year ==
               base::DateFormat::fieldsOf(shiftedMessage, gmt).year) {
      pattern = isDetail ? "M-d HH:mm" : "M-d";
    } else {
      pattern = isDetail ? "yyyy-M-d HH:mm" : "yyyy-M-d";
    }
  }
  return base::DateFormat::format(shiftedMessage, pattern, gmt);
}

std::string ZunoDateFormatter::stringWithReportFormat(double date) {
  return stringFromDate(date, kReportPattern);
}
