#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Value.h"

// What every signed request is built from: the common parameters, the signature, the query
// text and the URL encoding (class operations only).
//
// Parameters are a base::Value::Dictionary whose values are texts; the query builder also
// takes arrays under keys ending in "[]".
//
// The client key ("appkey", 16 lower-case hex digits) and its secret (32 lower-case hex
// digits) are build settings (CMake cache variables CASTNOVA_CLIENT_KEY and
// CASTNOVA_CLIENT_SECRET). The secret is never sent and never logged: it is only appended to
// the text that is signed.
class ZunoApiV2Helper {
 public:
  using Params = base::Value::Dictionary;

  // "platform" "ios", "scale" (screen scale as an integer), "device" ("pad"/"phone", from the
  // flag ZunoLiveConfig records when first created), "appkey", "ts" (whole seconds since 1970,
  // from base::Clock), "actionKey" "appkey", "build" (the bundle version) and, when the stored
  // access key is not empty, "access_key".
  static Params authenticationParams();
  // Adds "access_key" when the stored access key is not empty.
  static void authenAccessKeyParams(Params& params);

  // Keys in character-code order; "api" skipped; "k[]" with an array writes one pair per sorted
  // element; a text value writes "key=value" (both encoded); other values write nothing; "&"
  // follows every key but the last, whether or not it wrote a pair.
  static std::string buildQueryString(const Params& params);

  // A multipart/form-data body with the boundary "AaB03x": each parameter except "img_file" as
  // a form-data part, then (when "img_file" holds bytes, an already encoded JPEG picture) a file
  // part named "img_file" whose file name is the parameter "picFilePath".
  static std::string buildImageQueryData(const Params& params);

  // Percent-encodes every byte but A-Z a-z 0-9 "-" "." "_" "~", upper-case hex digits.
  static std::string encodeUrl(std::string_view text);

  // The "sign" value: keys sorted ignoring case, "key=encoded value" joined by "&", the client
  // secret of the "appkey" value appended, MD5, lower-case hex. Values that are not text cannot
  // be signed and are left out.
  static std::string createSign(const Params& params);
  // The client secret of a client key (the build's secret for any key).
  static std::string getSecretByKey(std::string_view clientKey);
  // MD5 of the UTF-8 bytes (up to the first zero byte), 32 upper-case hex digits.
  static std::string createMD5(std::string_view text);

  // Digest and cipher routines that no request uses.
  // SHA-256 of text followed by key, 64 lower-case hex digits.
  static std::string SHA265(std::string_view text, std::string_view key);
  // HMAC-SHA-256 of text with key (both up to the first zero byte), 64 lower-case hex digits.
  static std::string createHMAC(std::string_view text, std::string_view key);
  // AES-CBC with PKCS#7 padding, key and IV as the texts' bytes; nullopt when the cipher
  // refuses them (a key that is not 16, 24 or 32 bytes, an IV that is not 16 bytes).
  static std::optional<std::vector<uint8_t>> AES128EncryptString(std::string_view text,
                                                                 std::string_view key,
                                                                 std::string_view iv);

  // The build's client key (sent as "appkey").
  static std::string clientKey();
  // The screen's scale factor sent as "scale" (2 unless the app sets the real screen's).
  static double screenScale();
  static void setScreenScale(double scale);
};
