#pragma once

#include <cstdint>

// The shared stand-by that answers every typed getter with zero (what a lookup that found
// nothing reads as).
class SKVDefaultValue {
 public:
  static const SKVDefaultValue& defaultValue();

  int32_t intValue() const { return 0; }
  uint32_t unsignedIntValue() const { return 0; }
  int64_t longValue() const { return 0; }
  uint64_t unsignedLongValue() const { return 0; }
  int64_t longLongValue() const { return 0; }
  uint64_t unsignedLongLongValue() const { return 0; }
  float floatValue() const { return 0.0f; }
  double doubleValue() const { return 0.0; }
  bool boolValue() const { return false; }
  int64_t integerValue() const { return 0; }
  uint64_t unsignedIntegerValue() const { return 0; }
};
