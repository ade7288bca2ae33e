#include "platform/base/Crypto.h"

#include <gtest/gtest.h>

#include <string>

using base::Crypto;

namespace {

// A fixed 1024-bit test key, in the three forms that servers hand out.
constexpr const char* kPrivatePem = R"(-----BEGIN RSA PRIVATE KEY-----
MIICXAIBAAKBgQDTpQ0eq/54Lh9u5SUVEOR30/KSUlltOJCQqpGt/2TtkjaVOONi
/ONTjN1enhYomqfv58jALxoRdqeUVftwifbQ56irGda5ImUh1te0NeE/UZVdZnEM
sCVCyldxHmtdMEKAj1wryU0E9c7iMt1dGwGnft5eTv1JTqhwsrUGgjCf1QIDAQAB
AoGBAJ7Wc0c+q8dETkDq5m6t89lejuFzvjuzRQPdj2G3l+aYYjCRtk3XH0DYKldV
a6njkAADw21ArF7I3zH7aa5nTHzUtc3FTUVuGCo5EYKHEgQxJdvQbjjzZM1z9G4Q
iVwV7yQIp+9LvPtMQvAUuhN+xQlHmoNRhcqecVqg0D9GFNetAkEA7hLfxCv2TluU
I6roBgtiMGW7o5IadvolDr5oP9VsnSE5doBPw72fiXuAk2VcHbKIrvMI/syPG0Fg
/GAxvgNgiwJBAOOUuuBa3kArghuF4r8vKsOfpTnjxjfo/qKZfMQLROmTc4QpdWpM
YOTHsoIDhgv6jp0u/x71Cu/hXpiMyF3erR8CQDLENZEoarpkzt8YN6fqT4LQfsWv
hxMt3i8ZrTNHeIS9K/q3+8paqiVv/4fuykjO5FSiIJ3s0utV8q9+d7z0DWcCQH3e
qckimN/W8Hv2feWN2dIefwzYjK4poIQf7iCjtvaVBgPnxjgHjGOci39bIY2Ig84t
yw69KtJnzKEE5GD+orMCQG70zqHpEGJmYHst71dRz85CY08PZQ6basjFeWebASkp
ZASGSG+p7X3cE0xFm4IGiEXkno9MqUG7OTTZpuFFEeA=
-----END RSA PRIVATE KEY-----
)";

constexpr const char* kPublicPem = R"(-----BEGIN PUBLIC KEY-----
MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDTpQ0eq/54Lh9u5SUVEOR30/KS
UlltOJCQqpGt/2TtkjaVOONi/ONTjN1enhYomqfv58jALxoRdqeUVftwifbQ56ir
Gda5ImUh1te0NeE/UZVdZnEMsCVCyldxHmtdMEKAj1wryU0E9c7iMt1dGwGnft5e
Tv1JTqhwsrUGgjCf1QIDAQAB
-----END PUBLIC KEY-----
)";

constexpr const char* kPkcs1PublicPem = R"(-----BEGIN RSA PUBLIC KEY-----
MIGJAoGBANOlDR6r/nguH27lJRUQ5HfT8pJSWW04kJCqka3/ZO2SNpU442L841OM
3V6eFiiap+/nyMAvGhF2p5RV+3CJ9tDnqKsZ1rkiZSHW17Q14T9RlV1mcQywJULK
V3Eea10wQoCPXCvJTQT1zuIy3V0bAad+3l5O/UlOqHCytQaCMJ/VAgMBAAE=
-----END RSA PUBLIC KEY-----
)";

// The SPKI key as some servers send it: on one line, or without its armour.
std::string oneLine(std::string pem) {
  std::string out;
  for (const char c : pem) {
    if (c != '\n') {
      out.push_back(c);
    }
  }
  return out;
}

constexpr const char* kBareBase64Public =
    "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDTpQ0eq/54Lh9u5SUVEOR30/KSUlltOJCQqpGt/2TtkjaVOONi"
    "/ONTjN1enhYomqfv58jALxoRdqeUVftwifbQ56irGda5ImUh1te0NeE/UZVdZnEMsCVCyldxHmtdMEKAj1wryU0E9c7"
    "iMt1dGwGnft5eTv1JTqhwsrUGgjCf1QIDAQAB";

Crypto::Bytes fromHex(std::string_view hex) {
  Crypto::Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

TEST(CryptoTest, DigestsMatchKnownVectors) {
  struct Case {
    std::string input;
    std::string md5;
    std::string sha256;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
       "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"},
      {"中文", "a7bac2239fcdcb3a067903d8077c4a07",
       "72726d8818f693066ceb69afa364218b692e62ea92b385782363780f47529c21"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crypto::md5Hex(c.input), c.md5) << c.input;
    EXPECT_EQ(Crypto::md5Hex(Crypto::bytes(c.input)), c.md5) << c.input;
    EXPECT_EQ(Crypto::sha256Hex(c.input), c.sha256) << c.input;
    EXPECT_EQ(Crypto::sha256Hex(Crypto::bytes(c.input)), c.sha256) << c.input;
  }
  // Bytes after a zero byte are hashed too.
  EXPECT_NE(Crypto::md5Hex(std::string("a\0b", 3)), Crypto::md5Hex("a"));
}

