/*
 * Wraps OpenSSL for digests, HMAC, AES-CBC, random bytes and RSA encryption with PKCS#1 v1.5
 * padding, plus a Base64 codec written here. Every OpenSSL object is owned by a unique_ptr with a
 * matching free deleter, so early returns release it. Failures return an empty result or nullopt;
 * the optional `error` gets a reason through fail(), which also empties the thread's error queue.
 * RSA keys are read as PEM, tidied first by normalizedPem(), or as bare Base64 DER, through
 * decodeKey(), then checked to be RSA. Long inputs are fed in chunks that fit OpenSSL's int
 * lengths.
 */
#include "platform/base/Crypto.h"

#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace base {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
struct DecoderCtxFree {
  void operator()(OSSL_DECODER_CTX* p) const { OSSL_DECODER_CTX_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using DecoderCtxPtr = std::unique_ptr<OSSL_DECODER_CTX, DecoderCtxFree>;

// OpenSSL keeps a per-thread error queue; each failure empties it so that a later, unrelated
// call never reports a stale reason.
template <typename T>
std::optional<T> fail(std::string* error, std::string_view reason) {
  // The most recent entry in the queue gives the detail. When the code is 0, only `reason` is
  // reported, with no parenthesis.
  const unsigned long code = ERR_peek_last_error();
  if (error != nullptr) {
    *error = std::string(reason);
    if (code != 0) {
      std::array<char, 256> buffer{};
      ERR_error_string_n(code, buffer.data(), buffer.size());
      *error += " (";
      *error += buffer.data();
      *error += ")";
    }
  }
  ERR_clear_error();
  return std::nullopt;
}

// Returns an empty vector on failure. Otherwise the maximum-size buffer is cut down to the digest
// length, 16 bytes for MD5 and 32 for SHA-256.
Crypto::Bytes digest(const EVP_MD* md, Crypto::ByteView data) {
  Crypto::Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1) {
    ERR_clear_error();
    return {};
  }
  out.resize(length);
  return out;
}

// The key length alone picks the variant. Any other length gives null, which aesCbc reports as an
// error.
const EVP_CIPHER* aesCbcFor(std::size_t keyLength) {
  switch (keyLength) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

std::optional<Crypto::Bytes> aesCbc(bool encrypt,
                                    Crypto::ByteView key,
                                    Crypto::ByteView iv,
                                    Crypto::ByteView input,
                                    std::string* error) {
  constexpr std::size_t kBlock = 16;
  const EVP_CIPHER* cipher = aesCbcFor(key.size());
  if (cipher == nullptr) {
    return fail<Crypto::Bytes>(error, "AES key must be 16, 24 or 32 bytes");
  }
  // An empty IV means a block of zeros; any other IV must be exactly 16 bytes.
  std::array<uint8_t, kBlock> ivBlock{};
  if (!iv.empty()) {
    if (iv.size() != kBlock) {
      return fail<Crypto::Bytes>(error, "AES initialisation vector must be 16 bytes");
    }
    std::copy(iv.begin(), iv.end(), ivBlock.begin());
  }
  // A cipher text must be a nonzero whole number of 16-byte blocks, so an empty input is refused
  // on decryption only.
  if (!encrypt && (input.empty() || input.size() % kBlock != 0)) {
    return fail<Crypto::Bytes>(error, "AES cipher text is not a whole number of blocks");
  }
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), ivBlock.data(),
                                encrypt ? 1 : 0) != 1) {
    return fail<Crypto::Bytes>(error, "AES set-up failed");
  }
  // Padding adds at most one block. For example, 20 bytes encrypt to 32, 32 bytes to 48, and an
  // empty input to one 16-byte block produced in the final step.
  Crypto::Bytes out(input.size() + kBlock);
  std::size_t written = 0;
  // EVP lengths are int: feed very large inputs in pieces.
  constexpr std::size_t kChunk = 1u << 30;
  for (std::size_t pos = 0; pos < input.size(); pos += kChunk) {
    const std::size_t n = std::min(kChunk, input.size() - pos);
    int produced = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data() + written, &produced, input.data() + pos,
                         static_cast<int>(n)) != 1) {
      return fail<Crypto::Bytes>(error, "AES failed");
    }
    written += static_cast<std::size_t>(produced);
  }
  int produced = 0;
  // On encryption the final step writes the padding block. On decryption it checks and strips the
  // padding, so a wrong key usually fails here.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &produced) != 1) {
    return fail<Crypto::Bytes>(
        error,
        encrypt ? "AES failed" : "AES decryption found no valid padding (wrong key or data)");
  }
  written += static_cast<std::size_t>(produced);
  out.resize(written);
  return out;
}

