#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "model/SKVObject.h"
#include "model/ZunoBaseModel.h"
#include "model/ZunoError.h"
#include "model/ZunoResult.h"
#include "platform/base/Value.h"

// The class a request maps its result into (the "mapped class"): a factory plus a name.
//   dictionary()  the JSON value as it is
//   object()      the value wrapped in an SKVObject
//   model<T>()    a T (derived from ZunoBaseModel) read through its field table
//   none()        no class: mapping fails (ZunoOrmErrorDomain 159)
class ZunoMappedClass {
 public:
  enum class Kind { None, Dictionary, Object, Model };

  ZunoMappedClass() = default;
  static ZunoMappedClass none() { return ZunoMappedClass(); }
  static ZunoMappedClass dictionary();
  static ZunoMappedClass object();
  template <class T>
  static ZunoMappedClass model() {
    static_assert(std::is_base_of_v<ZunoBaseModel, T>, "a mapped model derives from ZunoBaseModel");
    ZunoMappedClass c;
    c.kind_ = Kind::Model;
    c.name_ = ZunoBaseModel::demangledName(typeid(T));
    c.factory_ = [] { return std::static_pointer_cast<ZunoBaseModel>(std::make_shared<T>()); };
    return c;
  }

  Kind kind() const { return kind_; }
  bool isNone() const { return kind_ == Kind::None; }
  // "NSDictionary", "SKVObject", the model's class name, or "" for none().
  const std::string& name() const { return name_; }
  bool operator==(const ZunoMappedClass& other) const {
    return kind_ == other.kind_ && name_ == other.name_;
  }

  // Converts one JSON value: the value itself, its wrapper, or a new model read from it. Null
  // with an error in `*error` when the value gives no object (a null, or a model from something
  // that is not a well-formed object); the error may be null when there is nothing to say.
  ZunoResultPtr convert(const base::Value& value, ZunoErrorPtr* error) const;
  // The same for a value of a reply read, as its wrapper: object() then shares the reply's tree
  // (no wrapper for none), where the value itself would be copied whole.
  ZunoResultPtr convert(const SKVObject& value, ZunoErrorPtr* error) const;

 private:
  Kind kind_ = Kind::None;
  std::string name_;
  std::function<std::shared_ptr<ZunoBaseModel>()> factory_;
};
