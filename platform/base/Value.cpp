/*
 * Implements the conversions, accessors and equality of Value, a variant of null, bool, signed and
 * unsigned 64-bit integers, double, text, bytes, date, array and dictionary. The scalar getters
 * switch on the variant's index. A text is handed to the parsers in the anonymous namespace, and
 * stringValue formats doubles and dates through textOfDouble and textOfDate. On a kind mismatch,
 * const accessors answer file-scope empty containers or the shared null(), while the non-const
 * arrayItems and dictionaryItems replace the held value, which set and push build on. Equality
 * compares numbers of different kinds by value and everything else through the variant.
 */
#include "platform/base/Value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace base {

namespace {

// Returned by reference from the const accessors on a kind mismatch, so callers get a reference
// that lives as long as the program.
const std::string kEmptyString;
const Value::Bytes kEmptyBytes;
const Value::Array kEmptyArray;
const Value::Dictionary kEmptyDictionary;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The platform's integer value of a text: leading white space, an optional sign, then digits
// up to the first other character; saturates instead of overflowing; no digits gives 0.
int64_t integerOfText(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i]))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  uint64_t magnitude = 0;
  // A negative result may reach 2^63, because INT64_MIN has one more unit of magnitude than
  // INT64_MAX.
  const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX};
  bool saturated = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Once saturated, the remaining digits are still consumed so the loop ends at the first
    // non-digit, but the magnitude stays at the limit.
    if (saturated)
      continue;
    const uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    // Overflow test that cannot itself overflow: magnitude*10+digit exceeds limit exactly when
    // magnitude exceeds (limit-digit)/10. For INT64_MAX, 922337203685477580 with digit 7 reaches
    // the limit exactly, while digit 8 gives (limit-8)/10 = 922337203685477579, which it exceeds,
    // so it saturates.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      saturated = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (negative) {
    // Negating 2^63 as int64_t would overflow, so that magnitude maps straight to INT64_MIN;
    // "-9223372036854775808" and anything more negative both answer INT64_MIN.
    return magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
  }
  return static_cast<int64_t>(magnitude);
}

// The platform's double value of a text: leading white space, then the longest prefix that
// reads as a decimal number (sign, digits, point, exponent); 0 when there is none. Words such
// as "inf" or "nan" and hexadecimal forms are not numbers here.
double doubleOfText(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i]))
    ++i;
  const size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      ++i, ++digits;
  }
  // A sign or point without digits, such as "-." or "+x", answers 0.
  if (digits == 0)
    return 0.0;
  // The exponent is taken only if at least one digit follows it, so "2e" and "2e+" read as 2 with
  // the 'e' left over.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-'))
      ++j;
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9')
        ++j;
      i = j;
    }
  }
  // from_chars takes no leading '+'.
  size_t from = start;
  bool negative = false;
  // At least one digit follows start, so s[from] is within the text; both signs are stripped and a
  // minus is reapplied at the end.
  if (s[from] == '+' || s[from] == '-') {
    negative = s[from] == '-';
    ++from;
  }
  double out = 0;
  // Converts exactly the span scanned above: "  -3.5e2px" converts "3.5e2" to 350 and answers
  // -350.
  auto result = std::from_chars(s.data() + from, s.data() + i, out, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves `out` untouched when out of range: overflow becomes infinity, underflow 0.
    const std::string text(s.substr(from, i - from));
    // strtod needs a NUL-terminated text, hence the copy of the span; it reads the same characters
    // because the span holds only the number.
    out = std::strtod(text.c_str(), nullptr);
  } else if (result.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -out : out;
}

