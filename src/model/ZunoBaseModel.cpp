/*
 * Maps JSON dictionaries into model objects and back through each subclass's describeFields table,
 * which serves both reading and writing. Mapping errors carry the class's demangled name. The
 * cache-time check compares the stored cachedTime against the wall clock.
 */
#include "model/ZunoBaseModel.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>

#include "platform/base/Clock.h"

bool ZunoBaseModel::mapFromValue(const base::Value& json, ZunoErrorPtr* error) {
  // Arrays, scalars and null are refused before any field is touched.
  if (!json.isDictionary()) {
    if (error)
      *error = ZunoError::getErrorWithDomain(ZunoOrmErrorDomain, kErrorNotAnObject,
                                             "Missing JSON dictionary for " + className(),
                                             std::nullopt, ZUNO_ERROR_TRACKER());
    return false;
  }
  // The field table reads each key that describeFields names from these items, and records the
  // first value that does not fit.
  ZunoModelFields fields(json.dictionaryItems());
  describeFields(fields);
  // A failure leaves every field assigned before the failing key in place.
  if (fields.failed()) {
    if (error)
      *error = ZunoError::getErrorWithDomain(
          ZunoOrmErrorDomain, kErrorFieldKind,
          "The value of \"" + fields.failedKey() + "\" does not fit " + className(), std::nullopt,
          ZUNO_ERROR_TRACKER());
    return false;
  }
  return true;
}

base::Value ZunoBaseModel::toValue() const {
  ZunoModelFields fields;
  // Writing only reads the members; the table is shared with reading, hence non-const.
  const_cast<ZunoBaseModel*>(this)->describeFields(fields);
  return base::Value(fields.output());
}

std::string ZunoBaseModel::className() const {
  return demangledName(typeid(*this));
}

std::string ZunoBaseModel::demangledName(const std::type_info& type) {
  int status = 0;
  // Demangling allocates its result with malloc, which is why it is freed below; on failure the
  // mangled name is kept.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = (status == 0 && name) ? std::string(name) : std::string(type.name());
  // free on a null pointer does nothing, so this line is also correct when demangling failed.
  std::free(name);
  return out;
}

bool ZunoBaseModel::cachedInSecond(int seconds) const {
  // Only now is floored, not cachedTime: with now 100.9 and a cached time of 99.5, the gap is 0.5,
  // so cachedInSecond(0) is false and cachedInSecond(1) is true.
  const double now = std::floor(base::Clock::current().wallTime());
  return now - cachedTime_ <= static_cast<double>(seconds);
}
