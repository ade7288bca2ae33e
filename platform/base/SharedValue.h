#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "platform/base/Value.h"

namespace base {

// A Value that its holders share and none of them changes: handing one on copies a pointer,
// not the containers. For a large message that several parts read (a decoded command and each
// notice made of it). Equality compares the values, as Value's does.
class SharedValue {
 public:
  SharedValue() = default;
  SharedValue(Value value) : value_(std::make_shared<const Value>(std::move(value))) {}
  explicit SharedValue(std::shared_ptr<const Value> value) : value_(std::move(value)) {}

  const Value& get() const { return value_ ? *value_ : Value::null(); }
  operator const Value&() const { return get(); }
  const Value& operator*() const { return get(); }
  const Value* operator->() const { return &get(); }
  const Value& operator[](std::string_view key) const { return get()[key]; }
  // The one copy all holders read (null for the null value made by default).
  const std::shared_ptr<const Value>& shared() const { return value_; }

  bool operator==(const SharedValue& other) const {
    return value_ == other.value_ || get() == other.get();
  }
  bool operator==(const Value& other) const { return get() == other; }

 private:
  std::shared_ptr<const Value> value_;
};

}  // namespace base
