#include "platform/base/DateFormat.h"

#include <array>
#include <cmath>
#include <ctime>
#include <utility>

namespace base {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Beyond about ±3 million years the millisecond count would overflow; such times are clamped.
constexpr double kLimitSeconds = 1e14;
constexpr int64_t kMinYear = -99999;
constexpr int64_t kMaxYear = 99999;

constexpr std::array<const char*, 12> kMonthShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 12> kMonthLong = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdayShort = {"Sun", "Mon", "Tue", "Wed",
                                                      "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 7> kWeekdayLong = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    --q;
  }
  return q;
}

int64_t floorMod(int64_t a, int64_t b) {
  return a - floorDiv(a, b) * b;
}

int64_t millisecondsOf(double seconds) {
  if (!std::isfinite(seconds)) {
    return 0;
  }
  if (seconds > kLimitSeconds) {
    seconds = kLimitSeconds;
  } else if (seconds < -kLimitSeconds) {
    seconds = -kLimitSeconds;
  }
  return std::llround(seconds * 1000.0);
}

bool isFieldLetter(char c) {
  switch (c) {
    case 'y':
    case 'M':
    case 'd':
    case 'H':
    case 'h':
    case 'm':
    case 's':
    case 'S':
    case 'a':
    case 'E':
    case 'Z':
      return true;
    default:
      return false;
  }
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void appendNumber(std::string& out, int64_t value, int minDigits) {
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < minDigits) {
    out.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
  }
  out += digits;
}

void appendOffset(std::string& out, int offset, bool extended) {
  if (extended && offset == 0) {
    out.push_back('Z');
    return;
  }
  out.push_back(offset < 0 ? '-' : '+');
  const int magnitude = offset < 0 ? -offset : offset;
  appendNumber(out, magnitude / 3600, 2);
  if (extended) {
    out.push_back(':');
  }
  appendNumber(out, (magnitude / 60) % 60, 2);
}

// Reads minDigits to maxDigits ASCII digits (as many as there are, up to the maximum).
std::optional<int64_t> readNumber(std::string_view text,
                                  std::size_t& pos,
                                  int minDigits,
                                  int maxDigits) {
  int64_t value = 0;
  int n = 0;
  while (n < maxDigits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  if (n < minDigits) {
    return std::nullopt;
  }
  return value;
}

// Matches one of `names` at pos; answers its index.
template <std::size_t N>
std::optional<int> readName(std::string_view text,
                            std::size_t& pos,
                            const std::array<const char*, N>& names) {
  for (std::size_t i = 0; i < N; ++i) {
    const std::string_view name(names[i]);
    if (text.substr(pos, name.size()) == name) {
      pos += name.size();
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

std::optional<int> readOffset(std::string_view text, std::size_t& pos, bool extended) {
  if (extended && pos < text.size() && text[pos] == 'Z') {
    ++pos;
    return 0;
  }
  if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) {
    return std::nullopt;
  }
  const bool negative = text[pos] == '-';
  ++pos;
  const auto hours = readNumber(text, pos, 2, 2);
  if (!hours) {
    return std::nullopt;
  }
  if (extended) {
    if (pos >= text.size() || text[pos] != ':') {
      return std::nullopt;
    }
    ++pos;
  }
  const auto minutes = readNumber(text, pos, 2, 2);
  if (!minutes || *hours > 18 || *minutes > 59) {
    return std::nullopt;
  }
  const int offset = static_cast<int>(*hours * 3600 + *minutes * 60);
  return negative ? -offset : offset;
}

// One value that the pattern may give more than once; differing values make the text invalid.
class Slot {
 public:
  bool set(int64_t v) {
    if (value_ && *value_ != v) {
      return false;
    }
    value_ = v;
    return true;
  }
  bool has() const { return value_.has_value(); }
  int64_t get(int64_t fallback) const { return value_.value_or(fallback); }

 private:
  std::optional<int64_t> value_;
};

}  // namespace

DateFormat::Zone DateFormat::Zone::fixed(int secondsEastOfUtc) {
  return Zone(false, secondsEastOfUtc);
}

DateFormat::Zone DateFormat::Zone::local() {
  return Zone(true, 0);
}

int DateFormat::Zone::offsetAt(int64_t secondsSince1970) const {
  if (!local_) {
    return offset_;
  }
  const auto t = static_cast<std::time_t>(secondsSince1970);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) {
    return 0;
  }
  return static_cast<int>(tm.tm_gmtoff);
}

DateFormat::DateFormat(std::string pattern, Zone zone)
    : pattern_(std::move(pattern)), zone_(zone), tokens_(compile(pattern_)) {}

std::string DateFormat::format(double secondsSince1970) const {
  return formatTokens(tokens_, secondsSince1970, zone_);
}

std::optional<double> DateFormat::parse(std::string_view text) const {
  return parseTokens(tokens_, text, zone_);
}

std::string DateFormat::format(double secondsSince1970, std::string_view pattern, Zone zone) {
  return formatTokens(compile(pattern), secondsSince1970, zone);
}

std::optional<double> DateFormat::parse(std::string_view text,
                                        std::string_view pattern,
                                        Zone zone) {
  return parseTokens(compile(pattern), text, zone);
}

bool DateFormat::isLeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateFormat::daysInMonth(int64_t year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) {
    return 0;
  }
  return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

DateFormat::Fields DateFormat::fieldsOf(double secondsSince1970, Zone zone) {
  const int64_t ms = millisecondsOf(secondsSince1970);
  const int64_t utc = floorDiv(ms, 1000);
  Fields f;
  f.millisecond = static_cast<int>(floorMod(ms, 1000));
  f.utcOffset = zone.offsetAt(utc);
  const int64_t local = utc + f.utcOffset;
  const int64_t days = floorDiv(local, kSecondsPerDay);
  const int64_t secondOfDay = local - days * kSecondsPerDay;
  const CivilDate c = civilFromDays(days);
  f.year = c.year;
  f.month = c.month;
  f.day = c.day;
  f.hour = static_cast<int>(secondOfDay / 3600);
  f.minute = static_cast<int>(secondOfDay / 60 % 60);
  f.second = static_cast<int>(secondOfDay % 60);
  f.weekday = static_cast<int>(floorMod(days + 4, 7));  // 1970-01-01 was a Thursday
  f.dayOfYear = static_cast<int>(days - daysFromCivil(c.year, 1, 1) + 1);
  return f;
}

std::optional<double> DateFormat::timeOf(int64_t year,
                                         int month,
                                         int day,
                                         int hour,
                                         int minute,
                                         int second,
                                         int millisecond,
                                         Zone zone) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
    return std::nullopt;
  }
  const int64_t local =
      daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  int64_t utc = local - zone.offsetAt(local);
  if (zone.isLocal()) {
    // The offset depends on the moment being sought: try the offsets in force on either side.
    // A local time that no offset reproduces was skipped by a daylight-saving change.
    const int64_t otherTry = local - zone.offsetAt(utc);
    if (utc + zone.offsetAt(utc) != local) {
      utc = otherTry;
      if (utc + zone.offsetAt(utc) != local) {
        return std::nullopt;
      }
    }
  }
  return static_cast<double>(utc) + millisecond / 1000.0;
}