TEST(CryptoTest, HmacSha256MatchesKnownVectors) {
  EXPECT_EQ(Crypto::hmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(Crypto::hmacSha256Hex("key", "The quick brown fox jumps over the lazy dog"),
            "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
  EXPECT_EQ(Crypto::toHex(Crypto::hmacSha256(Crypto::Bytes(20, 0x0b), Crypto::view("Hi There"))),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  // A key longer than the hash block is hashed first.
  EXPECT_EQ(Crypto::toHex(Crypto::hmacSha256(
                Crypto::Bytes(131, 0xaa),
                Crypto::view("Test Using Larger Than Block-Size Key - Hash Key First"))),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

class AesTest : public ::testing::Test {
 protected:
  const Crypto::Bytes key128 = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const Crypto::Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
};

TEST_F(AesTest, EncryptsKnownVectorsWithPadding) {
  // The first block is the published CBC vector; the second is the full padding block.
  const auto cipher =
      Crypto::aesCbcEncrypt(key128, iv, fromHex("6bc1bee22e409f96e93d7e117393172a"));
  ASSERT_TRUE(cipher);
  EXPECT_EQ(Crypto::toHex(*cipher),
            "7649abac8119b246cee98e9b12e9197d8964e0b149c10b7b682e6e39aaeb731c");

  const auto empty = Crypto::aesCbcEncrypt(key128, iv, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(Crypto::toHex(*empty), "c84af0b613435d5d9182801a9bd9320b");

  const auto key256 = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const auto hello = Crypto::aesCbcEncrypt(key256, iv, Crypto::view("hello"));
  ASSERT_TRUE(hello);
  EXPECT_EQ(Crypto::toHex(*hello), "11567e234fd4575f682ce39def007307");
}

TEST_F(AesTest, RoundTripsEveryLengthAroundTheBlockSize) {
  const std::string text = "中文 and ASCII, long enough for three blocks!";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const auto plain = Crypto::view(std::string_view(text).substr(0, n));
    const auto cipher = Crypto::aesCbcEncrypt(key128, iv, plain);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->size(), (n / 16 + 1) * 16);
    const auto back = Crypto::aesCbcDecrypt(key128, iv, *cipher);
    ASSERT_TRUE(back);
    EXPECT_EQ(Crypto::text(*back), text.substr(0, n));
  }
  // An empty IV is a zero IV.
  const auto zeroIv = Crypto::aesCbcEncrypt(key128, Crypto::Bytes(16, 0), Crypto::view("x"));
  EXPECT_EQ(Crypto::aesCbcEncrypt(key128, {}, Crypto::view("x")), zeroIv);
}

TEST_F(AesTest, RefusesBadKeysAndDamagedCipherText) {
  const auto cipher = Crypto::aesCbcEncrypt(key128, iv, Crypto::view("secret message"));
  ASSERT_TRUE(cipher);
  std::string error;

  Crypto::Bytes wrongKey = key128;
  wrongKey[0] ^= 0x01;
  EXPECT_FALSE(Crypto::aesCbcDecrypt(wrongKey, iv, *cipher, &error));
  EXPECT_NE(error.find("padding"), std::string::npos) << error;

  Crypto::Bytes damaged = *cipher;
  damaged.back() ^= 0xFF;
  EXPECT_FALSE(Crypto::aesCbcDecrypt(key128, iv, damaged));

  Crypto::Bytes shortened(cipher->begin(), cipher->end() - 1);
  error.clear();
  EXPECT_FALSE(Crypto::aesCbcDecrypt(key128, iv, shortened, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(Crypto::aesCbcDecrypt(key128, iv, {}));

  error.clear();
  EXPECT_FALSE(Crypto::aesCbcEncrypt(Crypto::Bytes(15, 1), iv, Crypto::view("x"), &error));
  EXPECT_NE(error.find("key"), std::string::npos);
  EXPECT_FALSE(Crypto::aesCbcEncrypt(key128, Crypto::Bytes(8, 1), Crypto::view("x")));
  EXPECT_FALSE(Crypto::aesCbcDecrypt(key128, Crypto::Bytes(17, 1), *cipher));
}

TEST(CryptoTest, RsaEncryptsLongTextInBlocksWithEitherPublicKeyForm) {
  // 117 bytes per block for a 1024-bit key: this text needs three blocks.
  std::string text;
  for (int i = 0; i < 22; ++i) {
    text += "密码pass" + std::to_string(i);
  }
  ASSERT_GT(text.size(), 2u * 117u);
  ASSERT_LE(text.size(), 3u * 117u);
  for (const std::string& publicKey : {std::string(kPublicPem), std::string(kPkcs1PublicPem),
                                       oneLine(kPublicPem), std::string(kBareBase64Public)}) {
    std::string error;
    const auto encrypted = Crypto::rsaEncryptToBase64(text, publicKey, &error);
    ASSERT_TRUE(encrypted) << error;
    const auto cipher = Crypto::base64Decode(*encrypted);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->size(), 3u * 128u);
    EXPECT_EQ(Crypto::rsaDecryptFromBase64(*encrypted, kPrivatePem, &error), text) << error;
  }
  EXPECT_EQ(Crypto::rsaKeySize(kPublicPem), 128u);
  EXPECT_EQ(Crypto::rsaKeySize(kPrivatePem), 128u);
  // PKCS#1 v1.5 padding is random: the same text never encrypts the same way twice.
  EXPECT_NE(Crypto::rsaEncryptToBase64("pw", kPublicPem),
            Crypto::rsaEncryptToBase64("pw", kPublicPem));
  EXPECT_EQ(Crypto::rsaEncryptToBase64("", kPublicPem), "");
}

TEST(CryptoTest, GeneratedKeyPairWorksBothWays) {
  std::string error;
  const auto pair = Crypto::generateRsaKeyPair(1024, &error);
  ASSERT_TRUE(pair) << error;
  EXPECT_EQ(pair->publicKeyPem.rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
  EXPECT_EQ(pair->privateKeyPem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  EXPECT_EQ(Crypto::rsaKeySize(pair->publicKeyPem), 128u);

  const std::string text(300, 'x');
  const auto encrypted = Crypto::rsaEncryptToBase64(text, pair->publicKeyPem, &error);
  ASSERT_TRUE(encrypted) << error;
  EXPECT_EQ(Crypto::rsaDecryptFromBase64(*encrypted, pair->privateKeyPem, &error), text) << error;

  // The other key cannot read it back.
  EXPECT_NE(Crypto::rsaDecryptFromBase64(*encrypted, kPrivatePem), text);
  EXPECT_FALSE(Crypto::generateRsaKeyPair(512, &error));
  EXPECT_FALSE(error.empty());
}

TEST(CryptoTest, RsaRefusesBadKeysAndCipherTexts) {
  std::string error;
  for (const char* badKey :
       {"", "not a key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n",
        "-----BEGIN PUBLIC KEY-----\nMIGfMA0"}) {
    error.clear();
    EXPECT_FALSE(Crypto::rsaEncryptToBase64("pw", badKey, &error)) << badKey;
    EXPECT_NE(error.find("RSA public key"), std::string::npos) << error;
  }
  // A private key is not taken where a public key is needed, nor the other way round.
  EXPECT_FALSE(Crypto::rsaDecryptFromBase64("AAAA", kPublicPem));

  const auto encrypted = Crypto::rsaEncryptToBase64("secret", kPublicPem);
  ASSERT_TRUE(encrypted);
  error.clear();
  EXPECT_FALSE(Crypto::rsaDecryptFromBase64("%%%", kPrivatePem, &error));
  EXPECT_NE(error.find("Base64"), std::string::npos);
  auto cipher = *Crypto::base64Decode(*encrypted);
  cipher.pop_back();
  EXPECT_FALSE(Crypto::rsaPrivateDecrypt(cipher, kPrivatePem));
  EXPECT_FALSE(Crypto::rsaPrivateDecrypt(Crypto::Bytes(128, 0xFF), kPrivatePem));  // > modulus
  // Messages never carry key or plain text.
  EXPECT_EQ(error.find("secret"), std::string::npos);
}

TEST(CryptoTest, Base64FollowsRfc4648) {
  struct Case {
    std::string plain;
    std::string encoded;
  };
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"},
                        {"\xFF\xFE\xFD", "//79"},
                        {"中", "5Lit"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Crypto::base64Encode(c.plain), c.encoded);
    const auto decoded = Crypto::base64Decode(c.encoded);
    ASSERT_TRUE(decoded) << c.encoded;
    EXPECT_EQ(Crypto::text(*decoded), c.plain);
  }
}

TEST(CryptoTest, Base64DecodeSkipsLineBreaksAndRefusesBadInput) {
  EXPECT_EQ(Crypto::base64Decode("Zm9v\r\nYmFy\n"), Crypto::bytes("foobar"));
  EXPECT_EQ(Crypto::base64Decode(" Zm9vYg = = "), Crypto::bytes("foob"));
  EXPECT_EQ(Crypto::base64Decode("Zm9vYg"), Crypto::bytes("foob"));  // padding left out
  EXPECT_EQ(Crypto::base64Decode("Zm9vYmE"), Crypto::bytes("fooba"));
  for (const char* bad : {"Z", "Zm9vY", "Zg=", "Zg===", "Zm9=v", "Zg==Zg==", "=", "====", "Zm9v!",
                          "Zm-_", "Zm9v\x80"}) {
    EXPECT_FALSE(Crypto::base64Decode(bad).has_value()) << bad;
  }
}

TEST(CryptoTest, RandomBytesHaveTheAskedLength) {
  const auto a = Crypto::randomBytes(32);
  const auto b = Crypto::randomBytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(Crypto::randomBytes(0)->size(), 0u);
}

}  // namespace
