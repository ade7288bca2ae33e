#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// A successful login. `access_key` is the session's secret: never log it.
class ZunoLoginResponse : public ZunoBaseModel {
 public:
  // Longer than any access key the site issues (its keys are 32 characters): a login that
  // answers a longer one is refused, and nothing of it is kept or sent again.
  static constexpr size_t kMaxAccessKeyBytes = 256;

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
    // Only a text is a key: a number would be kept as its decimal text and taken for a session
    // that every later call fails with. Anything else leaves the key empty, which is no login.
    f.custom(
        "access_key",
        [this](const base::Value& v) {
          if (v.isString())
            return ZunoModelFields::assign(v, access_key);
          access_key.clear();
          return true;
        },
        [this] { return base::Value(access_key); });
    ZUNO_FIELD(f, message);
    ZUNO_FIELD(f, expires);
  }
};