int64_t DateFormat::dayNumber(double secondsSince1970, Zone zone) {
  const int64_t utc = floorDiv(millisecondsOf(secondsSince1970), 1000);
  return floorDiv(utc + zone.offsetAt(utc), kSecondsPerDay);
}

std::vector<DateFormat::Token> DateFormat::compile(std::string_view pattern) {
  std::vector<Token> tokens;
  const auto literal = [&tokens](std::string_view text) {
    if (tokens.empty() || tokens.back().letter != 0) {
      tokens.push_back(Token{});
    }
    tokens.back().literal.append(text);
  };
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        literal("'");
        i += 2;
        continue;
      }
      ++i;
      while (i < pattern.size()) {
        if (pattern[i] == '\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
            literal("'");
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal(pattern.substr(i, 1));
        ++i;
      }
      continue;
    }
    if (isAsciiLetter(c)) {
      std::size_t j = i;
      while (j < pattern.size() && pattern[j] == c) {
        ++j;
      }
      if (isFieldLetter(c)) {
        tokens.push_back(Token{c, static_cast<int>(j - i), {}});
      } else {
        literal(pattern.substr(i, j - i));
      }
      i = j;
      continue;
    }
    literal(pattern.substr(i, 1));
    ++i;
  }
  return tokens;
}

std::string DateFormat::formatTokens(const std::vector<Token>& tokens, double seconds, Zone zone) {
  const Fields f = fieldsOf(seconds, zone);
  std::string out;
  for (const Token& t : tokens) {
    switch (t.letter) {
      case 0:
        out += t.literal;
        break;
      case 'y':
        if (t.count == 2) {
          appendNumber(out, floorMod(f.year, 100), 2);
        } else {
          appendNumber(out, f.year, t.count);
        }
        break;
      case 'M':
        if (t.count >= 4) {
          out += kMonthLong[static_cast<std::size_t>(f.month - 1)];
        } else if (t.count == 3) {
          out += kMonthShort[static_cast<std::size_t>(f.month - 1)];
        } else {
          appendNumber(out, f.month, t.count);
        }
        break;
      case 'd':
        appendNumber(out, f.day, t.count);
        break;
      case 'H':
        appendNumber(out, f.hour, t.count);
        break;
      case 'h':
        appendNumber(out, f.hour % 12 == 0 ? 12 : f.hour % 12, t.count);
        break;
      case 'm':
        appendNumber(out, f.minute, t.count);
        break;
      case 's':
        appendNumber(out, f.second, t.count);
        break;
      case 'S': {
        std::string digits;
        appendNumber(digits, f.millisecond, 3);
        if (t.count <= 3) {
          out += digits.substr(0, static_cast<std::size_t>(t.count));
        } else {
          out += digits;
          out.append(static_cast<std::size_t>(t.count - 3), '0');
        }
        break;
      }
      case 'a':
        out += f.hour < 12 ? "AM" : "PM";
        break;
      case 'E':
        out += t.count >= 4 ? kWeekdayLong[static_cast<std::size_t>(f.weekday)]
                            : kWeekdayShort[static_cast<std::size_t>(f.weekday)];
        break;
      case 'Z':
        appendOffset(out, f.utcOffset, t.count >= 5);
        break;
      default:
        break;
    }
  }
  return out;
}

