#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include "model/ZunoError.h"
#include "model/ZunoModelFields.h"
#include "platform/base/Value.h"

// The base of every reply model a signed request maps a JSON result into.
//
// A model is a class with public data members (the reply's fields) and a field table:
//
//   class ZunoLiveStatusMng : public ZunoBaseModel {
//    public:
//     std::string addr;
//     std::string code;
//     int64_t status = 0;
//     void describeFields(ZunoModelFields& f) override {
//       ZUNO_FIELD(f, addr);
//       ZUNO_FIELD(f, code);
//       ZUNO_FIELD(f, status);
//     }
//   };
//
// The request side names it with ZunoMappedClass::model<ZunoLiveStatusMng>(). JSON keys
// without a field are ignored; a JSON null keeps the field's value (0 for a new object)
// instead of failing; a value of a kind the field cannot take fails the mapping with a
// "ZunoOrmErrorDomain" error. A model needs a public default constructor.
class ZunoBaseModel {
 public:
  // Codes of mapping errors ("ZunoOrmErrorDomain").
  static constexpr int64_t kErrorNotAnObject = 1;
  static constexpr int64_t kErrorFieldKind = 2;

  ZunoBaseModel() = default;
  virtual ~ZunoBaseModel() = default;
  ZunoBaseModel(const ZunoBaseModel&) = default;
  ZunoBaseModel& operator=(const ZunoBaseModel&) = default;

  // The field table; the base has no fields. Subclasses of subclasses call their base first.
  virtual void describeFields(ZunoModelFields& /*fields*/) {}

  // Fills the fields from a JSON object. False, with a "ZunoOrmErrorDomain" error in `*error`
  // when asked, when `json` is not an object or a field's value has the wrong kind (fields
  // before it may already be set).
  bool mapFromValue(const base::Value& json, ZunoErrorPtr* error = nullptr);
  // A new T read from `json`, or null with the error.
  template <class T>
  static std::shared_ptr<T> fromValue(const base::Value& json, ZunoErrorPtr* error = nullptr) {
    auto model = std::make_shared<T>();
    if (!model->mapFromValue(json, error))
      return nullptr;
    return model;
  }
  // The fields as a JSON object (the model's serialised form).
  base::Value toValue() const;

  // The class's name as written in the code ("ZunoLiveRoomInfo").
  std::string className() const;
  static std::string demangledName(const std::type_info& type);

  // When the object was put into the object cache, seconds since 1970; 0 when never.
  double cachedTime() const { return cachedTime_; }
  void setCachedTime(double seconds) { cachedTime_ = seconds; }
  // True when now (base::Clock wall time, whole seconds) minus cachedTime is at most `seconds`.
  bool cachedInSecond(int seconds) const;

 private:
  double cachedTime_ = 0;
};
