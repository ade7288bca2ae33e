#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace base {

// A property-list/JSON-style value: what the phone platform passes around as untyped objects
// (dictionaries of user info, parsed JSON, defaults). Copying is cheap for scalars and deep for
// containers.
class Value {
 public:
  enum class Type { Null, Bool, Integer, Unsigned, Double, String, Bytes, Date, Array, Dictionary };
  using Bytes = std::vector<uint8_t>;
  using Array = std::vector<Value>;
  using Dictionary = std::map<std::string, Value, std::less<>>;
  // A point in time, seconds since 1970 (property-list dates).
  struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
  };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(int i) : data_(int64_t{i}) {}
  Value(long i) : data_(int64_t{i}) {}
  Value(long long i) : data_(int64_t{i}) {}
  Value(unsigned i) : data_(int64_t{i}) {}
  Value(unsigned long i);
  Value(unsigned long long i);
  Value(double d) : data_(d) {}
  Value(float f) : data_(double{f}) {}
  // A null pointer makes a null value rather than a crash.
  Value(const char* s) {
    if (s)
      data_ = std::string(s);
  }
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(Bytes b) : data_(std::move(b)) {}
  Value(Date d) : data_(d) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Dictionary d) : data_(std::move(d)) {}

  static Value array(std::initializer_list<Value> items = {}) { return Value(Array(items)); }
  static Value dictionary(std::initializer_list<std::pair<const std::string, Value>> items = {}) {
    return Value(Dictionary(items));
  }

  Type type() const { return static_cast<Type>(data_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  // Bool, integer, unsigned or double: what the platform boxes as a number.
  bool isNumber() const;
  bool isInteger() const { return type() == Type::Integer || type() == Type::Unsigned; }
  bool isDouble() const { return type() == Type::Double; }
  bool isString() const { return type() == Type::String; }
  bool isBytes() const { return type() == Type::Bytes; }
  bool isDate() const { return type() == Type::Date; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }

  // Conversions with the phone platform's rules, for a number or a text; anything else
  // answers 0, false or "" (see Value.cpp for the exact rules).
  int64_t intValue() const;
  uint64_t unsignedValue() const;
  double doubleValue() const;
  float floatValue() const { return static_cast<float>(doubleValue()); }
  bool boolValue() const;
  // The "%@" text: a text as itself, a number as the platform prints it (an integral double
  // without ".0", a bool as 1 or 0), a date as "2026-01-01 00:00:00 +0000", anything else "".
  std::string stringValue() const;

  // Direct access; the caller has checked the type (a wrong type answers an empty value).
  const std::string& string() const;
  const Bytes& bytes() const;
  const Array& arrayItems() const;
  const Dictionary& dictionaryItems() const;
  Array& arrayItems();            // turns a non-array into an empty array first
  Dictionary& dictionaryItems();  // turns a non-dictionary into an empty dictionary first
  Date date() const;

  // Dictionary look-up; a missing key or a non-dictionary answers a shared null value.
  const Value& operator[](std::string_view key) const;
  const Value* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Array element; out of range answers the shared null value.
  const Value& operator[](size_t index) const;
  const Value& at(size_t index) const { return (*this)[index]; }

  // Mutation: set() makes this a dictionary and push() an array (replacing any other kind);
  // remove() only acts on a dictionary.
  Value& set(std::string key, Value value);
  bool remove(std::string_view key);
  Value& push(Value value);

  // Element count of an array or dictionary, byte count of bytes, 0 otherwise.
  size_t size() const;
  bool empty() const { return size() == 0; }

  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }

  static const Value& null();

 private:
  std::variant<std::monostate,
               bool,
               int64_t,
               uint64_t,
               double,
               std::string,
               Bytes,
               Date,
               Array,
               Dictionary>
      data_;
};

}  // namespace base
