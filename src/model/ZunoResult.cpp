/*
 * Builds shared results of five kinds; each factory sets the kind and fills only that kind's
 * field. className reports a platform class name for each kind.
 */
#include "model/ZunoResult.h"

ZunoResultPtr ZunoResult::bytes(std::string body) {
  auto r = std::make_shared<ZunoResult>(Kind::Bytes);
  r->bytes_ = std::move(body);
  return r;
}

ZunoResultPtr ZunoResult::dictionary(base::Value value) {
  auto r = std::make_shared<ZunoResult>(Kind::Dictionary);
  r->value_ = std::move(value);
  return r;
}

ZunoResultPtr ZunoResult::object(SKVObject object) {
  auto r = std::make_shared<ZunoResult>(Kind::Object);
  r->object_ = std::move(object);
  return r;
}

ZunoResultPtr ZunoResult::model(std::shared_ptr<ZunoBaseModel> model) {
  auto r = std::make_shared<ZunoResult>(Kind::Model);
  r->model_ = std::move(model);
  return r;
}

ZunoResultPtr ZunoResult::array(std::vector<ZunoResultPtr> elements) {
  auto r = std::make_shared<ZunoResult>(Kind::Array);
  r->elements_ = std::move(elements);
  return r;
}

std::string ZunoResult::className() const {
  switch (kind_) {
    case Kind::Bytes:
      return "NSData";
    case Kind::Dictionary:
      // A dictionary-kind result reports by the value it holds: an array gives "NSArray", a string
      // "NSString", and anything else "NSDictionary".
      return value_.isArray() ? "NSArray" : value_.isString() ? "NSString" : "NSDictionary";
    case Kind::Object:
      return "SKVObject";
    case Kind::Model:
      // A model result reports its model's own class name, or an empty string when the model is
      // null.
      return model_ ? model_->className() : std::string();
    case Kind::Array:
      return "NSArray";
  }
  // Reached only for a kind outside the five enumerators.
  return std::string();
}