// A PEM text as OpenSSL reads it best: the armour lines on their own lines and the Base64 body
// in 64-character lines, whatever line breaks (or none) it came with.
std::string normalizedPem(std::string_view pem) {
  const std::size_t begin = pem.find("-----BEGIN ");
  if (begin == std::string_view::npos) {
    return std::string(pem);
  }
  // The offsets 11, 5 and 9 are the lengths of "-----BEGIN ", "-----" and "-----END ". If any
  // marker is missing, the text is returned unchanged.
  const std::size_t beginEnd = pem.find("-----", begin + 11);
  if (beginEnd == std::string_view::npos) {
    return std::string(pem);
  }
  const std::size_t bodyStart = beginEnd + 5;
  const std::size_t end = pem.find("-----END ", bodyStart);
  if (end == std::string_view::npos) {
    return std::string(pem);
  }
  const std::size_t endEnd = pem.find("-----", end + 9);
  if (endEnd == std::string_view::npos) {
    return std::string(pem);
  }
  const std::string_view body = pem.substr(bodyStart, end - bodyStart);
  if (body.find(':') != std::string_view::npos) {
    return std::string(pem);  // encapsulated headers (encrypted keys): leave as given
  }
  std::string compact;
  for (const char c : body) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      compact.push_back(c);
    }
  }
  // Any text before the BEGIN line or after the END line's closing dashes is dropped. For example,
  // a key written all on one line becomes the header, the body in 64-character lines, and the
  // footer, each ending in a newline.
  std::string out(pem.substr(begin, bodyStart - begin));
  out.push_back('\n');
  for (std::size_t i = 0; i < compact.size(); i += 64) {
    out.append(compact, i, 64);
    out.push_back('\n');
  }
  out.append(pem.substr(end, endEnd + 5 - end));
  out.push_back('\n');
  return out;
}

// The decoder accepts only RSA keys with the requested selection. On failure, anything the decoder
// may already have put in `raw` is freed, and null is returned.
PkeyPtr decodeKey(const uint8_t* data, std::size_t size, const char* inputType, int selection) {
  EVP_PKEY* raw = nullptr;
  DecoderCtxPtr ctx(
      OSSL_DECODER_CTX_new_for_pkey(&raw, inputType, nullptr, "RSA", selection, nullptr, nullptr));
  if (!ctx) {
    return nullptr;
  }
  const unsigned char* p = data;
  std::size_t left = size;
  if (OSSL_DECODER_from_data(ctx.get(), &p, &left) != 1) {
    EVP_PKEY_free(raw);
    return nullptr;
  }
  return PkeyPtr(raw);
}

PkeyPtr loadRsaKey(std::string_view pem, bool privateKey, std::string* error) {
  const int selection = privateKey ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
  PkeyPtr key;
  // The BEGIN marker alone decides between PEM and DER. Text without it that is not valid Base64
  // leaves the key null and falls through to the error below.
  if (pem.find("-----BEGIN ") != std::string_view::npos) {
    const std::string text = normalizedPem(pem);
    key = decodeKey(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "PEM", selection);
  } else if (const auto der = Crypto::base64Decode(pem)) {
    key = decodeKey(der->data(), der->size(), "DER", selection);
  }
  // On failure, fail<int> is used only to fill `error` and clear the queue; its return value is
  // discarded.
  if (!key || EVP_PKEY_is_a(key.get(), "RSA") != 1) {
    fail<int>(error, privateKey ? "unreadable RSA private key" : "unreadable RSA public key");
    return nullptr;
  }
  ERR_clear_error();  // the decoder may leave notes from the formats it tried first
  return key;
}

