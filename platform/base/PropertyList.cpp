/*
 * Turns Value trees into XML property-list text and converts dates between seconds since 1970 and
 * the format's ISO text; parsing is passed on to PropertyListReader. writeXml builds the document
 * through recursive writeValue calls, which escape text with appendEscaped and format reals and
 * dates with textOfReal and formatDate. readFile and writeFile link these to FileUtil, and a parse
 * error from readFile is prefixed with the path.
 */
#include "platform/base/PropertyList.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/base/Crypto.h"
#include "platform/base/DateFormat.h"
#include "platform/base/FileUtil.h"
#include "platform/base/PropertyListReader.h"

namespace base {

namespace {

// Seconds of 0001-01-01T00:00:00Z and of the first second after 9999-12-31T23:59:59.999Z.
const double kFirstDate = static_cast<double>(DateFormat::daysFromCivil(1, 1, 1)) * 86400.0;
// formatDate clamps into [kFirstDate, kEndDate), so the year it prints always has four digits.
const double kEndDate = static_cast<double>(DateFormat::daysFromCivil(10000, 1, 1)) * 86400.0;

std::string textOfReal(double d) {
  if (std::isnan(d))
    return "nan";
  if (std::isinf(d))
    return d > 0 ? "+infinity" : "-infinity";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, result.ptr);
}

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default: {
        const auto u = static_cast<unsigned char>(c);
        // Carriage returns and control characters would be lost to XML's line-end and
        // character rules; numeric references keep them.
        if (u < 0x20 && c != '\n' && c != '\t') {
          // For example, a carriage return (13) is written as "&#13;", which the reader turns back
          // into the character.
          out += "&#" + std::to_string(u) + ";";
        } else {
          out.push_back(c);
        }
      }
    }
  }
}

void writeValue(std::string& out, const Value& value, int indent) {
  const std::string pad(static_cast<size_t>(indent), '\t');
  switch (value.type()) {
    case Value::Type::Null:
      // Null writes nothing at all. A dictionary skips null entries before writing their key, and
      // a null array item is simply left out.
      return;
    case Value::Type::Bool:
      out += pad + (value.boolValue() ? "<true/>\n" : "<false/>\n");
      return;
    case Value::Type::Integer:
    case Value::Type::Unsigned:
      out += pad + "<integer>" + value.stringValue() + "</integer>\n";
      return;
    case Value::Type::Double:
      out += pad + "<real>" + textOfReal(value.doubleValue()) + "</real>\n";
      return;
    case Value::Type::String:
      out += pad + "<string>";
      appendEscaped(out, value.string());
      out += "</string>\n";
      return;
    case Value::Type::Bytes:
      out += pad + "<data>" + Crypto::base64Encode(Crypto::ByteView(value.bytes())) + "</data>\n";
      return;
    case Value::Type::Date:
      out += pad + "<date>" + PropertyList::formatDate(value.date().secondsSince1970) + "</date>\n";
      return;
    case Value::Type::Array:
      if (value.empty()) {
        out += pad + "<array/>\n";
        return;
      }
      out += pad + "<array>\n";
      for (const Value& item : value.arrayItems())
        writeValue(out, item, indent + 1);
      out += pad + "</array>\n";
      return;
    case Value::Type::Dictionary:
      if (value.empty()) {
        out += pad + "<dict/>\n";
        return;
      }
      out += pad + "<dict>\n";
      for (const auto& [key, item] : value.dictionaryItems()) {
        // The entry is skipped before its key is written, so no <key> is left without a value; the
        // reader would refuse that.
        if (item.isNull())
          continue;
        out += pad + "\t<key>";
        appendEscaped(out, key);
        out += "</key>\n";
        writeValue(out, item, indent + 1);
      }
      out += pad + "</dict>\n";
      return;
  }
}

}  // namespace

std::string PropertyList::writeXml(const Value& root) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n";
  // The document needs a root element, so a null root becomes an empty dictionary.
  if (root.isNull()) {
    out += "<dict/>\n";
  } else {
    writeValue(out, root, 0);
  }
  out += "</plist>\n";
  return out;
}

std::optional<Value> PropertyList::readXml(std::string_view text, std::string* error) {
  return PropertyListReader::read(text, error);
}

