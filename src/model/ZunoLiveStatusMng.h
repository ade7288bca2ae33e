#pragma once

#include <string>

#include "model/ZunoBaseModel.h"

// The room status change's result: the push server `addr`, the stream key `code` (a secret:
// never log it) and the CDN `provider`. The push URL is addr + "/" + code.
class ZunoLiveStatusMng : public ZunoBaseModel {
 public:
  std::string addr;
  std::string code;
  std::string provider;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, addr);
    ZUNO_FIELD(f, code);
    ZUNO_FIELD(f, provider);
  }
};
