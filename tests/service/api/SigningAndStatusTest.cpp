/*
 * Checks, without a network, how request parameters are signed and how replies turn into a
 * ZunoStatus. Signed requests sort names ignoring case and percent-encode values. They then append
 * sign, the MD5 hex of the joined query followed by the client secret. A table drives
 * ZunoApi::statusFromReply through JSON, HTTP and local failures. removeHTML is checked for its
 * handling of tags and line breaks, and for finishing a large input in time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/base/Crypto.h"
#include "request/ZunoApiV2Helper.h"
#include "service/YrHTTPProtoZNAuthGet.h"
#include "service/YrHTTPProtoZNAuthPost.h"
#include "service/ZunoApi.h"

namespace {

// The secret the signer appends, looked up by the client key, so the expected digests follow
// whichever key the helper returns.
std::string secret() {
  return ZunoApiV2Helper::getSecretByKey(ZunoApiV2Helper::clientKey());
}

TEST(SignedGetTest, SortsEncodesAndSignsTheQuery) {
  YrHTTPProtoZNAuthGet request("http://h/p");
  request.setValue("2", "b");
  request.setValue("x y", "a");
  // a sorts before b, and the space in "x y" becomes %20. The sign covers exactly the query before
  // &sign=, so one digest is both the URL's last parameter and createSign's result.
  EXPECT_EQ(request.prepareURLString(),
            "http://h/p?a=x%20y&b=2&sign=" + base::Crypto::md5Hex("a=x%20y&b=2" + secret()));
  EXPECT_EQ(request.createSign(), base::Crypto::md5Hex("a=x%20y&b=2" + secret()));
}

TEST(SignedGetTest, NoParametersSendsTheBaseUrlUnsigned) {
  YrHTTPProtoZNAuthGet request("http://h/p");
  // With no parameters, neither a query nor a sign is appended to the URL.
  EXPECT_EQ(request.prepareURLString(), "http://h/p");
  // The signature of nothing is the digest of the secret alone (what the signed POST sends).
  EXPECT_EQ(request.createSign(), base::Crypto::md5Hex(secret()));
  YrHTTPProtoZNAuthPost post("http://h/p");
  // The signed POST's body still carries a sign when it has no parameters.
  EXPECT_EQ(post.formBody(), "sign=" + base::Crypto::md5Hex(secret()));
}

TEST(SignedGetTest, ReservedCharactersAreEscapedAndNamesSortIgnoringCase) {
  // Letters, digits and - . _ ~ pass through. Everything else is percent-encoded, with é encoded
  // as its UTF-8 bytes C3 A9.
  EXPECT_EQ(YrHTTPProtoZNAuthGet::URLEncodedString("&=+/%"), "%26%3D%2B%2F%25");
  EXPECT_EQ(YrHTTPProtoZNAuthGet::URLEncodedString("a-._~Z9 é"), "a-._~Z9%20%C3%A9");
  YrHTTPProtoZNAuthGet request("u");
  request.setValue("1", "b");
  request.setValue("2", "A");
  request.setValue("3", "c");
  request.setValue(std::nullopt, "c");  // a null value removes the name
  // A and b sort as if both were lower case, so A comes first, and the removed c never appears.
  EXPECT_EQ(request.prepareURLString().substr(0, 10), "u?A=2&b=1&");
}

TEST(SignedGetTest, TypedSettersUseTheirFormats) {
  YrHTTPProtoZNAuthGet request("u");
  // setIntValue keeps the low 32 bits, so 0x1'0000'0005 becomes "5"; setUIntValue of -1 wraps to
  // 4294967295.
  request.setIntValue(0x1'0000'0005LL, "i");
  request.setUIntValue(-1, "u");
  request.setInt64Value(-5'000'000'000LL, "l");
  request.setUInt64Value(18'000'000'000'000'000'000ULL, "ul");
  EXPECT_EQ(request.params().at("i"), "5");
  EXPECT_EQ(request.params().at("u"), "4294967295");
  EXPECT_EQ(request.params().at("l"), "-5000000000");
  EXPECT_EQ(request.params().at("ul"), "18000000000000000000");
  // createMD5 returns the standard MD5 digest of "abc" in uppercase hex.
  EXPECT_EQ(YrHTTPProtoZNAuthGet::createMD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(SignedGetTest, DiagnosticTextHidesSecrets) {
  YrHTTPProtoZNAuthGet request("u");
  request.setValue("key-123", "access_key");
  request.setValue("hunter2", "pwd");
  request.setValue("13800000000", "tel");
  std::string trace = request.traceRequest();
  // access_key and pwd values are kept out of the trace, while tel is left visible.
  EXPECT_EQ(trace.find("key-123"), std::string::npos);
  EXPECT_EQ(trace.find("hunter2"), std::string::npos);
  EXPECT_NE(trace.find("13800000000"), std::string::npos);
}

// One row of the status table: the transport result (retCode, httpCode), the body, and the call's
// own texts by code. It then holds the expected errorType, apiCode and allmsg.
struct StatusCase {
  const char* name;
  int64_t retCode;
  int64_t httpCode;
  std::string body;
  std::map<int64_t, std::string> ownTexts;
  int32_t errorType;
  int64_t apiCode;
  std::optional<std::string> allmsg;
};

TEST(PassportStatusTest, EachReplyGivesItsStatus) {
  const std::map<int64_t, std::string> captchaTexts{{-105, "验证码错误"}};
  // errorType is 0 for success, 1 when no reply came (retCode -1), 2 for an HTTP failure (retCode
  // -2), and 3 for an API refusal or a body that is not a JSON object, which gets apiCode -9999.
  // An own text replaces the message whole. Otherwise allmsg joins the prefix, the code, the
  // reply's msg and the table text, with a space only when both are present.
  const StatusCase cases[] = {
      {"code zero", 0, 200, R"({"code":0})", {}, 0, 0, std::nullopt},
      {"msg without code", 0, 200, R"({"msg":"x"})", {}, 0, 0, std::nullopt},
      {"own text", 0, 200, R"({"code":-105,"msg":"x"})", captchaTexts, 3, -105, "验证码错误"},
      {"table text",
       0,
       200,
       R"({"code":-105,"msg":"x"})",
       {},
       3,
       -105,
       "(>д<) api错误：错误码（-105）x 验证码错误"},
      {"unknown code",
       0,
       200,
       R"({"code":-999,"msg":"x"})",
       {},
       3,
       -999,
       "(>д<) api错误：错误码（-999）x"},
      // A missing "msg" or table text is left out, never shown as a placeholder.
      {"no msg", 0, 200, R"({"code":-2})", {}, 3, -2, "(>д<) api错误：错误码（-2）Access key错误"},
      {"neither msg nor table text",
       0,
       200,
       R"({"code":-999})",
       {},
       3,
       -999,
       "(>д<) api错误：错误码（-999）"},
      // A "msg" that is a list or dictionary holds no words; a number's are its digits.
      {"msg a list",
       0,
       200,
       R"({"code":-999,"msg":[[[]]]})",
       {},
       3,
       -999,
       "(>д<) api错误：错误码（-999）"},
      {"msg a dictionary",
       0,
       200,
       R"({"code":-2,"msg":{"a":[1]}})",
       {},
       3,
       -2,
       "(>д<) api错误：错误码（-2）Access key错误"},
      {"msg null",
       0,
       200,
       R"({"code":-999,"msg":null})",
       {},
       3,
       -999,
       "(>д<) api错误：错误码（-999）"},
      {"msg a number",
       0,
       200,
       R"({"code":-999,"msg":42})",
       {},
       3,
       -999,
       "(>д<) api错误：错误码（-999）42"},
      {"msg a bool",
       0,
       200,
       R"({"code":-999,"msg":false})",
       {},
       3,
       -999,
       "(>д<) api错误：错误码（-999）0"},
      // Bytes that are not UTF-8 inside the strings of a JSON reply leave it JSON.
      {"bad bytes in a success",
       0,
       200,
       "{\"code\":0,\"msg\":\"ab\xff\xfe"
       "cd\"}",
       {},
       0,
       0,
       std::nullopt},
      {"bad bytes in a refusal",
       0,
       200,
       "{\"code\":-999,\"msg\":\"ab\xff"
       "cd\"}",
       {},
       3,
       -999,
       "(>д<) api错误：错误码（-999）ab\xEF\xBF\xBD"
       "cd"},
      // What is not a JSON object is never shown as it came.
      {"not json", 0, 200, "<html>busy</html>", {}, 3, -9999, "亲，数据出错啦！"},
      {"json array", 0, 200, "[1,2]", {}, 3, -9999, "亲，数据出错啦！"},
      {"cut off", 0, 200, "{\"code\":-1,\"msg\":\"ab", {}, 3, -9999, "亲，数据出错啦！"},
      {"http 502", -2, 502, "", {}, 2, 0, "(>д<)服务器错误：错误码（502）"},
      {"no reply", -1, 0, "", {}, 1, 0, "(>д<) 本地网络错误,请尝试检查网络链接"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZunoStatus status = ZunoApi::statusFromReply(c.retCode, c.httpCode, c.body, c.ownTexts);
    EXPECT_EQ(status.errorType, c.errorType);
    EXPECT_EQ(status.apiCode, c.apiCode);
    EXPECT_EQ(status.allmsg, c.allmsg);
    // httpCode is compared only for HTTP failures, where it carries the status.
    if (c.errorType == 2) {
      EXPECT_EQ(status.httpCode, c.httpCode);
    }
  }
}

TEST(PassportStatusTest, ErrorTableHasItsSixteenEntries) {
  // The table is keyed by the code as text, such as "-503", and a second call returns the very
  // same object.
  const auto& table = ZunoApi::getErrorDictionary();
  EXPECT_EQ(table.size(), 16u);
  EXPECT_EQ(table.at("-503"), "调用速度过快");
  EXPECT_EQ(&table, &ZunoApi::getErrorDictionary());
}

TEST(RemoveHtmlTest, LineBreaksStayAndTagsGo) {
  // <br> and </p> become \r\n, other tags vanish, and a < never closed by > stays. The upper-case
  // <BR/> is removed rather than turned into a line break.
  EXPECT_EQ(ZunoApi::removeHTML("a<br>b<i>c</i><i>d"), "a\r\nbcd");
  EXPECT_EQ(ZunoApi::removeHTML("x</p>y"), "x\r\ny");
  EXPECT_EQ(ZunoApi::removeHTML("1 < 2"), "1 < 2");
  EXPECT_EQ(ZunoApi::removeHTML("<b>bold</b> <B>caps</B><BR/>"), "bold caps");
  // A line break inside an open tag is no end of it; a "<" that never closes stays.
  EXPECT_EQ(ZunoApi::removeHTML("a<x<br>y>b"), "ab");
  EXPECT_EQ(ZunoApi::removeHTML("<i>1</i> < 2<br>3"), "1 < 2\r\n3");
  EXPECT_EQ(ZunoApi::removeHTML("<b>x</b>>"), "x>");
  EXPECT_EQ(ZunoApi::removeHTML(""), "");
}

TEST(RemoveHtmlTest, AHundredAndFiftyThousandTagsGoWithoutHoldingTheRoom) {
  // 1.2 MB of distinct tags. Scanning the whole text again for each one took minutes; the
  // bound is one only a hang can miss (the figure itself is in the service benchmark).
  std::string description;
  std::string expected;
  // The names t0 to t149999 make every tag distinct; the expected text is one x per tag.
  for (int i = 0; i < 150000; ++i) {
    description += "<t" + std::to_string(i) + ">x";
    expected += "x";
  }
  struct Outcome {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::string> text;
  };
  auto outcome = std::make_shared<Outcome>();
  // The work runs on a detached thread that shares only the Outcome, so a hang fails the wait
  // below instead of blocking the test.
  std::thread([outcome, description] {
    std::string text = ZunoApi::removeHTML(description);
    std::lock_guard lock(outcome->mutex);
    outcome->text = std::move(text);
    outcome->done.notify_all();
  }).detach();
  std::unique_lock lock(outcome->mutex);
  // Waits up to 30 seconds for the text; the predicate also guards against spurious wakeups.
  ASSERT_TRUE(outcome->done.wait_for(lock, std::chrono::seconds(30),
                                     [&] { return outcome->text.has_value(); }));
  EXPECT_EQ(*outcome->text, expected);
}

}  // namespace
