#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/SKVObject.h"
#include "platform/base/Value.h"

class ZunoBaseModel;

// The field table of a reply model: a model's describeFields() names each field once, and the
// same table both reads the model from a JSON object and writes it back out.
//
//   void describeFields(ZunoModelFields& f) override {
//     ZUNO_FIELD(f, room_id);          // JSON key "room_id" -> member room_id
//     f.field("cmt_port", cmtPort);    // a JSON key other than the member's name
//   }
//
// Reading: a key that is missing, or whose value is the JSON null, leaves the member as it was
// (0, false or empty for a new object). A value that the member's type cannot take (an object
// into a text, a text into a nested model...) fails the mapping. Conversions:
//   std::string, std::optional<std::string>  text as itself (at most kMaxTextCodePoints of it),
//                                            number as its decimal text
//   int32_t, int64_t, uint64_t, double, float number, or text by the platform's text rules
//   bool                                     number not zero, or text ("YES", "true", "1"...)
//   base::Value                              any value, unchanged
//   SKVObject                                any value, wrapped
//   std::vector<std::string>, std::vector<int64_t>   an array of texts or numbers
//   std::shared_ptr<M>, std::vector<std::shared_ptr<M>>  (M a ZunoBaseModel) an object / an
//                                            array of objects, mapped recursively
// custom() covers anything else (a value transformer).
class ZunoModelFields {
 public:
  // The most of a text a model keeps from a reply, in code points. No screen shows more than a
  // label lays out (4000 characters, cut between graphemes with "…"), and a reply within every
  // size limit may still carry texts of hundreds of thousands of characters in each of many
  // rows, each kept, copied into cells and measured. A little more than a label lays out is
  // kept, so that a label still cuts the text where it would have and shows it was cut.
  static constexpr size_t kMaxTextCodePoints = 4096;

  // Reads from `json`.
  explicit ZunoModelFields(const base::Value::Dictionary& json) : in_(&json) {}
  // Writes into output().
  ZunoModelFields() = default;

  bool isReading() const { return in_ != nullptr; }

  template <class T>
  void field(std::string_view key, T& member) {
    if (failed_)
      return;
    if (!in_) {
      out_[std::string(key)] = toValue(member);
      return;
    }
    auto it = in_->find(key);
    if (it == in_->end() || it->second.isNull())
      return;
    if (!assign(it->second, member))
      fail(key);
  }

  // A field with its own conversion. `read` gets the non-null JSON value and answers false to
  // fail the mapping; `write` gives the JSON value to write (nothing is written without it).
  void custom(std::string_view key,
              const std::function<bool(const base::Value&)>& read,
              const std::function<base::Value()>& write = {});

  bool failed() const { return failed_; }
  const std::string& failedKey() const { return failedKey_; }
  const base::Value::Dictionary& output() const { return out_; }

  // Conversions, public so that custom fields can reuse them.
  static bool assign(const base::Value& v, std::string& out);
  static bool assign(const base::Value& v, std::optional<std::string>& out);
  static bool assign(const base::Value& v, int32_t& out);
  static bool assign(const base::Value& v, int64_t& out);
  static bool assign(const base::Value& v, uint64_t& out);
  static bool assign(const base::Value& v, double& out);
  static bool assign(const base::Value& v, float& out);
  static bool assign(const base::Value& v, bool& out);
  static bool assign(const base::Value& v, base::Value& out);
  static bool assign(const base::Value& v, SKVObject& out);
  static bool assign(const base::Value& v, std::vector<std::string>& out);
  static bool assign(const base::Value& v, std::vector<int64_t>& out);
  template <class M>
  static bool assign(const base::Value& v, std::shared_ptr<M>& out) {
    static_assert(std::is_base_of_v<ZunoBaseModel, M>, "nested models derive from ZunoBaseModel");
    if (!v.isDictionary())
      return false;
    auto model = std::make_shared<M>();
    if (!model->mapFromValue(v))
      return false;
    out = std::move(model);
    return true;
  }
  template <class M>
  static bool assign(const base::Value& v, std::vector<std::shared_ptr<M>>& out) {
    if (!v.isArray())
      return false;
    std::vector<std::shared_ptr<M>> items;
    for (const base::Value& element : v.arrayItems()) {
      std::shared_ptr<M> item;
      if (!assign(element, item))
        return false;
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  }

  static base::Value toValue(const std::string& v) { return base::Value(v); }
  static base::Value toValue(const std::optional<std::string>& v);
  static base::Value toValue(int32_t v) { return base::Value(int64_t{v}); }
  static base::Value toValue(int64_t v) { return base::Value(v); }
  static base::Value toValue(uint64_t v) { return base::Value(v); }
  static base::Value toValue(double v) { return base::Value(v); }
  static base::Value toValue(float v) { return base::Value(double{v}); }
  static base::Value toValue(bool v) { return base::Value(v); }
  static base::Value toValue(const base::Value& v) { return v; }
  static base::Value toValue(const SKVObject& v) { return v.value(); }
  static base::Value toValue(const std::vector<std::string>& v);
  static base::Value toValue(const std::vector<int64_t>& v);
  template <class M>
  static base::Value toValue(const std::shared_ptr<M>& v) {
    return v ? v->toValue() : base::Value();
  }
  template <class M>
  static base::Value toValue(const std::vector<std::shared_ptr<M>>& v) {
    base::Value::Array items;
    for (const auto& item : v)
      items.push_back(toValue(item));
    return base::Value(std::move(items));
  }

 private:
  void fail(std::string_view key) {
    failed_ = true;
    failedKey_ = std::string(key);
  }

  const base::Value::Dictionary* in_ = nullptr;
  base::Value::Dictionary out_;
  bool failed_ = false;
  std::string failedKey_;
};

// A field whose JSON key is the member's own name.
#define ZUNO_FIELD(fields, member) (fields).field(#member, member)
