#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "model/ZunoBaseModel.h"

// The identity attestation's state: the "data" of "/api/identify/checkStatus". `status` 0
// under review, 1 passed, 2 failed (see `remark`), 3 not applied.
class ZunoAttestationCheck : public ZunoBaseModel {
 public:
  int64_t status = 0;
  std::string remark;
  // Whether the reply gave a status: one that is null, or missing, gives none, and the check
  // says nothing (its status 0 would read as "under review"). Neither does a text that is not
  // wholly a decimal number ("x3", control characters, a page of text): read by the text rules
  // it would be 0, or the number it happens to open with.
  bool hasStatus = false;

  void describeFields(ZunoModelFields& f) override {
    f.custom(
        "status",
        [this](const base::Value& v) {
          // A status of another shape maps as none, as a null does: the caller says the data
          // is wrong, rather than the mapping failing as a request that went wrong does.
          hasStatus =
              (!v.isString() || wholeDecimal(v.string())) && ZunoModelFields::assign(v, status);
          return true;
        },
        [this] { return base::Value(status); });
    ZUNO_FIELD(f, remark);
  }

 private:
  static bool wholeDecimal(const std::string& text) {
    const char* end = text.data() + text.size();
    int64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
  }
};