std::optional<std::string> pemOf(EVP_PKEY* key, bool privateKey) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio) {
    return std::nullopt;
  }
  // The private key is written without a cipher, so the PEM is unencrypted.
  const int ok =
      privateKey ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                 : PEM_write_bio_PUBKEY(bio.get(), key);
  if (ok != 1) {
    return std::nullopt;
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  if (length <= 0 || data == nullptr) {
    return std::nullopt;
  }
  // The text is copied out of the memory BIO's buffer before the BIO is freed at return.
  return std::string(data, static_cast<std::size_t>(length));
}

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for anything outside the standard alphabet, including '=' and white space, which
// base64Decode handles before calling this.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return -1;
}

}  // namespace

Crypto::ByteView Crypto::view(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

Crypto::Bytes Crypto::bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

std::string Crypto::text(ByteView data) {
  return std::string(data.begin(), data.end());
}

std::string Crypto::toHex(ByteView data) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (const uint8_t b : data) {
    // Each byte becomes two lowercase digits, high nibble first; 0xA7 gives "a7".
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

Crypto::Bytes Crypto::md5(ByteView data) {
  return digest(EVP_md5(), data);
}

std::string Crypto::md5Hex(ByteView data) {
  return toHex(md5(data));
}

std::string Crypto::md5Hex(std::string_view text) {
  return md5Hex(view(text));
}

Crypto::Bytes Crypto::sha256(ByteView data) {
  return digest(EVP_sha256(), data);
}

std::string Crypto::sha256Hex(ByteView data) {
  return toHex(sha256(data));
}

std::string Crypto::sha256Hex(std::string_view text) {
  return sha256Hex(view(text));
}

Crypto::Bytes Crypto::hmacSha256(ByteView key, ByteView message) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  // HMAC() takes an int key length; keys longer than a block are hashed first, so hashing a
  // huge key ourselves gives the same result.
  Bytes hashedKey;
  if (key.size() > INT_MAX) {
    hashedKey = sha256(key);
    key = hashedKey;
  }
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(),
           out.data(), &length) == nullptr) {
    ERR_clear_error();
    // An empty vector means failure, as in digest().
    return {};
  }
  out.resize(length);
  return out;
}

std::string Crypto::hmacSha256Hex(std::string_view key, std::string_view message) {
  return toHex(hmacSha256(view(key), view(message)));
}

std::optional<Crypto::Bytes> Crypto::aesCbcEncrypt(ByteView key,
                                                   ByteView iv,
                                                   ByteView plain,
                                                   std::string* error) {
  return aesCbc(true, key, iv, plain, error);
}

std::optional<Crypto::Bytes> Crypto::aesCbcDecrypt(ByteView key,
                                                   ByteView iv,
                                                   ByteView cipher,
                                                   std::string* error) {
  return aesCbc(false, key, iv, cipher, error);
}

std::optional<Crypto::Bytes> Crypto::rsaPublicEncrypt(ByteView plain,
                                                      std::string_view publicKeyPem,
                                                      std::string* error) {
  const PkeyPtr key = loadRsaKey(publicKeyPem, false, error);
  if (!key) {
    return std::nullopt;
  }
  const auto keySize = static_cast<std::size_t>(EVP_PKEY_get_size(key.get()));
  // Each block of plaintext carries 11 bytes of padding overhead.
  constexpr std::size_t kPadding = 11;  // PKCS#1 v1.5 overhead per block
  if (keySize <= kPadding) {
    return fail<Bytes>(error, "RSA key too small");
  }
  // For a 2048-bit key, keySize is 256 and blockSize 245. A 500-byte plaintext splits into 245,
  // 245 and 10 bytes, which encrypt to 3 × 256 = 768 bytes. An empty plaintext gives an empty
  // result without any encryption call.
  const std::size_t blockSize = keySize - kPadding;
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    return fail<Bytes>(error, "RSA set-up failed");
  }
  Bytes out;
  out.reserve((plain.size() + blockSize - 1) / blockSize * keySize);
  for (std::size_t pos = 0; pos < plain.size(); pos += blockSize) {
    const std::size_t n = std::min(blockSize, plain.size() - pos);
    const std::size_t at = out.size();
    out.resize(at + keySize);
    std::size_t produced = keySize;
    if (EVP_PKEY_encrypt(ctx.get(), out.data() + at, &produced, plain.data() + pos, n) != 1) {
      return fail<Bytes>(error, "RSA encryption failed");
    }
    // The output is cut down to what OpenSSL reports actually writing for this block.
    out.resize(at + produced);
  }
  return out;
}

