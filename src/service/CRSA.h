#pragma once

#include <cstddef>
#include <optional>
#include <string>

// RSA over PEM key files in the app's Documents folder ("public_key.pem", "private_key.pem").
// Key type 0 is the public key, 1 the private key. Encryption with the public key and
// decryption with the private key are supported; the signing-style directions (private-key
// encryption, public-key decryption) answer nothing.
class CRSA {
 public:
  static CRSA& shareInstance();

  bool importRSAKeyWithType(int keyType);
  // Base64 of the one-block PKCS#1 v1.5 cipher of the text's bytes.
  std::optional<std::string> encryptByRsa(const std::string& text, int keyType);
  std::optional<std::string> decryptByRsa(const std::string& base64, int keyType);
  // Key size in bytes less 11 for the PKCS#1 padding codes 1 and 2, the key size otherwise.
  std::optional<size_t> getBlockSizeWithRSA_PADDING_TYPE(int paddingType) const;

 private:
  std::string pem_;
  int keyType_ = -1;
};
