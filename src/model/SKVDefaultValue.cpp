/*
 * Every call returns the same function-local static instance, built on the first call.
 */
#include "model/SKVDefaultValue.h"

const SKVDefaultValue& SKVDefaultValue::defaultValue() {
  static const SKVDefaultValue instance;
  return instance;
}
