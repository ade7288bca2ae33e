#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// A successful login. `access_key` is the session's secret: never log it.
class ZunoLoginResponse : public ZunoBaseModel {
 public:
  int64_t code = 0;
  int64_t mid = 0;
  int64_t ts = 0;
  std::string access_key;
  std::string message;
  std::string expires;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, code);
    ZUNO_FIELD(f, mid);
    ZUNO_FIELD(f, ts);
    ZUNO_FIELD(f, access_key);
    ZUNO_FIELD(f, message);
    ZUNO_FIELD(f, expires);
  }
};
