// A reply body from a server goes through the envelope check, the mapping into a model, an
// array of models, a wrapped value or a plain value, and the wrapper's description. None of it
// may crash or hang, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/SKVObject.h"
#include "request/ZunoApiV2Base.h"

namespace {

// Its fields cover integer, string, boolean, floating, nested-model, model-array and string-array
// mapping. Because child and list hold Item again, input can nest to any depth. Each ZUNO_FIELD
// registers one field in describeFields.
class Item : public ZunoBaseModel {
 public:
  int64_t id = 0;
  std::string name;
  bool flag = false;
  double ratio = 0;
  std::shared_ptr<Item> child;
  std::vector<std::shared_ptr<Item>> list;
  std::vector<std::string> tags;
  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, id);
    ZUNO_FIELD(f, name);
    ZUNO_FIELD(f, flag);
    ZUNO_FIELD(f, ratio);
    ZUNO_FIELD(f, child);
    ZUNO_FIELD(f, list);
    ZUNO_FIELD(f, tags);
  }
};

// Each mapping setting comes from the constructor, so a single input byte can choose the
// combination. feed() is how the fuzzed body reaches the base class, through setRawData().
class FedApi : public ZunoApiV2Base {
 public:
  FedApi(ZunoMappingType type, ZunoMappedClass mapped, std::optional<std::string> key)
      : type_(type), mapped_(std::move(mapped)), key_(std::move(key)) {}
  std::string apiPath() const override { return "https://live.zuno.example/fuzz"; }
  ZunoMappingType mappingType() const override { return type_; }
  ZunoMappedClass mappedClass() const override { return mapped_; }
  std::optional<std::string> defaultResultKey() const override { return key_; }
  // A fixed parameter, so that code reading params() while building the reply's message has
  // something to work on.
  base::Value::Dictionary params() const override { return {{"page", base::Value("2")}}; }
  void feed(std::string body) { setRawData(std::move(body)); }

 private:
  ZunoMappingType type_;
  ZunoMappedClass mapped_;
  std::optional<std::string> key_;
};

}  // namespace

// Byte 0 selects the mode and the rest is the reply body. For mode 0x0B (binary 1011): bit 0 gives
// Array, (0x0B >> 1) & 3 = 1 gives object(), and bit 3 sets the result key "data". An input of one
// byte gives an empty body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t mode = data[0];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

  const ZunoMappingType type = (mode & 1) ? ZunoMappingType::Array : ZunoMappingType::Dictionary;
  ZunoMappedClass mapped;
  switch ((mode >> 1) & 3) {
    case 0:
      mapped = ZunoMappedClass::model<Item>();
      break;
    case 1:
      mapped = ZunoMappedClass::object();
      break;
    case 2:
      mapped = ZunoMappedClass::dictionary();
      break;
    default:
      mapped = ZunoMappedClass::none();
      break;
  }
  std::optional<std::string> key;
  if (mode & 8)
    key = "data";

  FedApi api(type, mapped, key);
  api.feed(body);
  ZunoErrorPtr error;
  // Mapping is tried only when the envelope check passes. Otherwise `error` receives the reason
  // and only the message and wrapper steps run.
  if (api.responseValid(&error)) {
    ZunoResultPtr result = api.mappedResponse(&error);
    // The result can be null, or can have no model (for instance with none() or a plain value), so
    // both are checked before toValue().
    if (result && result->model())
      (void)result->model()->toValue();
  }
  (void)api.currentMMsg();
  // The same body is parsed independently as a wrapped value, whether or not the envelope check
  // passed.
  SKVObject wrapped = SKVObject::ofJSON(body);
  (void)wrapped.description();
  (void)wrapped["data"]["list"][size_t{0}].stringValue();
  return 0;
}
