#pragma once

#include <cstdint>
#include <string>

// The answer of one ID photo upload: where the server keeps the photo and its id, which the
// attestation form sends back.
class ZunoUploadImageModel {
 public:
  std::string image_url;
  int64_t image_id = 0;
};
