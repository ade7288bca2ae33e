#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "platform/base/Json.h"
#include "site-sim/Reply.h"

namespace sitesim {

// The sites' reply envelope: {"code":0,"msg":"ok","message":"ok","data":...}. Sites differ in
// which keys they send, so every key can be set, replaced or left out, and extra keys added;
// keys keep the order in which they were first set.
class JsonEnvelope {
 public:
  // {"code":0,"msg":"ok","message":"ok"}
  JsonEnvelope();

  static JsonEnvelope ok(nlohmann::ordered_json data);
  // A failure: the code, and the text as both "msg" and "message"; no data.
  static JsonEnvelope error(int64_t code, const std::string& text);

  JsonEnvelope& code(int64_t value);
  JsonEnvelope& msg(std::string value);
  JsonEnvelope& message(std::string value);
  JsonEnvelope& data(nlohmann::ordered_json value);
  JsonEnvelope& set(const std::string& key, nlohmann::ordered_json value);
  JsonEnvelope& remove(const std::string& key);

  const nlohmann::ordered_json& json() const { return value_; }
  std::string dump() const { return base::Json::dump(value_); }
  Reply reply(int status = 200) const { return Reply::json(value_, status); }

 private:
  nlohmann::ordered_json value_;
};

}  // namespace sitesim
