#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Formats and strictly parses times (seconds since 1970, UTC) by date patterns of the kind the
// phone platform uses ("yyyyMMddHHmmss", "yyyy-MM-dd HH:mm:ss", "M-d HH:mm", "yyyy年MM月dd日").
//
// Pattern letters (repeat counts as shown; any other run of a letter is taken literally):
//   y     year, as many digits as it has      yy  two-digit year (parsed as 2000 to 2099)
//   yyyy  year, four digits (yyy, yyyyy...: padded to the count)
//   M     month 1-12    MM  01-12    MMM  "Jan"    MMMM  "January"
//   d     day 1-31      dd  01-31
//   H     hour 0-23     HH  00-23
//   h     hour 1-12     hh  01-12   (with "a"; without it a parsed hour is taken as AM)
//   m, mm minute        s, ss second
//   S...  fraction of the second, one digit per letter (SSS milliseconds)
//   a     "AM" / "PM"
//   E, EE, EEE  "Sun" ... "Sat"     EEEE  "Sunday" ...
//   Z, ZZ, ZZZ  "+0800"             ZZZZZ "+08:00" (and "Z" for UTC)
// Text between single quotes is literal ('' is a quote mark); every character that is not an
// ASCII letter, UTF-8 text included, is literal as it stands. Names are the English ones of the
// POSIX locale, so output never depends on the machine's locale.
//
// Parsing is strict: the whole text must match the pattern, a single-letter numeric field takes
// 1 or 2 digits (y: 1 to 4), a doubled one exactly its count, and every value must exist (month
// 13, 30 February, 24:00 and 60 seconds are refused, as is a weekday that does not fit the
// date, or a local time skipped by a daylight-saving change). Fields the pattern lacks take the
// values of 1970-01-01 00:00:00.000 (so "MM-dd" cannot parse "02-29"). A parsed Z offset
// replaces the format's zone.
class DateFormat {
 public:
  // A time zone: a fixed offset from UTC, or the machine's local zone with its daylight-saving
  // rules (read from TZ / the system's zone settings).
  class Zone {
   public:
    static Zone fixed(int secondsEastOfUtc);
    static Zone utc() { return fixed(0); }
    // UTC+08:00 with no daylight saving: the service's own time zone.
    static Zone china() { return fixed(8 * 3600); }
    static Zone local();

    bool isLocal() const { return local_; }
    // Offset from UTC, in seconds east, in force at the given time.
    int offsetAt(int64_t secondsSince1970) const;

    bool operator==(const Zone&) const = default;

   private:
    Zone(bool isLocalZone, int offset) : local_(isLocalZone), offset_(offset) {}
    bool local_ = false;
    int offset_ = 0;
  };

  // A moment broken down in a zone.
  struct Fields {
    int64_t year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;   // 0-23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 4;    // 0 Sunday ... 6 Saturday
    int dayOfYear = 1;  // 1-366
    int utcOffset = 0;  // seconds east of UTC in force at that moment
  };

  DateFormat(std::string pattern, Zone zone);

  const std::string& pattern() const { return pattern_; }
  const Zone& zone() const { return zone_; }

  // Times are rounded to whole milliseconds. A time that is not finite formats as 1970-01-01.
  std::string format(double secondsSince1970) const;
  std::optional<double> parse(std::string_view text) const;

  static std::string format(double secondsSince1970, std::string_view pattern, Zone zone);
  static std::optional<double> parse(std::string_view text, std::string_view pattern, Zone zone);

  static Fields fieldsOf(double secondsSince1970, Zone zone);
  // The moment of a local date and time in the zone; nullopt when some value is out of range
  // or the local time does not exist there.
  static std::optional<double> timeOf(int64_t year,
                                      int month,
                                      int day,
                                      int hour,
                                      int minute,
                                      int second,
                                      int millisecond,
                                      Zone zone);
  // Days since 1970-01-01 of the calendar day on which the moment falls in the zone; two
  // moments are on the same day when their numbers are equal, on consecutive days when they
  // differ by one.
  static int64_t dayNumber(double secondsSince1970, Zone zone);
  static bool isLeapYear(int64_t year);
  static int daysInMonth(int64_t year, int month);

  // The one calendar routine every date reader and writer here uses: days since 1970-01-01 of
  // a proleptic Gregorian date (month 1-12, day 1-31; not checked), and the date of such a day
  // number. Exact for every year an int64_t day count can hold.
  struct CivilDate {
    int64_t year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
  };
  static int64_t daysFromCivil(int64_t year, int month, int day);
  static CivilDate civilFromDays(int64_t days);

 private:
  struct Token {
    char letter = 0;  // 0 for literal text
    int count = 0;
    std::string literal;
  };
  static std::vector<Token> compile(std::string_view pattern);
  static std::string formatTokens(const std::vector<Token>& tokens, double seconds, Zone zone);
  static std::optional<double> parseTokens(const std::vector<Token>& tokens,
                                           std::string_view text,
                                           Zone zone);

  std::string pattern_;
  Zone zone_;
  std::vector<Token> tokens_;
};

}  // namespace base