std::optional<Crypto::Bytes> Crypto::rsaPrivateDecrypt(ByteView cipher,
                                                       std::string_view privateKeyPem,
                                                       std::string* error) {
  const PkeyPtr key = loadRsaKey(privateKeyPem, true, error);
  if (!key) {
    return std::nullopt;
  }
  const auto keySize = static_cast<std::size_t>(EVP_PKEY_get_size(key.get()));
  // Each keySize block decrypts on its own and the plaintexts are joined, so 768 bytes under a
  // 256-byte key means three blocks. An empty cipher text passes this test and gives an empty
  // result.
  if (keySize == 0 || cipher.size() % keySize != 0) {
    return fail<Bytes>(error, "RSA cipher text is not a whole number of key-size blocks");
  }
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    return fail<Bytes>(error, "RSA set-up failed");
  }
  Bytes out;
  out.reserve(cipher.size());
  for (std::size_t pos = 0; pos < cipher.size(); pos += keySize) {
    const std::size_t at = out.size();
    out.resize(at + keySize);
    std::size_t produced = keySize;
    if (EVP_PKEY_decrypt(ctx.get(), out.data() + at, &produced, cipher.data() + pos, keySize) !=
        1) {
      return fail<Bytes>(error, "RSA decryption failed (wrong key or damaged data)");
    }
    out.resize(at + produced);
  }
  return out;
}

std::optional<std::string> Crypto::rsaEncryptToBase64(std::string_view plainText,
                                                      std::string_view publicKeyPem,
                                                      std::string* error) {
  const auto cipher = rsaPublicEncrypt(view(plainText), publicKeyPem, error);
  if (!cipher) {
    return std::nullopt;
  }
  return base64Encode(ByteView(*cipher));
}

std::optional<std::string> Crypto::rsaDecryptFromBase64(std::string_view base64Cipher,
                                                        std::string_view privateKeyPem,
                                                        std::string* error) {
  // Invalid Base64 is reported here; the other failures below have already filled `error`.
  const auto cipher = base64Decode(base64Cipher);
  if (!cipher) {
    return fail<std::string>(error, "RSA cipher text is not valid Base64");
  }
  const auto plain = rsaPrivateDecrypt(*cipher, privateKeyPem, error);
  if (!plain) {
    return std::nullopt;
  }
  return text(*plain);
}

std::optional<std::size_t> Crypto::rsaKeySize(std::string_view pem) {
  // The public selection is tried first, then the key-pair selection, and errors go unreported.
  // The size is in bytes, so a 2048-bit key gives 256.
  PkeyPtr key = loadRsaKey(pem, false, nullptr);
  if (!key) {
    key = loadRsaKey(pem, true, nullptr);
  }
  if (!key) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(EVP_PKEY_get_size(key.get()));
}

std::optional<Crypto::RsaKeyPair> Crypto::generateRsaKeyPair(int bits, std::string* error) {
  // Sizes outside 1024..16384 bits are refused before any generation is attempted.
  if (bits < 1024 || bits > 16384) {
    return fail<RsaKeyPair>(error, "RSA key size must be 1024 to 16384 bits");
  }
  PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)));
  if (!key) {
    return fail<RsaKeyPair>(error, "RSA key generation failed");
  }
  auto publicPem = pemOf(key.get(), false);
  auto privatePem = pemOf(key.get(), true);
  if (!publicPem || !privatePem) {
    return fail<RsaKeyPair>(error, "RSA key could not be written as PEM");
  }
  return RsaKeyPair{std::move(*publicPem), std::move(*privatePem)};
}

