#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "model/ZunoUserAttestation.h"
#include "platform/base/DispatchQueue.h"
#include "service/YrHTTPProtoGet.h"
#include "service/YrHTTPProtoPost.h"
#include "service/ZNBase64.h"
#include "service/ZunoUserAttestationApi.h"

namespace {

TEST(RequestObjectsTest, MultipartBodyOfOneParameter) {
  YrHTTPProtoPost post("http://h/p");
  post.setValue("v", "n");
  EXPECT_EQ(post.multipartBody("b0b0b0b0"),
            "--b0b0b0b0\r\ncontent-disposition: form-data; name=\"n\"; Content-Type: text/plain; "
            "charset=UTF-8\r\n\r\nv\r\n--b0b0b0b0--\r\n");
  post.setUseMultiPartForm(true);
  net::HttpRequest request = post.prepareRequest();
  EXPECT_EQ(request.method, "POST");
  std::string type = request.headers.get("Content-type").value_or("");
  ASSERT_EQ(type.size(), std::string("multipart/form-data; boundary=").size() + 8);
  std::string boundary = type.substr(type.size() - 8);
  EXPECT_EQ(request.body, post.multipartBody(boundary));
  EXPECT_EQ(request.timeoutSeconds, 15);
}

TEST(RequestObjectsTest, UnsignedGetKeepsUrlCharacters) {
  YrHTTPProtoGet get("http://h/p");
  EXPECT_EQ(get.prepareURLString(), "http://h/p");
  get.setValue("a&b=c/d e", "q");
  EXPECT_EQ(get.prepareURLString(), "http://h/p?q=a&b=c/d%20e");
}

// Two sends that start together on one request: exactly one of them may take it. Threads walk
// the same row of fresh requests in step, each trying to take every one; a thread that finds a
// request taken skips ahead cheaply and catches up, so the walkers keep meeting on the same
// request. A take that checks first and sets after lets both through in some of those meetings.
TEST(RequestObjectsTest, OfSendsStartingTogetherOnlyOneTakesTheRequest) {
  constexpr size_t kRequests = 20000;
  constexpr size_t kPasses = 10;
  constexpr size_t kThreads = 2;
  size_t bothTook = 0;
  size_t noneTook = 0;
  for (size_t pass = 0; pass < kPasses; ++pass) {
    std::vector<std::unique_ptr<YrHTTPProtoGet>> requests;
    requests.reserve(kRequests);
    for (size_t i = 0; i < kRequests; ++i)
      requests.push_back(std::make_unique<YrHTTPProtoGet>("http://h/p"));
    std::vector<std::vector<char>> took(kThreads, std::vector<char>(kRequests, 0));
    std::atomic<size_t> ready{0};
    std::vector<std::thread> walkers;
    for (size_t t = 0; t < kThreads; ++t) {
      walkers.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < kThreads)
          std::this_thread::yield();
        for (size_t i = 0; i < kRequests; ++i)
          took[t][i] = requests[i]->takeForSendingForTesting() ? 1 : 0;
      });
    }
    for (auto& walker : walkers)
      walker.join();
    for (size_t i = 0; i < kRequests; ++i) {
      size_t takers = 0;
      for (size_t t = 0; t < kThreads; ++t)
        takers += took[t][i];
      bothTook += takers > 1;
      noneTook += takers == 0;
    }
  }
  EXPECT_EQ(bothTook, 0u) << "of " << kRequests * kPasses << " requests";
  EXPECT_EQ(noneTook, 0u);
}

#if defined(CASTNOVA_DCHECKS)

// A request whose next send, once `hold` is set, stops inside until let go, so that another
// thread can act while it runs. Nothing listens on its port: a send ends at once without a
// reply.
class HeldRequest : public YrHTTPProtoGet {
 public:
  HeldRequest() : YrHTTPProtoGet("http://127.0.0.1:1/p") {}
  net::HttpRequest prepareRequest() const override {
    if (hold.exchange(false)) {
      inside.signal();
      release.wait();
    }
    return YrHTTPProtoGet::prepareRequest();
  }
  mutable std::atomic<bool> hold{false};
  mutable base::Semaphore inside{0};
  mutable base::Semaphore release{0};
};

// Death tests re-run the test program for the dying statement, so the threads they start do
// not share a forked copy of this one's.
class RequestThreadDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RequestThreadDeathTest, ARequestIsItsSendingThreadsOnlyWhileTheSendRuns) {
  HeldRequest request;
  request.setValue("1", "a");
  // Between sends it passes from thread to thread, as the queue hands it on.
  std::thread([&] { request.sendSynchronousRequest(); }).join();
  EXPECT_EQ(request.retCode(), -1);
  request.setValue("2", "a");
  EXPECT_EQ(request.sendSynchronousRequest(), -1);

  request.hold = true;
  std::thread sender([&] { request.sendSynchronousRequest(); });
  request.inside.wait();
  EXPECT_TRUE(request.isWorking());  // the one question another thread may ask meanwhile
  EXPECT_DEATH(request.rawResponseData(), "called off its sequence");
  EXPECT_DEATH(request.setValue("3", "a"), "called off its sequence");
  EXPECT_DEATH(request.sendSynchronousRequest(), "called off its sequence");
  request.release.signal();
  sender.join();
  EXPECT_FALSE(request.isWorking());
  EXPECT_EQ(request.retCode(), -1);
  EXPECT_EQ(request.params().at("a"), "2");
}

#endif  // CASTNOVA_DCHECKS

TEST(Base64Test, DecodingSkipsLineBreaksAndPadding) {
  auto plain = ZNBase64::ZN_dataWithBase64EncodedString("aGVsbG8gd29ybGQ=");
  auto wrapped = ZNBase64::ZN_dataWithBase64EncodedString("aGVs\r\nbG8g\nd29y bGQ");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "hello world");
  EXPECT_EQ(wrapped, plain);
  EXPECT_FALSE(ZNBase64::ZN_dataWithBase64EncodedString("===\r\n"));
  EXPECT_FALSE(ZNBase64::ZN_dataWithBase64EncodedString("Q"));  // a single character: nothing
  EXPECT_EQ(ZNBase64::ZN_base64EncodedStringWithWrapWidth("hello world", 6),
            "aGVs\r\nbG8g\r\nd29y\r\nbGQ=\r\n");
  EXPECT_FALSE(ZNBase64::ZN_base64EncodedString(""));
  EXPECT_FALSE(ZNBase64::ZN_stringWithBase64EncodedString("/w=="));  // 0xff is not UTF-8
}

TEST(AttestationTest, CardListSelectsItsFirstEntryAndCommitTextsFollowCodes) {
  ZunoUserAttestation form;
  form.setCardList({"身份证", "护照"});
  EXPECT_EQ(form.cardType, 0);
  EXPECT_EQ(form.cardTypeString, "身份证");
  form.setCardList({});
  EXPECT_FALSE(form.cardTypeString);
  EXPECT_EQ(ZunoUserAttestationApi::commitErrorText(-904), "图片id不存在");
  EXPECT_EQ(ZunoUserAttestationApi::commitErrorText(-200), "网络不给力");
}

}  // namespace
