/*
 * Builds the mapped classes and turns one JSON value into a result of the chosen kind. The names
 * set here are what name() reports and what operator== compares, so two dictionary() classes are
 * equal.
 */
#include "model/ZunoMappedClass.h"

ZunoMappedClass ZunoMappedClass::dictionary() {
  ZunoMappedClass c;
  c.kind_ = Kind::Dictionary;
  c.name_ = "NSDictionary";
  return c;
}

ZunoMappedClass ZunoMappedClass::object() {
  ZunoMappedClass c;
  c.kind_ = Kind::Object;
  c.name_ = "SKVObject";
  return c;
}

ZunoResultPtr ZunoMappedClass::convert(const base::Value& value, ZunoErrorPtr* error) const {
  switch (kind_) {
    case Kind::None:
      // Only this branch sets the error itself; Dictionary and Object return null without touching
      // *error.
      if (error)
        *error = ZunoError::getErrorWithDomain(ZunoOrmErrorDomain, 159, "no result class",
                                               std::nullopt, ZUNO_ERROR_TRACKER());
      return nullptr;
    case Kind::Dictionary:
      if (value.isNull())
        return nullptr;
      return ZunoResult::dictionary(value);
    case Kind::Object: {
      SKVObject object = SKVObject::of(value);
      if (object.isNil())
        return nullptr;
      return ZunoResult::object(std::move(object));
    }
    case Kind::Model: {
      // A fresh model on each call, from the factory that model<T>() stored; a class without one
      // gives null.
      std::shared_ptr<ZunoBaseModel> model = factory_ ? factory_() : nullptr;
      if (!model)
        return nullptr;
      if (!model->mapFromValue(value, error))
        return nullptr;
      return ZunoResult::model(std::move(model));
    }
  }
  return nullptr;
}

ZunoResultPtr ZunoMappedClass::convert(const SKVObject& value, ZunoErrorPtr* error) const {
  if (kind_ == Kind::Object)
    return value.isNil() ? nullptr : ZunoResult::object(value);
  return convert(value.value(), error);
}
