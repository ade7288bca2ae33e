/*
 * Builds the sites' JSON reply envelope. The constructor seeds code 0 and "ok" texts, and each
 * setter writes one key through set().
 */
#include "site-sim/JsonEnvelope.h"

namespace sitesim {

JsonEnvelope::JsonEnvelope() {
  value_["code"] = 0;
  value_["msg"] = "ok";
  value_["message"] = "ok";
}

JsonEnvelope JsonEnvelope::ok(nlohmann::ordered_json data) {
  JsonEnvelope e;
  e.data(std::move(data));
  return e;
}

JsonEnvelope JsonEnvelope::error(int64_t code, const std::string& text) {
  JsonEnvelope e;
  e.code(code).msg(text).message(text);
  return e;
}

JsonEnvelope& JsonEnvelope::code(int64_t value) {
  return set("code", value);
}

JsonEnvelope& JsonEnvelope::msg(std::string value) {
  return set("msg", std::move(value));
}

JsonEnvelope& JsonEnvelope::message(std::string value) {
  return set("message", std::move(value));
}

JsonEnvelope& JsonEnvelope::data(nlohmann::ordered_json value) {
  return set("data", std::move(value));
}

// On an ordered_json, replacing a key keeps its first position; after remove(), setting it again
// appends it at the end.
JsonEnvelope& JsonEnvelope::set(const std::string& key, nlohmann::ordered_json value) {
  value_[key] = std::move(value);
  return *this;
}

JsonEnvelope& JsonEnvelope::remove(const std::string& key) {
  value_.erase(key);
  return *this;
}

}  // namespace sitesim
