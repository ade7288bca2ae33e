/*
 * Implements the field table's reading and writing: custom fields and the static conversions from
 * JSON values into member types and back. Each assign answers false, leaving the member as it was,
 * when the value's kind does not fit, and field() or custom() then records the failing key.
 */
#include "model/ZunoModelFields.h"

#include "platform/base/Text.h"

void ZunoModelFields::custom(std::string_view key,
                             const std::function<bool(const base::Value&)>& read,
                             const std::function<base::Value()>& write) {
  // After the first failure every later field is skipped, so failedKey() names the first key that
  // failed.
  if (failed_)
    return;
  if (!in_) {
    if (write)
      out_[std::string(key)] = write();
    return;
  }
  auto it = in_->find(key);
  // A missing or null value, or no read callback, leaves the member untouched rather than failing.
  if (it == in_->end() || it->second.isNull() || !read)
    return;
  if (!read(it->second))
    fail(key);
}

bool ZunoModelFields::assign(const base::Value& v, std::string& out) {
  if (v.isString()) {
    // Cut to the first kMaxTextCodePoints code points: a 5000-character text keeps 4096.
    out = std::string(base::Text::prefixCodePoints(v.string(), kMaxTextCodePoints));
    return true;
  }
  if (!v.isNumber())
    return false;
  // A number becomes its decimal text, e.g. 42 gives "42"; objects and arrays fail.
  out = v.stringValue();
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, std::optional<std::string>& out) {
  std::string text;
  if (!assign(v, text))
    return false;
  out = std::move(text);
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, int32_t& out) {
  int64_t wide = 0;
  if (!assign(v, wide))
    return false;
  // Narrowed from 64 bits: 4294967297 arrives as 1, so values outside the int32 range do not
  // survive.
  out = static_cast<int32_t>(wide);
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, int64_t& out) {
  if (!v.isString() && !v.isNumber())
    return false;
  out = v.intValue();
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, uint64_t& out) {
  if (!v.isString() && !v.isNumber())
    return false;
  out = v.unsignedValue();
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, double& out) {
  if (!v.isString() && !v.isNumber())
    return false;
  out = v.doubleValue();
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, float& out) {
  if (!v.isString() && !v.isNumber())
    return false;
  out = v.floatValue();
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, bool& out) {
  if (!v.isString() && !v.isNumber())
    return false;
  out = v.boolValue();
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, base::Value& out) {
  out = v;
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, SKVObject& out) {
  out = SKVObject::of(v);
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, std::vector<std::string>& out) {
  if (!v.isArray())
    return false;
  // Built aside and moved in only when every element converts, so ["a", {}] fails and leaves `out`
  // as before.
  std::vector<std::string> items;
  for (const base::Value& item : v.arrayItems()) {
    std::string text;
    if (!assign(item, text))
      return false;
    items.push_back(std::move(text));
  }
  out = std::move(items);
  return true;
}

bool ZunoModelFields::assign(const base::Value& v, std::vector<int64_t>& out) {
  if (!v.isArray())
    return false;
  std::vector<int64_t> items;
  for (const base::Value& item : v.arrayItems()) {
    int64_t number = 0;
    if (!assign(item, number))
      return false;
    items.push_back(number);
  }
  out = std::move(items);
  return true;
}

base::Value ZunoModelFields::toValue(const std::optional<std::string>& v) {
  // An absent text writes the JSON null, which reading skips, so absence survives a round trip.
  return v ? base::Value(*v) : base::Value();
}

base::Value ZunoModelFields::toValue(const std::vector<std::string>& v) {
  base::Value::Array items;
  for (const auto& item : v)
    items.emplace_back(item);
  return base::Value(std::move(items));
}

base::Value ZunoModelFields::toValue(const std::vector<int64_t>& v) {
  base::Value::Array items;
  for (int64_t item : v)
    items.emplace_back(item);
  return base::Value(std::move(items));
}