// The platform's bool value of a text: after white space and an optional sign and zeros,
// "Y", "y", "T", "t" or a digit 1-9 mean true.
bool boolOfText(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i]))
    ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    ++i;
  // Leading zeros are skipped so the first significant character decides: "  -007" is true, "000"
  // and "" are false, and "no" is false because 'n' is not in the list.
  while (i < s.size() && s[i] == '0')
    ++i;
  if (i >= s.size())
    return false;
  const char c = s[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The "%@" text of a double: the shortest digits that read back as the same double, laid out
// as printf's %g lays them out at 16 digits of precision: plain notation for exponents -4 to
// 15 (so 2.0 prints "2" and 1e15 "1000000000000000"), else "1e+16" style with at least two
// exponent digits.
std::string textOfDouble(double d) {
  if (std::isnan(d))
    return "nan";
  if (std::isinf(d))
    return d > 0 ? "inf" : "-inf";
  char buffer[64];
  // Without a precision, to_chars gives the shortest digits that read back to d, in "d.ddde+XX"
  // form; 1234.5 gives "1.2345e+03".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
  std::string_view sci(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  // atoi accepts the exponent's sign, so "+03" reads 3 and "-05" reads -5.
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  std::string out;
  if (!mantissa.empty() && mantissa[0] == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  // The mantissa's digits without the point: "1.2345" becomes "12345", the first being the digit
  // before the point.
  std::string digits;
  for (char c : mantissa) {
    if (c != '.')
      digits.push_back(c);
  }
  // Exponent form: 1.5e-7 gives "1.5e-07" and 1e16 gives "1e+16".
  if (exponent < -4 || exponent > 15) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
      out.push_back('0');
    out += std::to_string(magnitude);
    return out;
  }
  // Small magnitudes get (-exponent - 1) zeros after "0.": 0.001 (digits "1", exponent -3) gives
  // "0." + "00" + "1".
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  // The first exponent+1 digits form the integer part: 1234.5 gives "1234" then ".5", 2.0 (digits
  // "2", exponent 0) gives "2", and 1e15 pads fifteen zeros after "1".
  const size_t integerDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= integerDigits) {
    out += digits;
    out.append(integerDigits - digits.size(), '0');
  } else {
    out.append(digits, 0, integerDigits);
    out.push_back('.');
    out.append(digits, integerDigits, std::string::npos);
  }
  return out;
}

// The "%@" text of a date: "2026-01-01 00:00:00 +0000" in UTC.
std::string textOfDate(double secondsSince1970) {
  // floor rather than truncation, so fractional seconds before 1970 land in the earlier second:
  // -0.5 becomes -1, printed as 1969-12-31 23:59:59.
  const std::time_t t = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm parts{};
  // A time the C library cannot split into calendar parts answers an empty text.
  if (!gmtime_r(&t, &parts))
    return std::string();
  char buffer[64];
  const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &parts);
  return std::string(buffer, n);
}

int64_t saturatingInt(double d) {
  if (std::isnan(d))
    return 0;
  // 9223372036854775807.0 rounds to 2^63 as a double, the first value int64_t cannot hold, so
  // these two tests clamp every out-of-range double; values in range truncate toward zero, so -2.7
  // gives -2.
  if (d >= 9223372036854775807.0)
    return INT64_MAX;
  if (d <= -9223372036854775808.0)
    return INT64_MIN;
  return static_cast<int64_t>(d);
}

}  // namespace

Value::Value(unsigned long i) {
  // Values up to INT64_MAX are stored as Integer, so the Unsigned kind from these constructors
  // only holds numbers above INT64_MAX; Value(5ul) is an Integer.
  if (i > static_cast<unsigned long>(INT64_MAX)) {
    data_ = static_cast<uint64_t>(i);
  } else {
    data_ = static_cast<int64_t>(i);
  }
}

Value::Value(unsigned long long i) {
  if (i > static_cast<unsigned long long>(INT64_MAX)) {
    data_ = static_cast<uint64_t>(i);
  } else {
    data_ = static_cast<int64_t>(i);
  }
}

const Value& Value::null() {
  // A function-local static, shared by every miss in operator[] and returned by reference, so a
  // miss allocates nothing.
  static const Value kNull;
  return kNull;
}

bool Value::isNumber() const {
  switch (type()) {
    case Type::Bool:
    case Type::Integer:
    case Type::Unsigned:
    case Type::Double:
      return true;
    default:
      return false;
  }
}

int64_t Value::intValue() const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(data_) ? 1 : 0;
    case Type::Integer:
      return std::get<int64_t>(data_);
    case Type::Unsigned: {
      const uint64_t u = std::get<uint64_t>(data_);
      // Only an Unsigned above INT64_MAX reaches here from the constructors, and it clamps: 2^64-1
      // answers INT64_MAX.
      return u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
    }
    case Type::Double:
      return saturatingInt(std::get<double>(data_));
    case Type::String:
      return integerOfText(std::get<std::string>(data_));
    default:
      // Null, bytes, dates and containers answer 0.
      return 0;
  }
}

uint64_t Value::unsignedValue() const {
  if (type() == Type::Unsigned)
    return std::get<uint64_t>(data_);
  // Every other kind goes through intValue and is reinterpreted, so a negative number wraps:
  // Integer -1, Double -1.5 and the text "-1" all answer 18446744073709551615.
  return static_cast<uint64_t>(intValue());
}

double Value::doubleValue() const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(data_) ? 1.0 : 0.0;
    case Type::Integer:
      return static_cast<double>(std::get<int64_t>(data_));
    case Type::Unsigned:
      // Large unsigned values round to the nearest double: 2^64-1 becomes 2^64.
      return static_cast<double>(std::get<uint64_t>(data_));
    case Type::Double:
      return std::get<double>(data_);
    case Type::String:
      return doubleOfText(std::get<std::string>(data_));
    default:
      return 0.0;
  }
}

