/*
 * Exercises request paths against the simulated service sites set up by ServiceSiteFixture. It
 * checks which thread the protocol queue completes on, the JSON client's GET with the access key,
 * its silence on a POST refused with a non-zero code, and its size bounds on replies. It also
 * makes two plain HTTP fetches and runs the RSA helper on key files written to the documents
 * folder. Loopback tests wait through testsupport::waitFor with a bound of 20, on flags that the
 * callbacks set. The RSA test stands alone on its own scoped settings home.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/base/AppFolders.h"
#include "platform/base/Crypto.h"
#include "platform/base/FileUtil.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "service/CRSA.h"
#include "service/YrHTTPProtoQueue.h"
#include "service/YrHTTPProtoZNAuthGet.h"
#include "service/ZunoHttpRequest.h"
#include "tests/service/api/ServiceSiteFixture.h"
#include "tests/support/SlowBuild.h"

namespace {

class FurtherRequestsLoopbackTest : public ServiceSiteFixture {};

TEST_F(FurtherRequestsLoopbackTest, QueueReportsOnTheMainThreadOrTheOperationsThread) {
  // Runs the same request twice, once asking for the completion on the main thread and once on the
  // operation thread. wasMain starts at the opposite of the expected value, so a callback that
  // never sets it cannot pass the check.
  for (bool onMain : {true, false}) {
    SCOPED_TRACE(onMain ? "main thread" : "operation thread");
    auto request = std::make_shared<YrHTTPProtoZNAuthGet>(
        ZunoServiceHosts::url(ZunoSite::Passport, "/api/oauth"));
    ZunoApi::fillCommonParams(*request);
    request->setValue(accessKey, "access_key");
    std::atomic<int> calls{0};
    std::atomic<bool> wasMain{!onMain};
    std::atomic<int64_t> retCode{99};
    // The final argument onMain picks the callback's thread. The reference captures stay valid
    // because each iteration waits for calls before leaving.
    YrHTTPProtoQueue::doYrHTTPRequest(
        YrHTTPProtoQueue::shared(), request,
        [&](const std::shared_ptr<YrHTTPProtoBase>& done) {
          wasMain = base::RunLoop::isMainThread();
          retCode = done->retCode();
          ++calls;
        },
        onMain);
    ASSERT_TRUE(testsupport::waitFor([&] { return calls.load() > 0; }, 20));
    EXPECT_EQ(wasMain.load(), onMain);
    EXPECT_EQ(retCode.load(), 0);
    // The raw body itself must carry code 0, not just the parsed retCode.
    EXPECT_NE(request->rawResponseData().find("\"code\":0"), std::string::npos);
  }
}

TEST_F(FurtherRequestsLoopbackTest, JsonClientSignsItsParametersAndAnswersOnTheMainQueue) {
  int calls = 0;
  bool onMain = false;
  base::Value reply;
  // A reply naming the demo user shows the request reached the account site with the session
  // opened in SetUp.
  ZunoHttpRequest::sharedJsonClient().GetWithAccessKey(
      ZunoServiceHosts::url(ZunoSite::Account, "/api/myinfo"), {},
      [&](const base::Value& value) {
        ++calls;
        onMain = base::RunLoop::isMainThread();
        reply = value;
      },
      [&](const std::string&) { ++calls; });
  ASSERT_TRUE(testsupport::waitFor([&] { return calls > 0; }, 20));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(reply["uname"].stringValue(), sitesim::SiteState::kDemoUser);

  // A POST whose reply carries a non-zero code calls neither block.
  int postCalls = 0;
  ZunoHttpRequest::sharedJsonClient().Post(
      ZunoServiceHosts::url(ZunoSite::Live, "mhand/Assistant/roomBlockUser"), {},
      [&](const base::Value&) { ++postCalls; }, [&](const std::string&) { ++postCalls; });
  // Waits on the simulator's log of requests rather than on a callback, since no callback is
  // expected. The relative path arrives under the Live site's /live prefix.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return sim.http().requestsTo("/live/mhand/Assistant/roomBlockUser").size() == 1; },
      20));
  // Give a wrongly sent block time to arrive: nothing is expected.
  base::RunLoop::main().runUntil([&] { return postCalls > 0; }, 0.5);
  EXPECT_EQ(postCalls, 0);
}

// The JSON client reads a reply within the bounds of every reply: a text of 30 MB keeps its
// first 4,096 characters, and a number of 3 MB is refused in words that name the reply.
TEST_F(FurtherRequestsLoopbackTest, JsonClientReadsItsReplyWithinTheBounds) {
  const std::string path = "/account/api/myinfo";
  struct Outcome {
    int calls = 0;
    base::Value reply;
    std::string failure;
  };
  // Scripts the reply, sends one GET and returns a copy of what the callbacks recorded. The
  // Outcome sits in a shared_ptr, so a callback arriving after a failed wait still writes to live
  // memory.
  auto get = [&](sitesim::Reply reply) {
    sim.http().script("GET", path, std::move(reply));
    auto out = std::make_shared<Outcome>();
    ZunoHttpRequest::sharedJsonClient().GetWithAccessKey(
        ZunoServiceHosts::url(ZunoSite::Account, "/api/myinfo"), {},
        [out](const base::Value& value) {
          ++out->calls;
          out->reply = value;
        },
        [out](const std::string& error) {
          ++out->calls;
          out->failure = error;
        });
    EXPECT_TRUE(testsupport::waitFor([&] { return out->calls > 0; }, 20));
    return *out;
  };
  // A name of 30,000,000 characters is cut to its first 4,096 with no failure reported.
  Outcome named = get(sitesim::Reply::bytes(
      R"({"code":0,"uname":")" + std::string(30000000, 'x') + "\"}", "application/json"));
  EXPECT_EQ(named.failure, "");
  EXPECT_EQ(named.reply["uname"].stringValue(), std::string(4096, 'x'));

  // size_t{3} << 20 is 3,145,728 digits, three times the 1,048,576-byte limit for a number, so the
  // whole reply is refused with a text naming the path.
  Outcome refused = get(sitesim::Reply::bytes(
      R"({"code":0,"mid":)" + std::string(size_t{3} << 20, '7') + "}", "application/json"));
  EXPECT_EQ(refused.failure,
            "the reply of /account/api/myinfo holds more than allowed: a number longer than "
            "1048576 bytes");
}

TEST_F(FurtherRequestsLoopbackTest, SplashConfigurationAndCaptchaPicture) {
  // Plain HttpClient GETs, without the app's request objects, reach two site endpoints directly.
  net::HttpResult splash =
      net::HttpClient::get(ZunoServiceHosts::url(ZunoSite::AppConfig, "/x/splash") +
                           "?build=1040&channel=appstore&height=750&plat=1&width=1334");
  ASSERT_TRUE(splash.ok());
  EXPECT_NE(splash.response.body.find("\"version\":1"), std::string::npos);
  net::HttpResult picture =
      net::HttpClient::get(ZunoServiceHosts::url(ZunoSite::Account, "/captcha"));
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.status(), 200);
  // Bytes 1 to 3 of a PNG file spell PNG, after the first signature byte.
  EXPECT_EQ(picture.response.body.substr(1, 3), "PNG");
}

// Writes a fresh 1024-bit key pair as the two PEM files in the scoped home's documents folder,
// then uses the shared CRSA instance. Removing the public key at the end makes a fresh import of
// type 0 fail.
TEST(CRSATest, PublicKeyEncryptsAndPrivateKeyDecrypts) {
  ZunoTestHome home;
  auto pair = base::Crypto::generateRsaKeyPair(1024);
  ASSERT_TRUE(pair);
  auto documents = base::AppFolders::documents();
  ASSERT_TRUE(base::FileUtil::makeFolders(documents));
  ASSERT_TRUE(
      base::FileUtil::writeFileAtomically(documents / "public_key.pem", pair->publicKeyPem));
  ASSERT_TRUE(
      base::FileUtil::writeFileAtomically(documents / "private_key.pem", pair->privateKeyPem));
  CRSA& rsa = CRSA::shareInstance();
  auto cipher = rsa.encryptByRsa("hello", 0);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(rsa.decryptByRsa(*cipher, 1), "hello");
  // A 1024-bit key gives 128-byte blocks: padding type 1 leaves 128 - 11 = 117 bytes for data, and
  // type 3 all 128.
  EXPECT_EQ(rsa.getBlockSizeWithRSA_PADDING_TYPE(1), 128u - 11);
  EXPECT_EQ(rsa.getBlockSizeWithRSA_PADDING_TYPE(3), 128u);
  EXPECT_FALSE(rsa.encryptByRsa(std::string(200, 'x'), 0));  // more than one block
  EXPECT_FALSE(rsa.decryptByRsa("not base64 !", 1));
  ASSERT_TRUE(base::FileUtil::remove(documents / "public_key.pem"));
  EXPECT_FALSE(rsa.importRSAKeyWithType(0));
}

}  // namespace
