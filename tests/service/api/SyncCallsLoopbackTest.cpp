/*
 * Drives the synchronous ZunoApi calls against the simulated sites. Each call runs on ZunoApi's
 * background queue through inBackground and is awaited from the test. Cases cover every kind of
 * reply a passport call can get, phone registration and reset, nickname rules, and the simulator's
 * SMS peek. They also cover access key checks and renewal under a manual clock, room meta, the
 * size bounds on large replies, and the background queue's width. Scripts set on sim.http()
 * replace a path's normal answer, and its request log shows what the client sent.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "service/ZunoApi.h"
#include "service/ZunoUserAttestationApi.h"
#include "site-sim/JsonEnvelope.h"
#include "tests/service/api/ServiceSiteFixture.h"
#include "tests/support/ScopedHttpObserver.h"
#include "tests/support/SlowBuild.h"

namespace {

using sitesim::JsonEnvelope;
using sitesim::Reply;
using sitesim::SiteState;

class SyncCallsLoopbackTest : public ServiceSiteFixture {
 protected:
  // Runs `call` on the background queue and waits for it on the main run loop.
  template <class F>
  auto inBackground(F call) {
    using R = decltype(call());
    // The result, the thread check and the done flag live in shared_ptrs captured by value. The
    // block therefore writes to live memory even if the wait gives up first.
    auto result = std::make_shared<std::optional<R>>();
    auto sameThread = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    ZunoApi::runBlockAtBackground([=] {
      // Compares the thread before and after the call, so the call must finish on the thread it
      // began on, and that thread must not be the main one.
      auto before = std::this_thread::get_id();
      *result = call();
      *sameThread = before == std::this_thread::get_id() && !base::RunLoop::isMainThread();
      *done = true;
    });
    EXPECT_TRUE(testsupport::waitFor([&] { return done->load(); }, 30));
    EXPECT_TRUE(*sameThread);
    // value() throws if the block never finished, turning a timeout into a test error instead of a
    // read of nothing.
    return result->value();
  }
};

TEST_F(SyncCallsLoopbackTest, PassportCallsAgainstEveryKindOfReply) {
  const std::string path = "/passport/api/reg/checkTel";
  struct Case {
    const char* name;
    std::optional<Reply> script;
    int32_t errorType;
    int64_t apiCode;
    int64_t httpCode;
  };
  // With no script, the site's own handler answers with success. A closed connection, and a reply
  // delayed by 3 against the time-out of 1 set below, both count as errorType 1, like no reply at
  // all.
  const Case cases[] = {
      {"success", std::nullopt, 0, 0, 0},
      {"server code", JsonEnvelope::error(-646, "bad").reply(), 3, -646, 0},
      {"HTTP 404", Reply::withStatus(404), 2, 0, 404},
      {"HTTP 500", Reply::withStatus(500), 2, 0, 500},
      {"closed", Reply::closeConnection(), 1, 0, 0},
      {"not JSON", Reply::text("<html>"), 3, -9999, 0},
      {"time-out", Reply::text("{\"code\":0}").delayed(3), 1, 0, 0},
  };
  // Shortens the request time-out so the delayed reply times out; TearDown restores 15.
  ZunoApi::setTimeoutInterval(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.http().clearScripts();
    // Scripts are cleared first, so the success case meets the site's normal handler.
    if (c.script)
      sim.http().script("GET", path, *c.script);
    ZunoStatus status =
        inBackground([] { return ZunoApi::checkTelephoneNumber("13900001111", 86); });
    EXPECT_EQ(status.errorType, c.errorType);
    EXPECT_EQ(status.apiCode, c.apiCode);
    EXPECT_EQ(status.httpCode, c.httpCode);
    // Every failure carries a text, and success carries none.
    EXPECT_EQ(status.allmsg.has_value(), c.errorType != 0);
  }
  // The call's own text wins over the table.
  ZunoStatus bound = inBackground([] { return ZunoApi::checkTelephoneNumber("13800000000", 86); });
  EXPECT_EQ(bound.apiCode, -647);
  EXPECT_EQ(bound.allmsg, "手机号已被绑定");
}

TEST_F(SyncCallsLoopbackTest, RegistrationByPhoneWithCaptchaAndSmsCode) {
  const std::string tel = "13900002222";
  // An empty captcha answer is refused with -105 and the call's own text.
  ZunoStatus demand = inBackground([&] { return ZunoApi::sendCaptcha(tel, 86, 0, ""); });
  EXPECT_EQ(demand.apiCode, -105);
  EXPECT_EQ(demand.allmsg, "验证码错误");
  ZunoStatus sent =
      inBackground([&] { return ZunoApi::sendCaptcha(tel, 86, 0, state->captchaAnswer); });
  EXPECT_EQ(sent.errorType, 0);
  // Both attempts reached the SMS endpoint, the refused one included, and the second sent
  // country_id 86.
  auto sms = sim.http().requestsTo("/passport/api/sms/sendCaptcha");
  ASSERT_EQ(sms.size(), 2u);
  EXPECT_EQ(sms[1].queryValue("country_id"), "86");

  // A wrong SMS code is refused; the code the site holds as nextSmsCode passes and then serves for
  // registration.
  ZunoStatus wrong = inBackground([&] { return ZunoApi::checkCaptcha(tel, "000000", 86, 0); });
  EXPECT_EQ(wrong.apiCode, -105);
  ZunoStatus right =
      inBackground([&] { return ZunoApi::checkCaptcha(tel, state->nextSmsCode, 86, 0); });
  EXPECT_EQ(right.errorType, 0);
  ZunoStatus reg = inBackground([&] {
    return ZunoApi::registerByTel(tel, "new_anchor", "secret-pass", 86, state->nextSmsCode);
  });
  EXPECT_EQ(reg.errorType, 0) << reg.allmsg.value_or("");

  // A reset sends no country and answers -105 with the generic text.
  ZunoStatus reset =
      inBackground([&] { return ZunoApi::sendCaptcha(tel, 86, 1, state->captchaAnswer); });
  EXPECT_EQ(reset.errorType, 0);
  EXPECT_FALSE(
      sim.http().requestsTo("/passport/api/sms/sendCaptcha").back().queryValue("country_id"));
  // The code "1" is refused. This call has no own text, so allmsg is built from the prefix, the
  // reply's msg and the table text.
  ZunoStatus badReset =
      inBackground([&] { return ZunoApi::resetPWDByTel(tel, "another-pass", "1"); });
  EXPECT_EQ(badReset.apiCode, -105);
  EXPECT_EQ(badReset.allmsg, "(>д<) api错误：错误码（-105）验证码错误 验证码错误");
}

// A nickname is what every screen names the anchor by: one made of blanks alone, or holding a
// control character, is refused in the site's words (the screen shows them as they come);
// inner blanks and emoji are kept as typed.
TEST_F(SyncCallsLoopbackTest, ANicknameOfBlanksOrControlCharactersIsRefusedInTheSitesWords) {
  struct Case {
    const char* name;
    std::string nickname;
    bool kept;
  };
  // Each nickname registers its own phone number, 13900005510 upward, so no case meets an account
  // left by an earlier one.
  const Case cases[] = {
      {"spaces", "   ", false},
      {"ideographic spaces", "\u3000\u3000\u3000", false},
      {"no-break spaces and a tab", "\u00A0\t\u00A0", false},
      {"zero-width characters", "\u200B\u200B\uFEFF", false},
      {"a line break inside", "主播\n一号", false},
      {"a tab inside", "主播\t一号", false},
      {"an escape character", "ab\x1B[2Jc", false},
      {"a C1 control", "ab\u0085c", false},
      {"inner blanks", "小 白 兔", true},
      {"emoji", "主播\U0001F600", true},
      {"blanks around", " 主播 ", true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tel = "139000055" + std::to_string(10 + index++);
    // A captcha is sent first so that state->nextSmsCode holds a code for this phone.
    ASSERT_EQ(inBackground([&] {
                return ZunoApi::sendCaptcha(tel, 86, 0, state->captchaAnswer);
              }).errorType,
              0);
    ZunoStatus reg = inBackground([&] {
      return ZunoApi::registerByTel(tel, c.nickname, "secret-pass", 86, state->nextSmsCode);
    });
    // The account store is read under the state's mutex, as the fixture does when opening the
    // session.
    std::lock_guard lock(state->mutex());
    const auto* account = state->accountByPhone(tel);
    if (c.kept) {
      EXPECT_EQ(reg.errorType, 0) << reg.allmsg.value_or("");
      ASSERT_TRUE(account);
      EXPECT_EQ(account->username, c.nickname);
    } else {
      // Refusals come back as API error -618, with the site's text passed through unchanged, and
      // no account is created.
      EXPECT_EQ(reg.errorType, 3);
      EXPECT_EQ(reg.apiCode, -618);
      EXPECT_EQ(reg.allmsg, "昵称重复或含有非法字符");
      EXPECT_FALSE(account);
    }
  }
}

// The simulator sends no text message: its peek tells the code of each one it "sent", the
// attestation's (to the anchor's bound phone) as well as the registration's, by phone or the
// latest of all.
TEST_F(SyncCallsLoopbackTest, TheSmsPeekTellsEveryCodeTheSiteSends) {
  auto peek = [&](const std::string& query) {
    // Reads the peek endpoint with plain HTTP. Any status other than 200 is returned as "HTTP
    // <status>", so a missing code shows as HTTP 404.
    auto reply = net::HttpClient::get(sim.origin() + "/passport/sms/peek" + query, 5);
    return reply.ok() && reply.status() == 200 ? reply.response.body
                                               : "HTTP " + std::to_string(reply.status());
  };
  // Before any code is sent there is nothing to peek.
  EXPECT_EQ(peek(""), "HTTP 404");
  const std::string tel = "13900003333";
  ZunoStatus sent =
      inBackground([&] { return ZunoApi::sendCaptcha(tel, 86, 0, state->captchaAnswer); });
  ASSERT_EQ(sent.errorType, 0);
  EXPECT_EQ(peek("?tel=" + tel), state->nextSmsCode);

  bool answered = false, ok = false;
  // Asks the site for an attestation code, which goes to the demo anchor's bound phone; the test
  // waits on the flag the callback sets.
  ZunoUserAttestationApi::getAttestationCaptureAction([&](bool success, const ZunoErrorPtr&) {
    answered = true;
    ok = success;
  });
  ASSERT_TRUE(testsupport::waitFor([&] { return answered; }, 20));
  ASSERT_TRUE(ok);
  std::string anchorPhone;
  {
    std::lock_guard lock(state->mutex());
    anchorPhone = state->accountByMid(SiteState::kDemoMid)->telephone;
  }
  EXPECT_EQ(peek("?tel=" + anchorPhone), state->attestationCode);
  // With no tel, the peek gives the latest code of all, now the attestation's. The registration
  // code for tel is still held.
  EXPECT_EQ(peek(""), state->attestationCode);
  EXPECT_EQ(peek("?tel=" + tel), state->nextSmsCode);
  EXPECT_EQ(peek("?tel=13000000000"), "HTTP 404");
}

TEST_F(SyncCallsLoopbackTest, AccessKeyCheckAndRenewal) {
  // oauth checks the current key: the fixture's key passes, and a key the site never issued gives
  // -2.
  EXPECT_EQ(inBackground([] { return ZunoApi::oauth(); }).errorType, 0);
  ZunoLiveConfig::sharedConfig().setAccessKey(std::string("stale"));
  ZunoStatus stale = inBackground([] { return ZunoApi::oauth(); });
  EXPECT_EQ(stale.apiCode, -2);
  ZunoLiveConfig::sharedConfig().setAccessKey(accessKey);

  // Pins the clock at 1,800,000,000 so that expiries are exact offsets from now.
  base::ScopedManualClock clock(1'800'000'000.0);
  // Stores an expiry of now plus expiresIn, or none, then runs renewToken and counts the renewal
  // requests it made.
  auto renewWith = [&](std::optional<int64_t> expiresIn) {
    sim.http().clearRequests();
    ZunoLiveConfig::sharedConfig().setExpires(
        expiresIn ? std::optional(std::to_string(1'800'000'000 + *expiresIn)) : std::nullopt);
    inBackground([] {
      ZunoApi::renewToken();
      return 0;
    });
    return sim.http().requestsTo("/passport/api/login/renewToken").size();
  };
  // No stored expiry makes no request, and neither does one 604,800 ahead. One second less makes
  // one request, and so does an expiry already past.
  EXPECT_EQ(renewWith(std::nullopt), 0u);
  EXPECT_EQ(renewWith(604800), 0u);
  EXPECT_EQ(renewWith(604799), 1u);
  // The site's new expiry is stored as its decimal text.
  std::string expires = ZunoLiveConfig::sharedConfig().expires().value_or("");
  EXPECT_NE(expires, std::to_string(1'800'000'000 + 604799));
  // The stored expiry now comes from the site's reply, not the value set before, and it lies past
  // the site's now.
  EXPECT_GT(std::stoll(expires), sitesim::SiteCommon::now());
  EXPECT_EQ(renewWith(-100), 1u);
}

// A renewal the site accepts stores the reply's expiry as it stands: a reply without one leaves
// no expiry stored (and so no renewal at the next launch). Any other reply changes nothing.
TEST_F(SyncCallsLoopbackTest, AnAcceptedRenewalStoresTheReplysExpiryAsItStands) {
  base::ScopedManualClock clock(1'800'000'000.0);
  const std::string kOld = std::to_string(1'800'000'000 + 1000);
  struct Case {
    const char* name;
    Reply reply;
    std::optional<std::string> expires;
  };
  // A number and a numeric text are both stored as decimal text, and a missing or null expiry
  // clears it. A refusal, a body that is not JSON, or an HTTP error leaves kOld in place.
  const Case cases[] = {
      {"a new expiry", Reply::json({{"code", 0}, {"expires", 1'900'000'000}}), "1900000000"},
      {"an expiry as text", Reply::json({{"code", 0}, {"expires", "1900000001"}}), "1900000001"},
      {"accepted without an expiry", Reply::json({{"code", 0}}), std::nullopt},
      {"accepted with a null expiry", Reply::json({{"code", 0}, {"expires", nullptr}}),
       std::nullopt},
      {"refused", Reply::json({{"code", -101}, {"expires", 1'900'000'000}}), kOld},
      {"not JSON", Reply::text("<html>gateway</html>"), kOld},
      {"a server error", Reply::withStatus(500), kOld},
  };
  for (const Case& c : cases) {
    // Each case starts from kOld, so a case that changes nothing reads kOld again.
    ZunoLiveConfig::sharedConfig().setExpires(kOld);
    sim.http().script("GET", "/passport/api/login/renewToken", c.reply);
    inBackground([] {
      ZunoApi::renewToken();
      return 0;
    });
    EXPECT_EQ(ZunoLiveConfig::sharedConfig().expires(), c.expires) << c.name;
  }
}

TEST_F(SyncCallsLoopbackTest, RoomMetaGivesTheCommentServer) {
  {
    std::lock_guard lock(state->mutex());
    // Sets the comment port the site reports, so cmtPort can be checked against a known value.
    state->commentPort = 2243;
  }
  auto meta =
      inBackground([] { return ZunoApi::getLiveRoomMeta(std::to_string(SiteState::kDemoRoomId)); });
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->liveItem->cmt, "127.0.0.1");
  EXPECT_EQ(meta->liveItem->cmtPort, "2243");
  EXPECT_EQ(meta->liveItem->room_id, std::to_string(SiteState::kDemoRoomId));
  EXPECT_EQ(meta->cid, "17");
  auto sent = sim.http().requestsTo("/live/api/room_info");
  ASSERT_EQ(sent.size(), 1u);
  // The request must carry a buld parameter, named as it stands, and the session's access key.
  EXPECT_TRUE(sent[0].queryValue("buld"));
  EXPECT_EQ(sent[0].queryValue("access_key"), accessKey);

  // A server error or a dropped connection gives no model at all, unlike a 200 reply that is not
  // JSON.
  for (Reply fault : {Reply::withStatus(500), Reply::closeConnection()}) {
    sim.http().script("GET", "/live/api/room_info", fault);
    EXPECT_FALSE(inBackground([] { return ZunoApi::getLiveRoomMeta("5201"); }));
  }
  // A 200 reply that is not JSON still gives a model, with nothing in its item.
  sim.http().script("GET", "/live/api/room_info", Reply::text("<html>gateway</html>"));
  auto page = inBackground([] { return ZunoApi::getLiveRoomMeta("5201"); });
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->liveItem);
  EXPECT_FALSE(page->liveItem->room_id);
  EXPECT_FALSE(page->liveItem->cmt);
}

// The room meta and the passport calls read their replies as they arrive, within the bounds of
// every reply: a text of 30 MB keeps its first 4,096 characters, and a number of 3 MB is refused
// in words that name the reply. What the HTTP client tells of each says where the body went.
TEST_F(SyncCallsLoopbackTest, TheOlderCallsReadTheirRepliesAsTheyArriveWithinTheBounds) {
  const std::string huge(30000000, 'x');
  const std::string kept(4096, 'x');
  const std::string number(size_t{3} << 20, '7');
  std::mutex toldMutex;
  std::vector<net::HttpResult> told;
  // The observer sees each HTTP result the client produces, on whatever thread that happens. It
  // appends under its own mutex, and lastTold reads the latest result.
  testsupport::ScopedHttpObserver observer(
      [&](const net::HttpRequest&, const net::HttpResult& result) {
        std::lock_guard lock(toldMutex);
        told.push_back(result);
      });
  auto lastTold = [&]() -> std::optional<net::HttpResult> {
    std::lock_guard lock(toldMutex);
    if (told.empty())
      return std::nullopt;
    return told.back();
  };

  // A title of 30,000,000 characters keeps its first 4,096, and the result still counts as ok,
  // with bodySunk marking a body read as it arrived.
  sim.http().script("GET", "/live/api/room_info",
                    Reply::bytes(R"({"code":0,"data":{"room_id":5201,"title":")" + huge + "\"}}",
                                 "application/json"));
  auto meta = inBackground([] { return ZunoApi::getLiveRoomMeta("5201"); });
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->liveItem->room_id, "5201");
  EXPECT_EQ(meta->liveItem->title, kept);
  auto result = lastTold();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ok());
  EXPECT_TRUE(result->response.bodySunk);

  const std::string checkTel = "/passport/api/reg/checkTel";
  // The same bound holds for a refusal's msg: allmsg joins the prefix, code -1, the 4,096 kept
  // characters and the table's text for -1.
  sim.http().script("GET", checkTel,
                    Reply::bytes(R"({"code":-1,"msg":")" + huge + "\"}", "application/json"));
  ZunoStatus status = inBackground([] { return ZunoApi::checkTelephoneNumber("13900001111", 86); });
  EXPECT_EQ(status.errorType, 3);
  EXPECT_EQ(status.apiCode, -1);
  EXPECT_EQ(status.allmsg, "(>д<) api错误：错误码（-1）" + kept + " 应用程序不存在或已被封禁");
  result = lastTold();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ok());
  EXPECT_TRUE(result->response.bodySunk);

  // 3,145,728 digits exceed the 1,048,576-byte limit, so the client refuses the body. The call
  // reports -9999, as for a body that is not a JSON object, while the result carries BodyRefused
  // and names the path.
  sim.http().script("GET", checkTel,
                    Reply::bytes(R"({"code":0,"msg":)" + number + "}", "application/json"));
  status = inBackground([] { return ZunoApi::checkTelephoneNumber("13900001111", 86); });
  EXPECT_EQ(status.errorType, 3);
  EXPECT_EQ(status.apiCode, -9999);
  result = lastTold();
  ASSERT_TRUE(result);
  ASSERT_FALSE(result->ok());
  EXPECT_EQ(result->error->kind, net::HttpErrorKind::BodyRefused);
  EXPECT_EQ(result->error->message,
            "the reply of /passport/api/reg/checkTel holds more than allowed: a number longer "
            "than 1048576 bytes");
}

TEST_F(SyncCallsLoopbackTest, BackgroundQueueRunsThreeAtOnce) {
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::atomic<int> finished{0};
  std::atomic<bool> release{false};
  // Each of the five blocks holds a slot until release, and the peak count of those running
  // together must reach 3 and stay there.
  for (int i = 0; i < 5; ++i) {
    ZunoApi::runBlockAtBackground([&] {
      int now = ++running;
      int seen = peak.load();
      // compare_exchange_weak raises peak to now unless another block already raised it at least
      // as high. On failure seen is reloaded and the loop tests again.
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      while (!release.load())
        std::this_thread::yield();
      --running;
      ++finished;
    });
  }
  ZunoApi::runBlockAtBackground({});  // skipped
  // Waits for three blocks to be running before releasing any, so the peak is measured with the
  // queue full.
  EXPECT_TRUE(testsupport::waitFor([&] { return peak.load() == 3; }, 10));
  release = true;
  EXPECT_TRUE(testsupport::waitFor([&] { return finished.load() == 5; }, 10));
  EXPECT_EQ(peak.load(), 3);
}

}  // namespace
