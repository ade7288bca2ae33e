#pragma once

#include <cstdint>
#include <string>

// The kinds of row of the attestation form; also the tag of a row's text field.
namespace ZunoAttestationRowType {
inline constexpr int64_t kPlain = 0;       // a display row (not produced by the form)
inline constexpr int64_t kRealName = 1;    // editable
inline constexpr int64_t kPhone = 2;       // display
inline constexpr int64_t kCardType = 3;    // display, opens the picker
inline constexpr int64_t kCardNumber = 4;  // editable
inline constexpr int64_t kCapture = 5;     // editable, with the code button
inline constexpr int64_t kPhotos = 6;      // the photo cell
}  // namespace ZunoAttestationRowType

// An editable row of the attestation form: title, placeholder, the current text and the row
// kind (ZunoAttestationRowType).
class ZunoUserAttestationModel {
 public:
  ZunoUserAttestationModel(std::string title,
                           std::string placeholder,
                           std::string text,
                           int64_t type)
      : title(std::move(title)),
        placeholder(std::move(placeholder)),
        text(std::move(text)),
        type(type) {}

  std::string title;
  std::string placeholder;
  std::string text;
  int64_t type = 0;
};