std::optional<Value> PropertyList::readFile(const std::filesystem::path& path,
                                            std::string* error,
                                            uint64_t limit) {
  auto text = FileUtil::readFile(path, error, limit);
  if (!text)
    return std::nullopt;
  std::string parseError;
  auto value = readXml(*text, &parseError);
  // Only a parse failure gets the path prefix here. A read failure returns with whatever
  // FileUtil::readFile left in error.
  if (!value && error)
    *error = path.string() + ": " + parseError;
  return value;
}

bool PropertyList::writeFile(const std::filesystem::path& path,
                             const Value& root,
                             mode_t mode,
                             std::string* error) {
  return FileUtil::writeFileAtomically(path, writeXml(root), mode, error);
}

std::string PropertyList::formatDate(double secondsSince1970) {
  // NaN becomes the 1970 epoch, and values outside the years 1 to 9999 are clamped to the first or
  // last representable second.
  double seconds = secondsSince1970;
  if (std::isnan(seconds))
    seconds = 0;
  if (seconds < kFirstDate)
    seconds = kFirstDate;
  if (seconds >= kEndDate)
    seconds = kEndDate - 1;
  double whole = std::floor(seconds);
  // The fraction is rounded to milliseconds. A fraction of .9996 rounds to 1000, which carries
  // into the next second. If that carry passes the end of 9999, the last millisecond of the range
  // is used instead.
  int64_t millis = std::llround((seconds - whole) * 1000.0);
  if (millis >= 1000) {
    whole += 1;
    millis = 0;
  }
  if (whole >= kEndDate) {
    whole = kEndDate - 1;
    millis = 999;
  }
  const auto total = static_cast<int64_t>(whole);
  int64_t days = total / 86400;
  int64_t rest = total % 86400;
  // Integer division truncates toward zero, so before 1970 the remainder is negative. Take -1
  // second: it gives days 0 and rest -1, which is corrected to day -1 and rest 86399, that is
  // 1969-12-31T23:59:59.
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  const DateFormat::CivilDate date = DateFormat::civilFromDays(days);
  char buffer[48];
  int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02lld:%02lld:%02lld",
                        static_cast<long long>(date.year), date.month, date.day,
                        static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                        static_cast<long long>(rest % 60));
  std::string out(buffer, static_cast<size_t>(n));
  if (millis > 0) {
    std::snprintf(buffer, sizeof buffer, ".%03lld", static_cast<long long>(millis));
    out += buffer;
    // Trailing zeros are dropped, so 250 ms prints ".250" and then becomes ".25". A positive
    // millis always leaves at least one nonzero digit.
    while (out.back() == '0')
      out.pop_back();
  }
  out.push_back('Z');
  return out;
}

std::optional<double> PropertyList::parseDate(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS[.f+]Z
  auto number = [&](size_t at, size_t count, int& out) {
    if (at + count > text.size())
      return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9')
        return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int year, month, day, hour, minute, second;
  // At least 20 characters are needed: 19 for the date and time plus the Z. This also keeps
  // text[19] below in range.
  if (text.size() < 20 || !number(0, 4, year) || text[4] != '-' || !number(5, 2, month) ||
      text[7] != '-' || !number(8, 2, day) || text[10] != 'T' || !number(11, 2, hour) ||
      text[13] != ':' || !number(14, 2, minute) || text[16] != ':' || !number(17, 2, second)) {
    return std::nullopt;
  }
  if (year < 1 || month < 1 || month > 12 || day < 1 ||
      day > DateFormat::daysInMonth(year, month) || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  size_t i = 19;
  double fraction = 0;
  if (text[i] == '.') {
    const size_t start = i;
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i;
    if (i == start + 1)
      return std::nullopt;
    // Prefixing "0" to ".ddd" lets from_chars read a value below one, so ".25" gives 0.25.
    const std::string digits = "0" + std::string(text.substr(start, i - start));
    std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
  }
  // The text must end with exactly one Z; no numeric offset is accepted.
  if (i + 1 != text.size() || text[i] != 'Z')
    return std::nullopt;
  const int64_t days = DateFormat::daysFromCivil(year, month, day);
  return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second) + fraction;
}

}  // namespace base
