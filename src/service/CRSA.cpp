#include "service/CRSA.h"

#include "platform/base/AppFolders.h"
#include "platform/base/Crypto.h"
#include "platform/base/FileUtil.h"

CRSA& CRSA::shareInstance() {
  static CRSA instance;
  return instance;
}

bool CRSA::importRSAKeyWithType(int keyType) {
  auto path = base::AppFolders::documents() / (keyType == 0 ? "public_key.pem" : "private_key.pem");
  // No key file is the usual case (no key was put there), and one that cannot be read is no
  // key either: the caller's encryption answers nothing, which is its failure.
  auto text = base::FileUtil::readFile(path);
  if (!text || !base::Crypto::rsaKeySize(*text))
    return false;
  pem_ = *text;
  keyType_ = keyType;
  return true;
}

std::optional<std::string> CRSA::encryptByRsa(const std::string& text, int keyType) {
  if (keyType != 0 || !importRSAKeyWithType(keyType))
    return std::nullopt;
  auto size = base::Crypto::rsaKeySize(pem_);
  if (!size || text.size() > *size - 11)
    return std::nullopt;
  return base::Crypto::rsaEncryptToBase64(text, pem_);
}

std::optional<std::string> CRSA::decryptByRsa(const std::string& base64, int keyType) {
  if (keyType != 1 || !importRSAKeyWithType(keyType))
    return std::nullopt;
  auto plain = base::Crypto::rsaDecryptFromBase64(base64, pem_);
  if (!plain)
    return std::nullopt;
  return plain->substr(0, plain->find('\0'));
}

std::optional<size_t> CRSA::getBlockSizeWithRSA_PADDING_TYPE(int paddingType) const {
  auto size = base::Crypto::rsaKeySize(pem_);
  if (!size)
    return std::nullopt;
  return (paddingType == 1 || paddingType == 2) ? *size - 11 : *size;
}
