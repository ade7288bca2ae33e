/*
 * Wraps a parsed JSON tree so callers can walk it and read typed values without checking kinds at
 * each step. Each wrapper holds a shared pointer into the tree, and children alias the root's
 * ownership, so the whole tree lives while any child does. Lookups go through objectAtIndex and
 * objectForKey, which cross between arrays and dictionaries by index text. Typed getters share the
 * numberAs and truncated helpers for numbers and use the platform's text rules for strings.
 * Missing values, JSON nulls and values of the wrong kind all end as a nil wrapper or a zero
 * result.
 */
#include "model/SKVObject.h"

#include <cmath>
#include <limits>

#include "model/SKVDefaultValue.h"
#include "platform/base/Json.h"

namespace {

// A double to an integer type, truncating towards zero and saturating at the type's bounds.
template <class T>
T truncated(double d) {
  // NaN has no integer value, so it reads as 0 instead of reaching the cast below.
  if (std::isnan(d))
    return 0;
  // The bounds checks come before the cast because casting an out-of-range double is undefined;
  // 3e9 as int32_t gives 2147483647, and infinities saturate too.
  if (d >= static_cast<double>(std::numeric_limits<T>::max()))
    return std::numeric_limits<T>::max();
  // For unsigned T the lowest value is 0, so any negative double, such as -2.5 read as uint32_t,
  // gives 0.
  if (d <= static_cast<double>(std::numeric_limits<T>::lowest()))
    return std::numeric_limits<T>::lowest();
  // The cast truncates towards zero, so 2.7 gives 2 and -2.7 gives -2.
  return static_cast<T>(d);
}

// A number's value as an integer type: integers wrap as the platform's number conversions do,
// fractions truncate.
template <class T>
T numberAs(const base::Value& v) {
  // Only fractional values go through saturation; integer values are converted by a plain cast.
  if (v.isDouble())
    return truncated<T>(v.doubleValue());
  // Unsigned values are cast from their own type so that values above the signed range are not
  // read through intValue first.
  if (v.type() == base::Value::Type::Unsigned)
    return static_cast<T>(v.unsignedValue());
  // Narrowing keeps the low bits: 3000000000 read as int32_t gives -1294967296, and -1 read as
  // uint64_t gives 18446744073709551615.
  return static_cast<T>(v.intValue());
}

}  // namespace

// A null value leaves value_ empty, so no wrapper ever holds a JSON null and isNil() is the only
// null state.
SKVObject::SKVObject(base::Value value) {
  if (!value.isNull())
    value_ = std::make_shared<const base::Value>(std::move(value));
}

// The shared_ptr aliasing constructor: the child pointer shares ownership of root, so no subtree
// is copied and the tree is freed only with its last wrapper.
SKVObject::SKVObject(std::shared_ptr<const base::Value> root, const base::Value* child)
    : value_(std::move(root), child) {}

SKVObject SKVObject::of(base::Value value) {
  return SKVObject(std::move(value));
}

SKVObject SKVObject::ofJSON(std::string_view text) {
  // An object or an array at the top level, read as a reply of the site is: the text is what
  // the app kept of one (a model in its store), and a store changed under it gets no further.
  base::Json::ParseOptions options;
  // Both size limits are passed to the parser, which refuses text that holds or reads more than
  // they allow.
  options.maxHeldBytes = kMaxJSONHeldBytes;
  options.maxValueBytes = kMaxJSONValueBytes;
  // With repeated keys refused, text such as {"a":1,"a":2} gives no wrapper at all rather than one
  // of the two values.
  options.refuseRepeatedKeys = true;
  auto parsed = base::Json::parse(text, options);
  // Any parse failure gives the nil wrapper, so callers see bad text exactly as they see a missing
  // value.
  if (!parsed)
    return SKVObject();
  return SKVObject(std::move(*parsed));
}

SKVObject SKVObject::objectAtIndex(size_t index) const {
  if (!value_)
    return SKVObject();
  if (value_->isArray()) {
    const auto& items = value_->arrayItems();
    // A null element reads as missing, like an index past the end.
    if (index >= items.size() || items[index].isNull())
      return SKVObject();
    return SKVObject(value_, &items[index]);
  }
  // A dictionary is looked up by the index's decimal text, so index 3 reads the key "3".
  if (value_->isDictionary())
    return objectForKey(std::to_string(index));
  return SKVObject();
}

SKVObject SKVObject::objectForKey(std::string_view key) const {
  if (!value_)
    return SKVObject();
  if (value_->isDictionary()) {
    const base::Value* child = value_->find(key);
    // A missing key and a key holding null both give no wrapper, so callers cannot tell the two
    // apart.
    if (!child || child->isNull())
      return SKVObject();
    return SKVObject(value_, child);
  }
  if (value_->isArray()) {
    // The key's integer value taken as an unsigned index: a negative one is out of range.
    const auto index = static_cast<uint64_t>(base::Value(std::string(key)).intValue());
    const auto& items = value_->arrayItems();
    // The size check also catches negative keys, because the cast above turns -1 into the largest
    // uint64_t.
    if (index >= items.size() || items[index].isNull())
      return SKVObject();
    return SKVObject(value_, &items[index]);
  }
  return SKVObject();
}

