#pragma once

#include <string>

#include "model/ZunoBaseModel.h"

// The login key reply: `hash` goes in front of the password and `key` (PEM) encrypts both.
class ZunoLoginKey : public ZunoBaseModel {
 public:
  std::string hash;
  std::string key;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, hash);
    ZUNO_FIELD(f, key);
  }
};