std::string Crypto::base64Encode(ByteView data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Every 3 bytes become 4 characters, each taking 6 bits of the 24-bit value v, starting from the
  // top.
  for (; i + 3 <= data.size(); i += 3) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out.push_back(kBase64Alphabet[(v >> 18) & 0x3F]);
    out.push_back(kBase64Alphabet[(v >> 12) & 0x3F]);
    out.push_back(kBase64Alphabet[(v >> 6) & 0x3F]);
    out.push_back(kBase64Alphabet[v & 0x3F]);
  }
  // One byte left over gives two characters and "==", two give three characters and "=". For
  // example, "M" (0x4D) gives v = 0x4D0000, so 19 → 'T' and 16 → 'Q', and the result is "TQ==".
  const std::size_t rest = data.size() - i;
  if (rest > 0) {
    uint32_t v = uint32_t{data[i]} << 16;
    if (rest == 2) {
      v |= uint32_t{data[i + 1]} << 8;
    }
    out.push_back(kBase64Alphabet[(v >> 18) & 0x3F]);
    out.push_back(kBase64Alphabet[(v >> 12) & 0x3F]);
    out.push_back(rest == 2 ? kBase64Alphabet[(v >> 6) & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

std::string Crypto::base64Encode(std::string_view text) {
  return base64Encode(view(text));
}

std::optional<Crypto::Bytes> Crypto::base64Decode(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t accumulator = 0;
  int count = 0;    // alphabet characters in the current group
  int padding = 0;  // "=" seen; after one only "=" and white space may follow
  for (const char c : text) {
    // White space is skipped anywhere, including inside groups and between padding characters.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
      continue;
    }
    if (c == '=') {
      ++padding;
      continue;
    }
    const int value = base64Value(c);
    // An alphabet character after any '=' makes the whole input invalid, so "TQ==TQ==" is refused.
    if (value < 0 || padding > 0) {
      return std::nullopt;
    }
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      out.push_back(static_cast<uint8_t>(accumulator >> 16));
      out.push_back(static_cast<uint8_t>(accumulator >> 8));
      out.push_back(static_cast<uint8_t>(accumulator));
      accumulator = 0;
      count = 0;
    }
  }
  // count is how many characters the last group had. 0 allows no padding; 2 takes the top 8 of 12
  // bits and allows none or "=="; 3 takes 16 of 18 bits and allows none or "="; a lone character
  // is invalid. For example, "TQ==" gives 19 << 6 | 16 = 1232, and 1232 >> 4 = 77 = 'M'.
  switch (count) {
    case 0:
      if (padding != 0) {
        return std::nullopt;
      }
      break;
    case 2:
      if (padding != 0 && padding != 2) {
        return std::nullopt;
      }
      out.push_back(static_cast<uint8_t>(accumulator >> 4));
      break;
    case 3:
      if (padding != 0 && padding != 1) {
        return std::nullopt;
      }
      out.push_back(static_cast<uint8_t>(accumulator >> 10));
      out.push_back(static_cast<uint8_t>(accumulator >> 2));
      break;
    default:
      return std::nullopt;
  }
  return out;
}

std::optional<Crypto::Bytes> Crypto::randomBytes(std::size_t count) {
  // A count of 0 skips the loop and returns an empty vector; nullopt appears only when RAND_bytes
  // fails.
  Bytes out(count);
  constexpr std::size_t kChunk = 1u << 30;
  for (std::size_t pos = 0; pos < count; pos += kChunk) {
    const std::size_t n = std::min(kChunk, count - pos);
    if (RAND_bytes(out.data() + pos, static_cast<int>(n)) != 1) {
      ERR_clear_error();
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace base