bool Value::boolValue() const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(data_);
    case Type::Integer:
      return std::get<int64_t>(data_) != 0;
    case Type::Unsigned:
      return std::get<uint64_t>(data_) != 0;
    case Type::Double:
      return std::get<double>(data_) != 0.0;
    case Type::String:
      return boolOfText(std::get<std::string>(data_));
    default:
      return false;
  }
}

std::string Value::stringValue() const {
  switch (type()) {
    case Type::Bool:
      // Bools print as "1" or "0", not "true" or "false"; null, bytes and containers fall to the
      // empty text.
      return std::get<bool>(data_) ? "1" : "0";
    case Type::Integer:
      return std::to_string(std::get<int64_t>(data_));
    case Type::Unsigned:
      return std::to_string(std::get<uint64_t>(data_));
    case Type::Double:
      return textOfDouble(std::get<double>(data_));
    case Type::Date:
      return textOfDate(std::get<Date>(data_).secondsSince1970);
    case Type::String:
      return std::get<std::string>(data_);
    default:
      return std::string();
  }
}

const std::string& Value::string() const {
  // No conversion: a number answers the empty text here, unlike stringValue.
  if (auto* s = std::get_if<std::string>(&data_))
    return *s;
  return kEmptyString;
}

const Value::Bytes& Value::bytes() const {
  if (auto* b = std::get_if<Bytes>(&data_))
    return *b;
  return kEmptyBytes;
}

const Value::Array& Value::arrayItems() const {
  if (auto* a = std::get_if<Array>(&data_))
    return *a;
  return kEmptyArray;
}

const Value::Dictionary& Value::dictionaryItems() const {
  if (auto* d = std::get_if<Dictionary>(&data_))
    return *d;
  return kEmptyDictionary;
}

Value::Array& Value::arrayItems() {
  // Any other kind, a text or a dictionary included, is discarded and replaced by an empty array.
  if (!isArray())
    data_ = Array();
  return std::get<Array>(data_);
}

Value::Dictionary& Value::dictionaryItems() {
  if (!isDictionary())
    data_ = Dictionary();
  return std::get<Dictionary>(data_);
}

Value::Date Value::date() const {
  if (auto* d = std::get_if<Date>(&data_))
    return *d;
  // A non-date answers zero seconds, the 1970 epoch.
  return Date{};
}

const Value* Value::find(std::string_view key) const {
  auto* d = std::get_if<Dictionary>(&data_);
  if (!d)
    return nullptr;
  // The dictionary's transparent comparator lets a string_view key search without building a
  // std::string.
  auto it = d->find(key);
  return it == d->end() ? nullptr : &it->second;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : null();
}

const Value& Value::operator[](size_t index) const {
  auto* a = std::get_if<Array>(&data_);
  if (!a || index >= a->size())
    return null();
  return (*a)[index];
}

Value& Value::set(std::string key, Value value) {
  auto& d = dictionaryItems();
  // insert_or_assign overwrites an existing key's value; the returned reference points into the
  // map's node and stays valid until that key is removed or this value changes kind.
  auto [it, inserted] = d.insert_or_assign(std::move(key), std::move(value));
  return it->second;
}

bool Value::remove(std::string_view key) {
  auto* d = std::get_if<Dictionary>(&data_);
  if (!d)
    return false;
  auto it = d->find(key);
  if (it == d->end())
    return false;
  d->erase(it);
  return true;
}

Value& Value::push(Value value) {
  auto& a = arrayItems();
  a.push_back(std::move(value));
  // The reference points into the vector and is invalidated by a later push that makes it grow.
  return a.back();
}

size_t Value::size() const {
  switch (type()) {
    case Type::Array:
      return std::get<Array>(data_).size();
    case Type::Dictionary:
      return std::get<Dictionary>(data_).size();
    case Type::Bytes:
      return std::get<Bytes>(data_).size();
    default:
      return 0;
  }
}

bool Value::operator==(const Value& other) const {
  // Numbers compare by value across their kinds, as boxed numbers do.
  if (isNumber() && other.isNumber() && type() != other.type()) {
    // Any double involved compares as doubles: Value(1) == Value(1.0) and Value(true) ==
    // Value(1.0).
    if (isDouble() || other.isDouble())
      return doubleValue() == other.doubleValue();
    if (type() == Type::Unsigned || other.type() == Type::Unsigned) {
      // Both sides must be non-negative first, or a negative Integer would wrap in unsignedValue
      // and -1 would match Unsigned 2^64-1; an Unsigned's intValue is INT64_MAX, which passes.
      return intValue() >= 0 && other.intValue() >= 0 && unsignedValue() == other.unsignedValue();
    }
    // Bool against Integer: true equals 1 and false equals 0.
    return intValue() == other.intValue();
  }
  // Same kinds, or any non-number, compare through the variant: different kinds are unequal (a
  // date never equals a number), containers compare element by element, and a NaN double is not
  // equal to itself.
  return data_ == other.data_;
}

}  // namespace base
