#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Digests, message authentication, symmetric and RSA encryption, Base64 and random bytes over
// OpenSSL libcrypto. Nothing here throws: a failure answers std::nullopt and, when `error` is
// given, a short English reason in it (never key material or plain text).
class Crypto {
 public:
  using Bytes = std::vector<uint8_t>;
  using ByteView = std::span<const uint8_t>;

  // The bytes of a text as a byte view (no copy) or a byte vector (a copy), and back.
  static ByteView view(std::string_view text);
  static Bytes bytes(std::string_view text);
  static std::string text(ByteView bytes);
  // Lower-case hexadecimal digits of the bytes.
  static std::string toHex(ByteView bytes);

  // ---- Digests (lower-case hexadecimal) -----------------------------------------------------

  static Bytes md5(ByteView data);
  static std::string md5Hex(ByteView data);
  static std::string md5Hex(std::string_view text);
  static Bytes sha256(ByteView data);
  static std::string sha256Hex(ByteView data);
  static std::string sha256Hex(std::string_view text);

  static Bytes hmacSha256(ByteView key, ByteView message);
  static std::string hmacSha256Hex(std::string_view key, std::string_view message);

  // ---- AES in CBC mode with PKCS#7 padding --------------------------------------------------

  // The key's length picks the cipher: 16 bytes AES-128, 24 AES-192, 32 AES-256; any other
  // length is refused. The initialisation vector is 16 bytes; an empty one means all zeros.
  static std::optional<Bytes> aesCbcEncrypt(ByteView key,
                                            ByteView iv,
                                            ByteView plain,
                                            std::string* error = nullptr);
  // Refuses a cipher text whose length is not a whole number of blocks, and a wrong key or
  // damaged data that leaves no valid padding.
  static std::optional<Bytes> aesCbcDecrypt(ByteView key,
                                            ByteView iv,
                                            ByteView cipher,
                                            std::string* error = nullptr);

  // ---- RSA, PKCS#1 v1.5 ---------------------------------------------------------------------

  // Public keys may be PEM "PUBLIC KEY" (SubjectPublicKeyInfo) or "RSA PUBLIC KEY" (PKCS#1),
  // or the bare Base64 body of either; line breaks inside the body may be missing or
  // different. Private keys may be PEM "PRIVATE KEY" (PKCS#8) or "RSA PRIVATE KEY".
  //
  // Encrypts `plain` in blocks of (key size - 11) bytes, each block to one key-size block, and
  // concatenates the blocks. An empty plain text gives an empty cipher text.
  static std::optional<Bytes> rsaPublicEncrypt(ByteView plain,
                                               std::string_view publicKeyPem,
                                               std::string* error = nullptr);
  // The inverse: the cipher text must be a whole number of key-size blocks.
  static std::optional<Bytes> rsaPrivateDecrypt(ByteView cipher,
                                                std::string_view privateKeyPem,
                                                std::string* error = nullptr);
  // rsaPublicEncrypt of the text's UTF-8 bytes, as Base64 text (how the login password travels).
  static std::optional<std::string> rsaEncryptToBase64(std::string_view plainText,
                                                       std::string_view publicKeyPem,
                                                       std::string* error = nullptr);
  // Base64 text from rsaEncryptToBase64 back to the plain text.
  static std::optional<std::string> rsaDecryptFromBase64(std::string_view base64Cipher,
                                                         std::string_view privateKeyPem,
                                                         std::string* error = nullptr);
  // Size in bytes of the RSA key in the PEM text (public or private), nullopt if unreadable.
  static std::optional<std::size_t> rsaKeySize(std::string_view pem);

  struct RsaKeyPair {
    std::string publicKeyPem;   // "-----BEGIN PUBLIC KEY-----"
    std::string privateKeyPem;  // "-----BEGIN PRIVATE KEY-----" (PKCS#8, unencrypted)
  };
  // A new key pair with public exponent 65537. `bits` must be 1024 to 16384.
  static std::optional<RsaKeyPair> generateRsaKeyPair(int bits = 2048,
                                                      std::string* error = nullptr);

  // ---- Base64 (RFC 4648, alphabet A-Z a-z 0-9 + /, "=" padding) -----------------------------

  static std::string base64Encode(ByteView data);
  static std::string base64Encode(std::string_view text);
  // ASCII white space (line breaks of wrapped Base64) is skipped. The final padding may be left
  // out. Refused: any other character outside the alphabet, "=" anywhere but at the end, and a
  // length that leaves a single character over.
  static std::optional<Bytes> base64Decode(std::string_view text);

  // ---- Randomness ---------------------------------------------------------------------------

  // Bytes from the cryptographically secure generator; nullopt only if it cannot be seeded.
  static std::optional<Bytes> randomBytes(std::size_t count);
};

}  // namespace base
