#include "platform/base/DateFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using base::DateFormat;
using Zone = base::DateFormat::Zone;

namespace {

constexpr double kT = 1700000000;        // 2023-11-15 06:13:20 +08:00, a Wednesday
constexpr double kJan5 = 1704395045;     // 2024-01-05 03:04:05 +08:00, a Friday
constexpr double kLeapDay = 1709179200;  // 2024-02-29 12:00:00 +08:00

TEST(DateFormatTest, FormatsByPattern) {
  struct Case {
    double time;
    const char* pattern;
    const char* expected;
  };
  const Case cases[] = {
      {kT, "yyyyMMddHHmmss", "20231115061320"},
      {kT, "yyyy-MM-dd HH:mm:ss", "2023-11-15 06:13:20"},
      {kT, "yyyy-MM-dd", "2023-11-15"},
      {kT, "MM-dd", "11-15"},
      {kT, "HH:mm", "06:13"},
      {kT, "yyyy年MM月dd日", "2023年11月15日"},
      {kT, "昨日 HH:mm", "昨日 06:13"},
      {kT, "M-d H:m:s", "11-15 6:13:20"},
      {kJan5, "yyyy-M-d H:m:s", "2024-1-5 3:4:5"},
      {kJan5, "yyyy-M-d HH:mm", "2024-1-5 03:04"},
      {kT, "yy/y/yyyyy", "23/2023/02023"},
      {kT, "hh:mm a", "06:13 AM"},
      {kT + 7 * 3600, "h a", "1 PM"},
      {kT - 6 * 3600, "h a", "12 AM"},
      {kT + 6 * 3600, "hh a", "12 PM"},
      {kT, "E EEE EEEE", "Wed Wed Wednesday"},
      {kJan5, "EEEE, MMM d", "Friday, Jan 5"},
      {kT, "MMMM", "November"},
      {kT, "'at' HH 'o''clock'", "at 06 o'clock"},
      {kT, "''HH''", "'06'"},
      {kT, "'yyyy'", "yyyy"},
      {kT + 0.123, "HH:mm:ss.SSS", "06:13:20.123"},
      {kT + 0.9999, "ss.SSS", "21.000"},  // rounded to whole milliseconds
      {kT + 0.5, "s.S SS SSSS", "20.5 50 5000"},
      {kT, "Z|ZZZZZ", "+0800|+08:00"},
      {kLeapDay, "yyyy-MM-dd HH:mm", "2024-02-29 12:00"},
      {kT, "", ""},
      {kT, "T:x", "T:x"},  // letters that are not fields stay as they are
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::format(c.time, c.pattern, Zone::china()), c.expected) << c.pattern;
  }
}

TEST(DateFormatTest, FormatsInOtherZonesAndBefore1970) {
  EXPECT_EQ(DateFormat::format(kT, "yyyy-MM-dd HH:mm:ss ZZZZZ", Zone::utc()),
            "2023-11-14 22:13:20 Z");
  EXPECT_EQ(DateFormat::format(kT, "yyyy-MM-dd HH:mm Z", Zone::fixed(-(5 * 3600 + 30 * 60))),
            "2023-11-14 16:43 -0530");
  EXPECT_EQ(DateFormat::format(-1, "yyyy-MM-dd HH:mm:ss", Zone::utc()), "1969-12-31 23:59:59");
  EXPECT_EQ(DateFormat::format(-0.5, "HH:mm:ss.SSS", Zone::utc()), "23:59:59.500");
  EXPECT_EQ(DateFormat::format(0, "yyyy-MM-dd HH:mm", Zone::china()), "1970-01-01 08:00");
  EXPECT_EQ(DateFormat::format(std::nan(""), "yyyy-MM-dd", Zone::utc()), "1970-01-01");
  EXPECT_EQ(DateFormat::format(-62135596800.0, "yyyy-MM-dd", Zone::utc()), "0001-01-01");
  EXPECT_EQ(DateFormat::format(253402300799.0, "yyyy-MM-dd HH:mm:ss", Zone::utc()),
            "9999-12-31 23:59:59");
}

TEST(DateFormatTest, ParsesWhatItFormats) {
  const char* patterns[] = {"yyyyMMddHHmmss",
                            "yyyy-MM-dd HH:mm:ss",
                            "yyyy-M-d H:m:s",
                            "yyyy年MM月dd日 HH时mm分ss秒",
                            "EEE, d MMM yyyy hh:mm:ss a",
                            "EEEE MMMM dd yyyy HH:mm:ss",
                            "'x'yyyy''MMddHHmmss"};
  for (const char* pattern : patterns) {
    const DateFormat format(pattern, Zone::china());
    // Steps across decades, both sides of 1970, landing on every hour of day and AM/PM.
    for (double t = -1.5e9; t < 4.0e9; t += 9876543.0) {
      const std::string text = format.format(t);
      EXPECT_EQ(format.parse(text), t) << pattern << " " << text;
    }
  }
  const DateFormat millis("yyyy-MM-dd HH:mm:ss.SSS", Zone::utc());
  EXPECT_EQ(millis.parse(millis.format(kT + 0.25)), kT + 0.25);
}

