/*
 * Tests the request helper's pure functions: signing, query strings, URL encoding, digests, the
 * AES cipher, the common authentication parameters, the multipart image body, and the error
 * objects' user info and screen texts. Signing and query building take the same Params but order
 * and filter them differently, so several tests feed one Params to both. ZunoTestHome isolates the
 * shared config, and ScopedManualClock fixes the time that authenticationParams reads.
 */
#include <gtest/gtest.h>

#include "model/ZunoError.h"
#include "platform/base/Clock.h"
#include "platform/base/Crypto.h"
#include "request/ZunoApiV2Helper.h"
#include "tests/service/ZunoTestHome.h"

namespace {

using Params = ZunoApiV2Helper::Params;

// Wraps a C string as a text Value; tests that need non-text values pass ints, nullptr or arrays
// directly.
base::Value text(const char* s) {
  return base::Value(s);
}

// The parameters are given out of order, so the first digest matches only if createSign sorts keys
// before joining them.
TEST(ZunoApiV2HelperTest, SignatureOfTwoParametersMatchesTheSiteRule) {
  // "a=x%20y&b=2" followed by the client secret, MD5 in lower-case hex.
  EXPECT_EQ(ZunoApiV2Helper::createSign({{"b", text("2")}, {"a", text("x y")}}),
            "801fd50b09b1822416fcc90f0b1b00fd");
  // No parameters: the digest of the secret alone.
  EXPECT_EQ(ZunoApiV2Helper::createSign({}), "5add6d32adc79007e4aedf4c53ca5c09");
  // Keys are not encoded; values are.
  EXPECT_EQ(ZunoApiV2Helper::createSign({{"appkey", base::Value(ZunoApiV2Helper::clientKey())},
                                         {"access_key", text("k&y")}}),
            "b3a4a332947ee2789d3bf8c8e20a3573");
}

// One Params gives two orders: "Z" is signed last because case is ignored, but it comes first in
// the query because 'Z' (0x5A) sorts before 'a' (0x61).
TEST(ZunoApiV2HelperTest, SignedTextIgnoresCaseWhileTheQuerySortsByCharacterCode) {
  const Params params = {
      {"Z", text("1")}, {"ts", text("5")}, {"appkey", base::Value(ZunoApiV2Helper::clientKey())}};
  // Signed: appkey, ts, Z (case ignored).
  EXPECT_EQ(ZunoApiV2Helper::createSign(params), "92bff09a8e9501955155a4e363daf24a");
  // Query: upper-case letters before lower-case ones.
  EXPECT_EQ(ZunoApiV2Helper::buildQueryString(params),
            "Z=1&appkey=" + ZunoApiV2Helper::clientKey() + "&ts=5");
}

// The integer under "n" adds nothing to the signed text, not even a separator, so both digests are
// equal.
TEST(ZunoApiV2HelperTest, SignatureLeavesOutValuesThatAreNotText) {
  EXPECT_EQ(ZunoApiV2Helper::createSign({{"b", text("2")}, {"a", text("x y")}, {"n", 5}}),
            ZunoApiV2Helper::createSign({{"b", text("2")}, {"a", text("x y")}}));
}

TEST(ZunoApiV2HelperTest, QueryStringCases) {
  struct Case {
    const char* name;
    Params params;
    std::string expected;
  };
  // Non-text values and "api" behave differently. A number or null still leaves its "&" but no
  // pair ("a=1&&c=3"), while "api" leaves no segment of its own. A trailing "&" after "a=1" comes
  // from the separator written before the next entry. A "[]" key expands an array into one sorted
  // pair per element, each with the encoded key. A mismatched key and value writes an empty
  // segment, hence the leading "&".
  const Case cases[] = {
      {"empty", {}, ""},
      {"sorted by code", {{"b", text("2")}, {"a", text("1")}, {"B", text("3")}}, "B=3&a=1&b=2"},
      {"number leaves an empty segment",
       {{"a", text("1")}, {"b", 5}, {"c", text("3")}},
       "a=1&&c=3"},
      {"null leaves an empty segment", {{"a", text("1")}, {"b", nullptr}}, "a=1&"},
      {"api is skipped with no separator of its own",
       {{"api", text("x")}, {"b", text("1")}},
       "b=1"},
      {"api last", {{"a", text("1")}, {"api", text("x")}}, "a=1&"},
      {"array under [] key, sorted",
       {{"ids[]", base::Value::array({text("b"), text("a"), text("C")})}, {"x", text("1")}},
       "ids%5B%5D=C&ids%5B%5D=a&ids%5B%5D=b&x=1"},
      {"[] key without an array writes nothing", {{"ids[]", text("a")}, {"x", text("1")}}, "&x=1"},
      {"array under a plain key writes nothing",
       {{"ids", base::Value::array({text("a")})}, {"x", text("1")}},
       "&x=1"},
      {"a lone [] key", {{"[]", base::Value::array({text("a")})}}, "%5B%5D=a"},
      {"values and keys encoded", {{"a b", text("x&y")}}, "a%20b=x%26y"},
  };
  // Streaming the case name makes a failure report which row broke.
  for (const Case& c : cases)
    EXPECT_EQ(ZunoApiV2Helper::buildQueryString(c.params), c.expected) << c.name;
}

// Only letters, digits and "-._~" pass through. Everything else, "%" included, becomes upper-case
// "%XX", and multibyte UTF-8 is encoded byte by byte (three escapes here).
TEST(ZunoApiV2HelperTest, EncodeUrlKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(ZunoApiV2Helper::encodeUrl("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(ZunoApiV2Helper::encodeUrl(" !*'();:@&=+$,/?%#[]"),
            "%20%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
  EXPECT_EQ(ZunoApiV2Helper::encodeUrl("中"), "%E4%B8%AD");
  EXPECT_EQ(ZunoApiV2Helper::encodeUrl("&=+/%"), "%26%3D%2B%2F%25");
}

TEST(ZunoApiV2HelperTest, DigestsAndCipher) {
  // createMD5 yields upper-case hex, unlike the lower-case digest createSign produces.
  EXPECT_EQ(ZunoApiV2Helper::createMD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
  // C-string semantics: the text ends at its first zero byte.
  EXPECT_EQ(ZunoApiV2Helper::createMD5(std::string("abc\0def", 7)),
            "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(ZunoApiV2Helper::SHA265("ab", "c"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ZunoApiV2Helper::createHMAC("The quick brown fox jumps over the lazy dog", "key"),
            "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");

  // "hello" pads to one 16-byte block. Decrypting with the same key and IV through base::Crypto
  // must restore it, which checks that CBC mode and the padding match.
  auto cipher =
      ZunoApiV2Helper::AES128EncryptString("hello", "0123456789abcdef", "fedcba9876543210");
  ASSERT_TRUE(cipher);
  EXPECT_EQ(cipher->size(), 16u);
  auto plain = base::Crypto::aesCbcDecrypt(base::Crypto::view("0123456789abcdef"),
                                           base::Crypto::view("fedcba9876543210"), *cipher);
  ASSERT_TRUE(plain);
  EXPECT_EQ(base::Crypto::text(*plain), "hello");
  // A key or IV that is not 16 bytes long gives an empty result instead of a cipher.
  EXPECT_FALSE(ZunoApiV2Helper::AES128EncryptString("hello", "short", "fedcba9876543210"));
  EXPECT_FALSE(ZunoApiV2Helper::AES128EncryptString("hello", "0123456789abcdef", "short"));
}

TEST(ZunoApiV2HelperTest, CommonParameters) {
  ZunoTestHome home;
  // The clock is set half a second past a whole second; "ts" is expected without the fraction, so
  // it is truncated.
  base::ScopedManualClock clock(1767225600.5);
  Params params = ZunoApiV2Helper::authenticationParams();
  std::vector<std::string> keys;
  // Iteration follows the map's sorted key order. No access key is set in the fresh test home, so
  // exactly seven keys are expected.
  for (const auto& [key, value] : params) {
    keys.push_back(key);
    EXPECT_TRUE(value.isString()) << key;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"actionKey", "appkey", "build", "device", "platform",
                                            "scale", "ts"}));
  EXPECT_EQ(params["platform"].string(), "ios");
  EXPECT_EQ(params["scale"].string(), "2");
  EXPECT_EQ(params["device"].string(), "phone");
  EXPECT_EQ(params["ts"].string(), "1767225600");
  EXPECT_EQ(params["actionKey"].string(), "appkey");
  EXPECT_EQ(params["appkey"].string().size(), 16u);
  EXPECT_EQ(params["build"].string(), ZunoLiveConfig::appVersion());

  // An empty access key is left out rather than sent as an empty value.
  ZunoLiveConfig::sharedConfig().setAccessKey(std::string(""));
  EXPECT_FALSE(ZunoApiV2Helper::authenticationParams().contains("access_key"));
  ZunoLiveConfig::sharedConfig().setAccessKey(std::string("abc123"));
  EXPECT_EQ(ZunoApiV2Helper::authenticationParams()["access_key"].string(), "abc123");
}

TEST(ZunoApiV2HelperTest, DeviceIsPadWhenTheFirstStoreCreationSawAPad) {
  ZunoTestHome home;
  // The device kind is fixed when the shared config is first created. The source is cleared right
  // after creation, yet "pad" must still come back.
  ZunoLiveConfig::setPadIdiomSource([] { return true; });
  ZunoLiveConfig::sharedConfig();
  ZunoLiveConfig::setPadIdiomSource(nullptr);
  EXPECT_EQ(ZunoApiV2Helper::authenticationParams()["device"].string(), "pad");
}

TEST(ZunoApiV2HelperTest, ImageUploadBody) {
  const std::string jpeg = "\xFF\xD8\xFF\xE0jpeg";
  // The image part takes its filename from "picFilePath". The JPEG bytes, including 0xFF ones,
  // must appear unchanged in the body.
  const std::string body = ZunoApiV2Helper::buildImageQueryData(
      {{"uid", text("7")},
       {"picFilePath", text("a.jpg")},
       {"img_file", base::Value(base::Value::Bytes(jpeg.begin(), jpeg.end()))}});
  EXPECT_NE(body.find("--AaB03x\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n7\r\n"),
            std::string::npos);
  EXPECT_NE(body.find("name=\"img_file\"; filename=\"a.jpg\""), std::string::npos);
  EXPECT_NE(body.find(jpeg), std::string::npos);
  EXPECT_NE(body.find("--AaB03x--"), std::string::npos);
}

TEST(ZunoErrorTest, UserInfoHoldsOnlyWhatWasGiven) {
  // With no description or reason, userInfo holds only the tracker entry. The description then
  // falls back to generic text naming the domain and code, and domain matching is case-sensitive.
  auto error =
      ZunoError::getErrorWithDomain("D", 7, std::nullopt, std::nullopt, ZUNO_ERROR_TRACKER());
  EXPECT_EQ(error->userInfo().size(), 1u);
  EXPECT_TRUE(error->userInfo().count(ZunoErrorTrackerKey));
  EXPECT_FALSE(error->descriptionEntry());
  EXPECT_EQ(error->localizedDescription(), "The operation couldn't be completed. (D error 7.)");
  EXPECT_TRUE(error->isDomainName("D"));
  EXPECT_FALSE(error->isDomainName("d"));

  auto full = ZunoError::getErrorWithDomain("D", 7, "what", "why");
  EXPECT_EQ(full->userInfo().size(), 3u);
  EXPECT_EQ(full->localizedDescription(), "what");
  EXPECT_EQ(full->localizedFailureReason(), "why");
}

TEST(ZunoErrorTest, ShowErrorDescriptionTable) {
  struct Case {
    int64_t code;
    const char* text;
  };
  // Codes -10004 to -10001 map to fixed texts, and -10000 shows the error's own description. Any
  // other code, 0 and positive ones included, gets the network text.
  const Case cases[] = {{-10004, "亲，挂掉了哦！"},   {-10003, "亲，网络不给力！"},
                        {-10002, "亲，数据出错啦！"}, {-10001, "亲，数据出错啦！"},
                        {-10000, "own text"},         {-10005, "亲，网络不给力！"},
                        {0, "亲，网络不给力！"},      {161, "亲，网络不给力！"}};
  for (const Case& c : cases)
    EXPECT_EQ(ZunoError::getErrorWithDomain("D", c.code, "own text", std::nullopt)
                  ->showErrorDescription(),
              c.text)
        << c.code;
}

}  // namespace