std::optional<double> DateFormat::parseTokens(const std::vector<Token>& tokens,
                                              std::string_view text,
                                              Zone zone) {
  Slot year, month, day, hour24, hour12, pm, minute, second, millisecond, weekday, offset;
  std::size_t pos = 0;
  const auto numeric = [&](const Token& t, int singleMax) {
    // One letter: 1 to `singleMax` digits; more: exactly as many digits as letters.
    return t.count == 1 ? readNumber(text, pos, 1, singleMax)
                        : readNumber(text, pos, t.count, t.count);
  };
  for (const Token& t : tokens) {
    std::optional<int64_t> v;
    bool ok = false;
    switch (t.letter) {
      case 0:
        ok = text.substr(pos, t.literal.size()) == t.literal;
        pos += ok ? t.literal.size() : 0;
        break;
      case 'y':
        v = numeric(t, 4);
        ok = v && year.set(t.count == 2 ? 2000 + *v : *v);
        break;
      case 'M':
        if (t.count >= 3) {
          const auto index =
              t.count >= 4 ? readName(text, pos, kMonthLong) : readName(text, pos, kMonthShort);
          ok = index && month.set(*index + 1);
        } else {
          v = numeric(t, 2);
          ok = v && month.set(*v);
        }
        break;
      case 'd':
        v = numeric(t, 2);
        ok = v && day.set(*v);
        break;
      case 'H':
        v = numeric(t, 2);
        ok = v && hour24.set(*v);
        break;
      case 'h':
        v = numeric(t, 2);
        ok = v && *v >= 1 && *v <= 12 && hour12.set(*v % 12);
        break;
      case 'm':
        v = numeric(t, 2);
        ok = v && minute.set(*v);
        break;
      case 's':
        v = numeric(t, 2);
        ok = v && second.set(*v);
        break;
      case 'S': {
        v = readNumber(text, pos, t.count, t.count);
        if (v) {
          int64_t ms = *v;
          for (int i = t.count; i < 3; ++i) {
            ms *= 10;
          }
          for (int i = 3; i < t.count; ++i) {
            ms /= 10;
          }
          ok = millisecond.set(ms);
        }
        break;
      }
      case 'a':
        if (text.substr(pos, 2) == "AM" || text.substr(pos, 2) == "PM") {
          ok = pm.set(text[pos] == 'P' ? 1 : 0);
          pos += 2;
        }
        break;
      case 'E': {
        const auto index =
            t.count >= 4 ? readName(text, pos, kWeekdayLong) : readName(text, pos, kWeekdayShort);
        ok = index && weekday.set(*index);
        break;
      }
      case 'Z': {
        const auto o = readOffset(text, pos, t.count >= 5);
        ok = o && offset.set(*o);
        break;
      }
      default:
        break;
    }
    if (!ok) {
      return std::nullopt;
    }
  }
  if (pos != text.size()) {
    return std::nullopt;
  }
  int hour = 0;
  if (hour24.has()) {
    hour = static_cast<int>(hour24.get(0));
  } else {
    hour = static_cast<int>(hour12.get(0) + (pm.get(0) != 0 ? 12 : 0));
  }
  const Zone effectiveZone = offset.has() ? Zone::fixed(static_cast<int>(offset.get(0))) : zone;
  const int64_t y = year.get(1970);
  const int64_t mo = month.get(1);
  const int64_t d = day.get(1);
  const int64_t mi = minute.get(0);
  const int64_t s = second.get(0);
  if (mo > 12 || d > 31 || mi > 59 || s > 59) {
    return std::nullopt;  // also keeps the narrowing below exact
  }
  const auto result =
      timeOf(y, static_cast<int>(mo), static_cast<int>(d), hour, static_cast<int>(mi),
             static_cast<int>(s), static_cast<int>(millisecond.get(0)), effectiveZone);
  if (!result) {
    return std::nullopt;
  }
  if (weekday.has() && fieldsOf(*result, effectiveZone).weekday != weekday.get(0)) {
    return std::nullopt;
  }
  return result;
}

// Howard Hinnant's algorithms, on 400-year eras so that negative years divide the right way.
int64_t DateFormat::daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = floorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

DateFormat::CivilDate DateFormat::civilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

}  // namespace base