TEST(DateFormatTest, ParsesLooseFieldsAndFillsMissingOnes) {
  struct Case {
    const char* text;
    const char* pattern;
    double expected;
  };
  const Case cases[] = {
      {"2024-1-5 3:4:5", "yyyy-M-d H:m:s", kJan5},
      {"2024-01-05 03:04:05", "yyyy-M-d H:m:s", kJan5},  // one letter: one or two digits
      {"2023年11月15日", "yyyy年MM月dd日", kT - (6 * 3600 + 13 * 60 + 20)},
      {"11-15", "MM-dd", 27475200 - 8 * 3600},            // 1970-11-15
      {"06:13", "HH:mm", 6 * 3600 + 13 * 60 - 8 * 3600},  // 1970-01-01
      {"12:30 AM", "hh:mm a", 30 * 60 - 8 * 3600},
      {"12:30 PM", "hh:mm a", 12 * 3600 + 30 * 60 - 8 * 3600},
      {"01:00 PM", "hh:mm a", 13 * 3600 - 8 * 3600},
      {"2023-11-14T22:13:20Z", "yyyy-MM-dd'T'HH:mm:ssZZZZZ", kT},
      {"2023-11-15T06:13:20+08:00", "yyyy-MM-dd'T'HH:mm:ssZZZZZ", kT},
      {"2023-11-14 17:13:20 -0500", "yyyy-MM-dd HH:mm:ss Z", kT},
      {"Wed 2023-11-15 06:13:20", "EEE yyyy-MM-dd HH:mm:ss", kT},
      {"23-11-15 06:13:20", "yy-MM-dd HH:mm:ss", kT},
      {"2024-02-29 12:00", "yyyy-MM-dd HH:mm", kLeapDay},
      {"2023 2023", "yyyy yyyy", 1672531200 - 8 * 3600},  // repeated field, same value
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::parse(c.text, c.pattern, Zone::china()), c.expected)
        << c.pattern << " " << c.text;
  }
}

TEST(DateFormatTest, RefusesTextThatDoesNotMatchExactly) {
  struct Case {
    const char* text;
    const char* pattern;
  };
  const Case cases[] = {
      {"2023-13-01 00:00:00", "yyyy-MM-dd HH:mm:ss"},  // month 13
      {"2023-00-10 00:00:00", "yyyy-MM-dd HH:mm:ss"},  // month 0
      {"2023-11-00 00:00:00", "yyyy-MM-dd HH:mm:ss"},  // day 0
      {"2023-02-29 00:00:00", "yyyy-MM-dd HH:mm:ss"},  // not a leap year
      {"2024-02-30 00:00:00", "yyyy-MM-dd HH:mm:ss"},
      {"2023-04-31 00:00:00", "yyyy-MM-dd HH:mm:ss"},
      {"2023-11-15 24:00:00", "yyyy-MM-dd HH:mm:ss"},
      {"2023-11-15 23:60:00", "yyyy-MM-dd HH:mm:ss"},
      {"2023-11-15 23:59:60", "yyyy-MM-dd HH:mm:ss"},
      {"2023-11-15 6:13:20", "yyyy-MM-dd HH:mm:ss"},    // HH needs two digits
      {"2023-11-15 06:13:20 ", "yyyy-MM-dd HH:mm:ss"},  // trailing text
      {" 2023-11-15 06:13:20", "yyyy-MM-dd HH:mm:ss"},
      {"2023/11/15 06:13:20", "yyyy-MM-dd HH:mm:ss"},
      {"2023-11-15", "yyyy-MM-dd HH:mm:ss"},
      {"", "yyyy-MM-dd HH:mm:ss"},
      {"+023-11-15 06:13:20", "yyyy-MM-dd HH:mm:ss"},
      {"２０２３-11-15 06:13:20", "yyyy-MM-dd HH:mm:ss"},  // full-width digits
      {"2023111506132", "yyyyMMddHHmmss"},
      {"202311150613201", "yyyyMMddHHmmss"},
      {"2023-111-5", "yyyy-M-d"},
      {"02-29", "MM-dd"},                    // 1970 has no 29 February
      {"Tue 2023-11-15", "EEE yyyy-MM-dd"},  // wrong weekday
      {"Wednesday 2023-11-15", "EEE yyyy-MM-dd"},
      {"13:00 PM", "hh:mm a"},
      {"00:10 AM", "hh:mm a"},
      {"01:00 pm", "hh:mm a"},
      {"2023 2024", "yyyy yyyy"},  // one field, two values
      {"Foo 15", "MMM dd"},
      {"2023-11-15T06:13:20+0800", "yyyy-MM-dd'T'HH:mm:ssZZZZZ"},
      {"06:13:20.12", "HH:mm:ss.SSS"},
      {"2023年11月15", "yyyy年MM月dd日"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::parse(c.text, c.pattern, Zone::china()), std::nullopt)
        << c.pattern << " " << c.text;
  }
}

