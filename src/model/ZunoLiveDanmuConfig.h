#pragma once

#include <cstdint>

#include "model/ZunoBaseModel.h"

// The pacing of the interaction list: the "data" of "appRoom/danmuConfig?type=all". A model
// mapped from a reply starts at zero (a key the server leaves out reads 0); the page starts from
// defaultConfig() and replaces it whole with the server's.
class ZunoLiveDanmuConfig : public ZunoBaseModel {
 public:
  float refresh_row_factor = 0;
  int64_t refresh_rate = 0;
  int64_t max_delay = 0;  // milliseconds

  // 0.25, 100, 5000.
  static ZunoLiveDanmuConfig defaultConfig() {
    ZunoLiveDanmuConfig config;
    config.refresh_row_factor = 0.25f;
    config.refresh_rate = 100;
    config.max_delay = 5000;
    return config;
  }

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, refresh_row_factor);
    ZUNO_FIELD(f, refresh_rate);
    ZUNO_FIELD(f, max_delay);
  }
};
