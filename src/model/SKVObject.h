#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

// A read-only wrapper of one parsed JSON value for walking an untyped reply without checking
// kinds at every step. A default-made SKVObject is "no wrapper" (isNil()): every lookup on it
// gives no wrapper again and every typed getter 0, 0.0, false or "" -- so reading the "code"
// of a reply without one gives 0.
//
// Wrappers are cheap to copy: children share the parsed tree of the value they came from
// (nothing is copied or cached on lookup), and a wrapper never changes its value, so it may be
// read on any thread.
//
// Typed getters follow the platform's number and text conversions:
// - a number answers every getter (a fraction truncates towards zero for the integer ones);
// - a text answers intValue, integerValue, longLongValue, floatValue, doubleValue and boolValue
//   by the text rules (leading spaces, optional sign, leading digits; boolValue true for a
//   first significant "Y", "y", "T", "t" or 1-9) and 0 for the unsigned and long getters;
// - a dictionary or array answers 0 / false everywhere.
class SKVObject {
 public:
  // No wrapper.
  SKVObject() = default;
  // initWithObject: wraps the value as it is (a null value gives no wrapper).
  explicit SKVObject(base::Value value);

  // A wrapper of the value; no wrapper for the JSON null.
  static SKVObject of(base::Value value);
  // The text parsed as JSON (an object or an array at the top level) and wrapped as by of(); no
  // wrapper for text that is not such JSON, that gives a key twice, or that holds more than
  // kMaxJSONHeldBytes at once or kMaxJSONValueBytes once read (base::Json::ParseOptions), as
  // much as a reply of the site may.
  static SKVObject ofJSON(std::string_view text);
  static constexpr size_t kMaxJSONHeldBytes = size_t{1} << 20;
  static constexpr size_t kMaxJSONValueBytes = size_t{8} << 20;

  bool isNil() const { return !value_; }
  explicit operator bool() const { return static_cast<bool>(value_); }

  // Array: the element when the index is below the count, else no wrapper. Dictionary: the
  // entry under the index's decimal text. Anything else: no wrapper.
  SKVObject objectAtIndex(size_t index) const;
  SKVObject operator[](size_t index) const { return objectAtIndex(index); }
  // Dictionary: the entry under the key (no wrapper when missing or null). Array: the key's
  // integer value taken as an unsigned index ("1" is the second element, "-1" is out of range).
  SKVObject objectForKey(std::string_view key) const;
  SKVObject operator[](std::string_view key) const { return objectForKey(key); }
  SKVObject operator[](const char* key) const { return objectForKey(key); }

  // Dictionary entries in the dictionary's own order (nulls as no wrapper); set `stop` to end.
  void enumerateKeysAndObjectsUsingBlock(
      const std::function<void(const std::string& key, const SKVObject& value, bool& stop)>& block)
      const;
  // Array elements in order (nulls as no wrapper).
  void enumerateObjectsUsingBlock(
      const std::function<void(const SKVObject& element, size_t index, bool& stop)>& block) const;

  // Elements of an array or entries of a dictionary, else 0.
  size_t count() const;
  // A text as itself, a number as its decimal text, no value "null", an array "[a,b]", a
  // dictionary "{k:v,...}" with a null entry written "(null)".
  std::string description() const;

  int32_t intValue() const;
  uint32_t unsignedIntValue() const;
  int64_t longValue() const;
  uint64_t unsignedLongValue() const;
  int64_t longLongValue() const;
  uint64_t unsignedLongLongValue() const;
  float floatValue() const;
  double doubleValue() const;
  bool boolValue() const;
  int64_t integerValue() const;
  uint64_t unsignedIntegerValue() const;
  // A number's decimal text, a text itself, else description(); "" for no wrapper.
  std::string stringValue() const;
  // The words a person may be shown: a text itself, a number its decimal text; nothing for a
  // list, a dictionary or no wrapper (their description is the reply's shape, not words).
  std::optional<std::string> scalarText() const;

  // The value when it is an array (dictionary), else null.
  const base::Value::Array* arrayValue() const;
  const base::Value::Dictionary* dictionaryValue() const;
  // The wrapped value (the shared null value for no wrapper).
  const base::Value& value() const;

 private:
  SKVObject(std::shared_ptr<const base::Value> root, const base::Value* child);

  std::shared_ptr<const base::Value> value_;
};