TEST(DateFormatTest, CalendarHelpers) {
  for (const auto& [year, leap] : {std::pair{1900, false}, std::pair{2000, true},
                                   std::pair{2023, false}, std::pair{2024, true}}) {
    EXPECT_EQ(DateFormat::isLeapYear(year), leap) << year;
    EXPECT_EQ(DateFormat::daysInMonth(year, 2), leap ? 29 : 28) << year;
  }
  EXPECT_EQ(DateFormat::daysInMonth(2023, 4), 30);
  EXPECT_EQ(DateFormat::daysInMonth(2023, 13), 0);

  const auto epoch = DateFormat::fieldsOf(0, Zone::utc());
  EXPECT_EQ(epoch.weekday, 4);  // Thursday
  EXPECT_EQ(DateFormat::fieldsOf(kJan5, Zone::china()).weekday, 5);
  const auto lastDay = DateFormat::fieldsOf(1735660800, Zone::utc());  // 2024-12-31 16:00 UTC
  EXPECT_EQ(lastDay.dayOfYear, 366);
  EXPECT_EQ(DateFormat::fieldsOf(1735660800, Zone::china()).dayOfYear, 1);  // 2025-01-01

  // Day numbers change at local midnight, not at UTC midnight.
  const double midnight = *DateFormat::timeOf(2023, 11, 15, 0, 0, 0, 0, Zone::china());
  EXPECT_EQ(DateFormat::dayNumber(midnight, Zone::china()),
            DateFormat::dayNumber(midnight - 1, Zone::china()) + 1);
  EXPECT_EQ(DateFormat::dayNumber(midnight, Zone::china()),
            DateFormat::dayNumber(midnight + 86399, Zone::china()));
  EXPECT_FALSE(DateFormat::timeOf(2023, 2, 29, 0, 0, 0, 0, Zone::china()));
  EXPECT_FALSE(DateFormat::timeOf(2023, 1, 1, 0, 0, 0, 1000, Zone::china()));
}

TEST(DateFormatTest, DayNumbersOfCivilDatesRoundTrip) {
  struct Case {
    int64_t year;
    int month;
    int day;
    int64_t days;
  };
  const Case cases[] = {
      {1970, 1, 1, 0},        {1969, 12, 31, -1},   {2000, 2, 29, 11016}, {2000, 3, 1, 11017},
      {2024, 12, 31, 20088},  {1, 1, 1, -719162},   {0, 3, 1, -719468},   {-1, 12, 31, -719529},
      {10000, 1, 1, 2932897}, {1900, 3, 1, -25508},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat::daysFromCivil(c.year, c.month, c.day), c.days) << c.year;
    const DateFormat::CivilDate back = DateFormat::civilFromDays(c.days);
    EXPECT_EQ(back.year, c.year) << c.days;
    EXPECT_EQ(back.month, c.month) << c.days;
    EXPECT_EQ(back.day, c.day) << c.days;
  }
  // Every day of a 400-year cycle maps back to itself.
  for (int64_t day = -146097; day < 146097; day += 7) {
    const DateFormat::CivilDate c = DateFormat::civilFromDays(day);
    ASSERT_EQ(DateFormat::daysFromCivil(c.year, c.month, c.day), day);
  }
}

// The local zone follows TZ; a POSIX rule needs no zone database on the machine.
class LocalZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) {
      saved_ = tz;
    }
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(LocalZoneTest, FollowsDaylightSavingRules) {
  const Zone local = Zone::local();
  EXPECT_EQ(DateFormat::format(kT, "yyyy-MM-dd HH:mm Z", local), "2023-11-14 17:13 -0500");
  const auto summer = DateFormat::parse("2024-07-01 12:00", "yyyy-MM-dd HH:mm", local);
  ASSERT_TRUE(summer);
  EXPECT_EQ(*summer, 1719849600);  // 16:00 UTC
  EXPECT_EQ(DateFormat::format(*summer, "HH:mm ZZZZZ", local), "12:00 -04:00");
  // 02:30 on the day clocks jump from 02:00 to 03:00 never happens.
  EXPECT_EQ(DateFormat::parse("2024-03-10 02:30", "yyyy-MM-dd HH:mm", local), std::nullopt);
  EXPECT_TRUE(DateFormat::parse("2024-03-10 03:30", "yyyy-MM-dd HH:mm", local));
  // 01:30 on the day clocks go back happens twice; either moment formats back the same.
  const auto twice = DateFormat::parse("2024-11-03 01:30", "yyyy-MM-dd HH:mm", local);
  ASSERT_TRUE(twice);
  EXPECT_EQ(DateFormat::format(*twice, "yyyy-MM-dd HH:mm", local), "2024-11-03 01:30");
}

}  // namespace
