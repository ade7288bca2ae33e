/*
 * Checks the date formatter against a manual clock that starts at kNow. It covers report and parse
 * formats in the Shanghai zone, relative texts for past moments in minutes, hours, days and
 * months, and chat time texts whose pattern depends on the local day and year. Helpers build
 * expected strings either in Shanghai or in the device's own zone, so expectations made in the
 * local zone hold on any host.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/Clock.h"
#include "service/ZunoDateFormatter.h"

namespace {

using base::DateFormat;

// 2016-12-15 04:00:00 UTC, 12:00 in Asia/Shanghai.
constexpr double kNow = 1481774400.0;
// Seconds in a day, used to step back whole days in the cases below.
constexpr double kDay = 86400.0;

class ZunoDateFormatterTest : public ::testing::Test {
 protected:
  // Each test starts with wall time at kNow; a test may move it through setWallTime.
  base::ScopedManualClock clock{kNow};

  // A moment as "yyyy-MM-dd HH:mm:ss" in Asia/Shanghai.
  static std::string shanghai(double t) { return ZunoDateFormatter::stringFromDate(t); }
  // What the device's own zone shows for a moment.
  static std::string local(double t, const char* pattern) {
    // Formats in the device's zone, so expectations built with it match however the host is set
    // up.
    return DateFormat::format(t, pattern, DateFormat::Zone::local());
  }
};

TEST_F(ZunoDateFormatterTest, ReportTimeIsFourteenDigitsInShanghai) {
  // 1480555800 is 2016-12-01 01:30 UTC, which is 09:30 in Shanghai; time 0 formats as 08:00, the
  // UTC+8 offset.
  EXPECT_EQ(ZunoDateFormatter::stringWithReportFormat(1480555800.0), "20161201093000");
  EXPECT_EQ(ZunoDateFormatter::dateFromString("20161201093000", "yyyyMMddHHmmss"), 1480555800.0);
  EXPECT_EQ(ZunoDateFormatter::dateFromString("2016-12-01 09:30:00"), 1480555800.0);
  EXPECT_EQ(ZunoDateFormatter::stringFromDate(1480555800.0), "2016-12-01 09:30:00");
  EXPECT_EQ(ZunoDateFormatter::formatterWithStr("HH:mm").format(0), "08:00");
}

TEST_F(ZunoDateFormatterTest, UnparsableTextsGiveNothing) {
  // Month 13, empty text, one digit short and a trailing non-digit all fail to parse.
  EXPECT_FALSE(ZunoDateFormatter::dateFromString("2016-13-01 09:30:00"));
  EXPECT_FALSE(ZunoDateFormatter::dateFromString(""));
  EXPECT_FALSE(ZunoDateFormatter::dateFromString("2016120109300", "yyyyMMddHHmmss"));
  EXPECT_FALSE(ZunoDateFormatter::dateFromString("2016120109300x", "yyyyMMddHHmmss"));
}

TEST_F(ZunoDateFormatterTest, RelativeTextFromADateText) {
  struct Case {
    double ago;
    const char* text;
  } cases[] = {
      {0, "刚刚"},        {59, "刚刚"},          {61, "1分钟前"},
      {3599, "59分钟前"}, {3600, "1小时前"},     {86399, "23小时前"},
      {kDay, "1天前"},    {29 * kDay, "29天前"}, {31 * kDay, "1个月前"},
      {-3600, "刚刚"},  // the future
  };
  // Each case formats kNow minus ago in Shanghai and reads it back. Under 60 s, and any future
  // time, gives the first text; 61 s is one minute, 3599 s is 59 minutes, and from 31 days it
  // counts months.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ago);
    EXPECT_EQ(ZunoDateFormatter::relativeTimeStrWithDateStr(shanghai(kNow - c.ago)), c.text);
  }
  // Text that does not parse comes back unchanged.
  EXPECT_EQ(ZunoDateFormatter::relativeTimeStrWithDateStr("昨天下午"), "昨天下午");
  // The date alone parses to midnight in Shanghai, twelve hours before kNow's noon there.
  EXPECT_EQ(ZunoDateFormatter::relativeTimeStrWithDateStr("2016/12/15", "yyyy/MM/dd"), "12小时前");
}

TEST_F(ZunoDateFormatterTest, RelativeTextFromATimeStamp) {
  // Up to six days stays relative, so 6 days 23 hours reads as 6 days; seven days or more becomes
  // a date in the local zone.
  EXPECT_EQ(ZunoDateFormatter::relativeTimeStrWithTimeStamp(kNow - (6 * kDay + 23 * 3600)),
            "6天前");
  EXPECT_EQ(ZunoDateFormatter::relativeTimeStrWithTimeStamp(kNow - 7 * kDay),
            local(kNow - 7 * kDay, "yyyy-MM-dd"));
  EXPECT_EQ(ZunoDateFormatter::relativeTimeStrWithTimeStamp(kNow - 40 * kDay),
            local(kNow - 40 * kDay, "yyyy-MM-dd"));
  EXPECT_EQ(ZunoDateFormatter::relativeTimeStrWithTimeStamp(kNow - 2 * 3600), "2小时前");
  EXPECT_EQ(ZunoDateFormatter::relativeTimeStrWithTimeStamp(kNow - 125), "2分钟前");
  EXPECT_EQ(ZunoDateFormatter::relativeTimeStrWithTimeStamp(kNow - 30), "刚刚");
}

TEST_F(ZunoDateFormatterTest, ChatTimeTextPicksThePatternByDayAndYear) {
  // Pick "now" at local noon so that an hour either way stays on the same local day.
  const double noon = *DateFormat::timeOf(2016, 12, 15, 12, 0, 0, 0, DateFormat::Zone::local());
  // Day and year comparisons now run against local noon instead of kNow.
  clock->setWallTime(noon);
  auto text = [](double t, bool detail) {
    return ZunoDateFormatter::messageTimeStrWithTimeInterval(t, detail);
  };
  EXPECT_EQ(text(noon - 3600, true), local(noon - 3600, "HH:mm"));
  EXPECT_EQ(text(noon - 3600, false), local(noon - 3600, "HH:mm"));
  EXPECT_EQ(text(noon - kDay, true), local(noon - kDay, "昨日 HH:mm"));
  EXPECT_EQ(text(noon - kDay, false), "昨日");
  // Three days back in the same year drops the year; 400 days back crosses into another year and
  // shows it.
  EXPECT_EQ(text(noon - 3 * kDay, true), local(noon - 3 * kDay, "M-d HH:mm"));
  EXPECT_EQ(text(noon - 3 * kDay, false), local(noon - 3 * kDay, "M-d"));
  EXPECT_EQ(text(noon - 400 * kDay, true), local(noon - 400 * kDay, "yyyy-M-d HH:mm"));
  EXPECT_EQ(text(noon - 400 * kDay, false), local(noon - 400 * kDay, "yyyy-M-d"));
  // Five minutes ahead reads like the present; eleven minutes ahead gets the full date.
  EXPECT_EQ(text(noon + 300, true), local(noon + 300, "HH:mm"));
  EXPECT_EQ(text(noon + 660, true), local(noon + 660, "yyyy-M-d HH:mm"));
  EXPECT_EQ(text(noon + 660, false), local(noon + 660, "yyyy-M-d"));
}

TEST_F(ZunoDateFormatterTest, ChatTimeTextKeepsLateEveningOnItsOwnDay) {
  // 23:30 local yesterday is yesterday and 23:00 today is today, whatever the device's zone.
  const double lateToday =
      *DateFormat::timeOf(2016, 12, 15, 23, 30, 0, 0, DateFormat::Zone::local());
  clock->setWallTime(lateToday);
  EXPECT_EQ(ZunoDateFormatter::messageTimeStrWithTimeInterval(lateToday - 1800, true),
            local(lateToday - 1800, "HH:mm"));
  EXPECT_EQ(ZunoDateFormatter::messageTimeStrWithTimeInterval(lateToday - kDay, false), "昨日");
}

}  // namespace
