#pragma once

#include <cstdint>
#include <string>

// A display row of the attestation form: a type text, a detail text and the row kind
// (ZunoAttestationRowType).
class ZunoUserAttestationNormalModel {
 public:
  ZunoUserAttestationNormalModel(std::string typeString, std::string detailString, int64_t type)
      : typeString(std::move(typeString)), detailString(std::move(detailString)), type(type) {}

  std::string typeString;
  std::string detailString;
  int64_t type = 0;
};