void SKVObject::enumerateKeysAndObjectsUsingBlock(
    const std::function<void(const std::string&, const SKVObject&, bool&)>& block) const {
  // A non-dictionary, a nil wrapper or an empty function all return without calling anything.
  if (!value_ || !value_->isDictionary() || !block)
    return;
  bool stop = false;
  for (const auto& [key, child] : value_->dictionaryItems()) {
    // Stop is checked after each call, so the entry during which it was set is the last one
    // visited.
    block(key, child.isNull() ? SKVObject() : SKVObject(value_, &child), stop);
    if (stop)
      break;
  }
}

void SKVObject::enumerateObjectsUsingBlock(
    const std::function<void(const SKVObject&, size_t, bool&)>& block) const {
  if (!value_ || !value_->isArray() || !block)
    return;
  bool stop = false;
  const auto& items = value_->arrayItems();
  for (size_t i = 0; i < items.size(); ++i) {
    // Null elements are still visited, as nil wrappers, so index i always matches the array
    // position.
    block(items[i].isNull() ? SKVObject() : SKVObject(value_, &items[i]), i, stop);
    if (stop)
      break;
  }
}

size_t SKVObject::count() const {
  // Scalars and the nil wrapper count as 0, so count() cannot tell an empty array from a number.
  if (!value_ || !(value_->isArray() || value_->isDictionary()))
    return 0;
  return value_->size();
}

std::string SKVObject::description() const {
  if (!value_)
    return "null";
  const base::Value& v = *value_;
  // Strings are written without quotes, so {"a":"1"} and {"a":1} both describe as "{a:1}".
  if (v.isString() || v.isNumber())
    return v.stringValue();
  if (v.isArray()) {
    std::string out = "[";
    const auto& items = v.arrayItems();
    for (size_t i = 0; i < items.size(); ++i) {
      if (i)
        out += ",";
      // Each child is described recursively through a wrapper that shares the same root, so
      // nothing is copied.
      out += items[i].isNull() ? std::string("(null)") : SKVObject(value_, &items[i]).description();
    }
    return out + "]";
  }
  if (v.isDictionary()) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, child] : v.dictionaryItems()) {
      if (!first)
        out += ",";
      first = false;
      out += key;
      out += ":";
      out += child.isNull() ? std::string("(null)") : SKVObject(value_, &child).description();
    }
    return out + "}";
  }
  // Any other kind of value is written as this fixed text.
  return "<SKVObject>";
}

// Texts answer only the signed getters; containers none.
int32_t SKVObject::intValue() const {
  // The nil wrapper answers through the shared default value, which gives 0.
  if (!value_)
    return SKVDefaultValue::defaultValue().intValue();
  if (value_->isNumber())
    return numberAs<int32_t>(*value_);
  if (value_->isString()) {
    // Text is read as a 64-bit value and then clamped, so "3000000000" gives 2147483647, while the
    // number 3000000000 wraps through numberAs.
    const int64_t v = value_->intValue();
    if (v > std::numeric_limits<int32_t>::max())
      return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
      return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
  }
  return 0;
}

uint32_t SKVObject::unsignedIntValue() const {
  // Strings fall to 0 here, unlike intValue.
  return value_ && value_->isNumber() ? numberAs<uint32_t>(*value_) : 0;
}

int64_t SKVObject::longValue() const {
  // Only numbers are read here; a string gives 0, unlike longLongValue and integerValue.
  return value_ && value_->isNumber() ? numberAs<int64_t>(*value_) : 0;
}

uint64_t SKVObject::unsignedLongValue() const {
  return value_ && value_->isNumber() ? numberAs<uint64_t>(*value_) : 0;
}

int64_t SKVObject::longLongValue() const {
  // Delegates to integerValue, so text is read here even though longValue gives 0 for it.
  return integerValue();
}

uint64_t SKVObject::unsignedLongLongValue() const {
  return unsignedLongValue();
}

float SKVObject::floatValue() const {
  // Goes through doubleValue and then narrows, so strings are read here too.
  return static_cast<float>(doubleValue());
}

double SKVObject::doubleValue() const {
  // Numbers and strings use the platform's own double conversion; containers and the nil wrapper
  // give 0.0.
  if (value_ && (value_->isNumber() || value_->isString()))
    return value_->doubleValue();
  return 0.0;
}

bool SKVObject::boolValue() const {
  // Containers give false even when they are not empty.
  if (value_ && (value_->isNumber() || value_->isString()))
    return value_->boolValue();
  return false;
}

int64_t SKVObject::integerValue() const {
  if (!value_)
    return 0;
  if (value_->isNumber())
    return numberAs<int64_t>(*value_);
  // Text already fits int64_t, so it is read by the platform's text rules with no clamping.
  if (value_->isString())
    return value_->intValue();
  return 0;
}

uint64_t SKVObject::unsignedIntegerValue() const {
  return unsignedLongValue();
}

std::string SKVObject::stringValue() const {
  if (!value_)
    return std::string();
  if (value_->isNumber() || value_->isString())
    return value_->stringValue();
  // Containers fall back to their description, such as "[1,2]".
  return description();
}

std::optional<std::string> SKVObject::scalarText() const {
  if (value_ && (value_->isNumber() || value_->isString()))
    return value_->stringValue();
  return std::nullopt;
}

const base::Value::Array* SKVObject::arrayValue() const {
  return value_ && value_->isArray() ? &value_->arrayItems() : nullptr;
}

const base::Value::Dictionary* SKVObject::dictionaryValue() const {
  return value_ && value_->isDictionary() ? &value_->dictionaryItems() : nullptr;
}

const base::Value& SKVObject::value() const {
  // The nil wrapper returns the shared null value, so callers always receive a valid reference.
  return value_ ? *value_ : base::Value::null();
}
