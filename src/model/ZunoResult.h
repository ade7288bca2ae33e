#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/SKVObject.h"
#include "model/ZunoBaseModel.h"
#include "platform/base/Value.h"

class ZunoResult;
using ZunoResultPtr = std::shared_ptr<ZunoResult>;

// What a signed request hands to its completion (or cached) block: one of
//   Bytes       the raw reply body (raw-bytes mode, isJsonData)
//   Dictionary  a JSON value as it is (the "dictionary class": ZunoMappedClass::dictionary())
//   Object      a wrapped JSON value (ZunoMappedClass::object(), SKVObject)
//   Model       a reply model (ZunoMappedClass::model<T>())
//   Array       the results of an array reply (mapping type 23457), one per element
// plus the reply's "m_code" and "m_msg" (not set for raw bytes, nor on array elements).
//
// Check the class of a result with modelAs<T>() (null when it is not a T) or className().
class ZunoResult {
 public:
  enum class Kind { Bytes, Dictionary, Object, Model, Array };

  static ZunoResultPtr bytes(std::string body);
  static ZunoResultPtr dictionary(base::Value value);
  static ZunoResultPtr object(SKVObject object);
  static ZunoResultPtr model(std::shared_ptr<ZunoBaseModel> model);
  static ZunoResultPtr array(std::vector<ZunoResultPtr> elements);

  Kind kind() const { return kind_; }
  bool isArray() const { return kind_ == Kind::Array; }

  // Bytes: the body ("" for other kinds).
  const std::string& rawBytes() const { return bytes_; }
  // Dictionary: the JSON value (null for other kinds).
  const base::Value& value() const { return value_; }
  // Object: the wrapper (no wrapper for other kinds).
  const SKVObject& object() const { return object_; }
  // Model: the model (null for other kinds).
  const std::shared_ptr<ZunoBaseModel>& model() const { return model_; }
  template <class T>
  std::shared_ptr<T> modelAs() const {
    return std::dynamic_pointer_cast<T>(model_);
  }
  // Array: the elements (empty for other kinds).
  const std::vector<ZunoResultPtr>& elements() const { return elements_; }
  // Array of models: every element that is a T, in order (elements of other classes skipped).
  template <class T>
  std::vector<std::shared_ptr<T>> modelsAs() const {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& e : elements_)
      if (auto m = e ? e->modelAs<T>() : nullptr)
        out.push_back(std::move(m));
    return out;
  }

  // "NSData", "NSDictionary" (a JSON value), "SKVObject", the model's class name, or "NSArray".
  std::string className() const;

  // "m_code": the reply's "code" as a 32-bit integer.
  const std::optional<int32_t>& mCode() const { return mCode_; }
  void setMCode(std::optional<int32_t> code) { mCode_ = code; }
  // "m_msg": the reply's "msg" as text, "(null)" when it had none.
  const std::optional<std::string>& mMsg() const { return mMsg_; }
  void setMMsg(std::optional<std::string> text) { mMsg_ = std::move(text); }

  explicit ZunoResult(Kind kind) : kind_(kind) {}

 private:
  Kind kind_;
  std::string bytes_;
  base::Value value_;
  SKVObject object_;
  std::shared_ptr<ZunoBaseModel> model_;
  std::vector<ZunoResultPtr> elements_;
  std::optional<int32_t> mCode_;
  std::optional<std::string> mMsg_;
};
