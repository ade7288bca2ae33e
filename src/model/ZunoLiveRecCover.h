#pragma once

#include <string>

#include "model/ZunoBaseModel.h"

// Cover of a recommended room.
class ZunoLiveRecCover : public ZunoBaseModel {
 public:
  std::string src;

  void describeFields(ZunoModelFields& f) override { ZUNO_FIELD(f, src); }
};
