/*
 * Drives every service wrapper of the client against the loopback site simulator and checks how
 * each one reports back. Each Endpoint pairs a wrapper call with the method and path it hits, so
 * apply() can script a fault on that path (or change the signing secret) before run() starts the
 * call and waits for its block. The wrappers' different block shapes all feed one Outcome, which
 * counts block calls and records whether every call arrived on the main thread. The main test
 * crosses all endpoints with all seven Fault kinds. The other tests each pin down one behaviour:
 * no-network refusals, the push-address chain, bytes that are not UTF-8, oversized texts and
 * lists, deadlines, the login captcha and attestation texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/ZunoAttestationCheck.h"
#include "model/ZunoLiveAppRoom.h"
#include "model/ZunoLiveDanmuConfig.h"
#include "model/ZunoLiveFansRank.h"
#include "model/ZunoLiveFeed.h"
#include "model/ZunoLiveHistoryMsg.h"
#include "model/ZunoLiveOperation.h"
#include "model/ZunoLiveRoomInfo.h"
#include "model/ZunoLiveStatusMng.h"
#include "model/ZunoLoginResponse.h"
#include "model/ZunoModelFields.h"
#include "model/ZunoUploadImageModel.h"
#include "model/ZunoUserAttestation.h"
#include "model/ZunoUserModel.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/net/HttpClient.h"
#include "service/ZunoLiveApi.h"
#include "service/ZunoLiveTabApi.h"
#include "service/ZunoLiveUserOnlineHeartApi.h"
#include "service/ZunoLoginApi.h"
#include "service/ZunoNetAccessHelper.h"
#include "service/ZunoUserAttestationApi.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/Signature.h"
#include "support/TestSupport.h"
#include "tests/service/api/ServiceSiteFixture.h"
#include "tests/support/ScopedHttpObserver.h"
#include "tests/support/SlowBuild.h"

namespace {

using sitesim::JsonEnvelope;
using sitesim::Reply;
using sitesim::Signature;
using sitesim::SiteState;

// What one wrapper call delivered.
struct Outcome {
  // Counts every block invocation, so a wrapper that answers twice shows 2 instead of quietly
  // overwriting its first answer.
  int calls = 0;
  bool ok = false;
  ZunoErrorPtr error;
  ZunoResultPtr result;  // the result, or the reply handed along with an error
  // Starts true and is ANDed on each call, so a single block run off the main thread leaves it
  // false.
  bool onMainThread = true;

  // r defaults to null for wrappers whose success carries nothing, such as those reporting through
  // boolAction.
  void success(ZunoResultPtr r = nullptr) {
    ++calls;
    ok = true;
    result = std::move(r);
    onMainThread = onMainThread && base::RunLoop::isMainThread();
  }
  // r is the reply handed along with the error, when there is one; for example, the refused
  // login's envelope with code -629.
  void failure(ZunoErrorPtr e, ZunoResultPtr r = nullptr) {
    ++calls;
    ok = false;
    error = std::move(e);
    result = std::move(r);
    onMainThread = onMainThread && base::RunLoop::isMainThread();
  }
};

// Blocks for the shapes of the different wrappers, all reporting into one Outcome.
ZunoLiveApi::SuccessBlock okBlock(Outcome& o) {
  // The blocks capture the Outcome by reference, so it must stay alive until the block has run;
  // every caller here waits on calls before leaving the Outcome's scope.
  return [&o](const ZunoResultPtr& r) { o.success(r); };
}
ZunoLiveApi::FailBlock failBlock(Outcome& o) {
  return [&o](const ZunoErrorPtr& e, const ZunoResultPtr& r) { o.failure(e, r); };
}
template <class T>
ZunoLiveTabApi::Action<T> action(Outcome& o) {
  // Exactly one of model and error set is the contract. Both or neither is recorded as a failure
  // with a null error, which the later checks on o.error or o.ok then catch.
  return [&o](const std::shared_ptr<T>& model, const ZunoErrorPtr& error) {
    if (model && !error)
      o.success(ZunoResult::model(model));
    else if (!model && error)
      o.failure(error);
    else
      o.failure(nullptr);  // both or neither set: a broken contract
  };
}
// Same contract as action() for wrappers that answer with a flag: true without an error is
// success, false with an error is failure, and any other pair is a failure with a null error.
ZunoUserAttestationApi::BoolAction boolAction(Outcome& o) {
  return [&o](bool ok, const ZunoErrorPtr& error) {
    if (ok && !error)
      o.success();
    else if (!ok && error)
      o.failure(error);
    else
      o.failure(nullptr);
  };
}

// The kinds of reply the main test forces on each endpoint; None leaves the simulator's normal
// answer in place.
enum class Fault { None, ServerCode, BadSignature, Http404, Http500, Closed, NotJson };

// Label for SCOPED_TRACE, so a failing expectation names its fault; the final return covers a
// value outside the listed enumerators.
const char* faultName(Fault f) {
  switch (f) {
    case Fault::None:
      return "success";
    case Fault::ServerCode:
      return "server code";
    case Fault::BadSignature:
      return "bad signature";
    case Fault::Http404:
      return "HTTP 404";
    case Fault::Http500:
      return "HTTP 500";
    case Fault::Closed:
      return "closed without reply";
    case Fault::NotJson:
      return "not JSON";
  }
  return "";
}

// One wrapper under test. apply() scripts faults on its method and path, and run() invokes its
// call.
struct Endpoint {
  const char* name;
  const char* method;
  const char* path;  // on the simulator
  // Must only start the request. The block may run later on the main loop, which run() waits for.
  // The SiteState is passed so a call can prime the site under its mutex first.
  std::function<void(Outcome&, SiteState&)> call;
  // The reply's bytes are the result: envelope faults still succeed.
  bool raw = false;
  // Every failure becomes the wrapper's own error (domain, code -10000), without "m_msg".
  const char* ownDomain = nullptr;
  // Errors carry the server's "msg" as "m_msg".
  bool attachesMsg = true;
};

// room and mid are the simulator's demo room and account, captured by value as strings, so each
// call asks for data the site knows. The list is rebuilt on every call.
std::vector<Endpoint> endpoints() {
  const std::string room = std::to_string(SiteState::kDemoRoomId);
  const std::string mid = std::to_string(SiteState::kDemoMid);
  return {
      {"getRoomInfo", "GET", "/live/assistant/getRoomInfo",
       [mid](Outcome& o, SiteState&) { ZunoLiveApi::getRoomInfo(mid, okBlock(o), failBlock(o)); }},
      {"getRtmpUrl", "GET", "/live/assistant/live_status_mng",
       [room](Outcome& o, SiteState&) {
         // RoomStatus::Live goes out as status=1 and the integer as type, as
         // RoomInfoAndPushAddressComeFromTheAnchorsRoom checks with type 2.
         ZunoLiveApi::getRtmpUrl(room, ZunoLiveApi::RoomStatus::Live, 1, okBlock(o), failBlock(o));
       }},
      {"getNGBRtmpUrl", "GET", "/cdn/",
       [](Outcome& o, SiteState&) {
         // The trailing true sets raw: the CDN reply's bytes are the result, so ServerCode,
         // BadSignature and NotJson still count as success for this endpoint.
         ZunoLiveApi::getNGBRtmpUrl("rtmp://127.0.0.1:1935/live/demo-stream-key", okBlock(o),
                                    failBlock(o));
       },
       true},
      {"getRoomGift", "GET", "/live/mhand/Assistant/getRoomGift",
       [room](Outcome& o, SiteState&) {
         ZunoLiveApi::getRoomGift(room, okBlock(o), failBlock(o));
       }},
      {"getLiveScore", "POST", "/live/mhand/Assistant/getRoomRcost",
       [](Outcome& o, SiteState&) { ZunoLiveApi::getLiveScore("", okBlock(o), failBlock(o)); }},
      {"getLiveRoomStatus", "GET", "/live/mhand/Assistant/getRoomLiveStatus",
       [](Outcome& o, SiteState&) { ZunoLiveApi::getLiveRoomStatus(okBlock(o), failBlock(o)); }},
      {"getLiveRoomWithId", "GET", "/live/AppRoom/index",
       [room](Outcome& o, SiteState&) {
         ZunoLiveTabApi::getLiveRoomWithId(room, action<ZunoLiveAppRoom>(o));
       }},
      {"getLiveFeedWithRoomId", "GET", "/live/AppRoom/getGiftTop",
       [room](Outcome& o, SiteState&) {
         ZunoLiveTabApi::getLiveFeedWithRoomId(room, action<ZunoLiveFeed>(o));
       }},
      {"getLiveRoomMsgWithRoomId", "GET", "/live/AppRoom/msg",
       [room](Outcome& o, SiteState&) {
         ZunoLiveTabApi::getLiveRoomMsgWithRoomId(room, action<ZunoLiveHistoryMsg>(o));
       }},
      {"getLiveOperationWithRoomId", "GET", "/live/AppRoom/opTop",
       [room](Outcome& o, SiteState&) {
         ZunoLiveTabApi::getLiveOperationWithRoomId(room, "week_star",
                                                    action<ZunoLiveOperation>(o));
       }},
      {"getLiveFanRankWithRoomId", "GET", "/live/AppRoom/medalRankList",
       [room](Outcome& o, SiteState&) {
         ZunoLiveTabApi::getLiveFanRankWithRoomId(room, action<ZunoLiveFansRank>(o));
       }},
      {"getLiveDanmuConfig", "GET", "/live/appRoom/danmuConfig",
       [](Outcome& o, SiteState&) {
         ZunoLiveTabApi::getLiveDanmuConfig(action<ZunoLiveDanmuConfig>(o));
       }},
      {"addBlackList", "POST", "/live/mhand/Assistant/roomBlockUser",
       [room](Outcome& o, SiteState&) {
         // A result without an error is success. Any other pair becomes a failure carrying
         // whatever error came, which may be null.
         ZunoLiveTabApi::addBlackList("42", room,
                                      [&o](const ZunoResultPtr& r, const ZunoErrorPtr& e) {
                                        if (r && !e)
                                          o.success(r);
                                        else
                                          o.failure(e);
                                      });
       }},
      {"userOnlineHeart", "GET", "/live/mobile/userOnlineHeart",
       [](Outcome& o, SiteState&) {
         // Unlike the static wrappers, the heartbeat is an object that gets its handlers before it
         // is queued. Its error handler drops the reply passed along with the error.
         auto heart = std::make_shared<ZunoLiveUserOnlineHeartApi>();
         heart->setCompletionHandler([&o](const ZunoResultPtr& r) { o.success(r); });
         heart->setErrorHandler(
             [&o](const ZunoErrorPtr& e, const ZunoResultPtr&) { o.failure(e); });
         heart->addToQueueAsync();
       }},
      {"getLoginKey", "GET", "/account/api/login/get_key",
       [](Outcome& o, SiteState&) { ZunoLoginApi::getLoginKey(okBlock(o), failBlock(o)); }},
      {"loginWithHash", "GET", "/account/api/login/v2",
       [](Outcome& o, SiteState& s) {
         // Clears the failure count the site uses to demand a captcha and takes a fresh hash and
         // public key under the site's lock. This way each round of the main loop logs in from the
         // same starting state.
         std::string hash, key;
         {
           std::lock_guard lock(s.mutex());
           s.failedLogins = 0;
           hash = s.newLoginHash();
           key = s.publicKeyPem();
         }
         // The trailing false, nullptr, false leaves raw and ownDomain unset and turns attachesMsg
         // off, so the main test checks the -400 code but not m_msg for this wrapper.
         ZunoLoginApi::loginWithHash(hash, key, SiteState::kDemoUser, SiteState::kDemoPassword,
                                     okBlock(o), failBlock(o));
       },
       false, nullptr, false},
      {"ValidateAccessKey", "GET", "/passport/api/oauth",
       [](Outcome& o, SiteState&) { ZunoLoginApi::ValidateAccessKey(okBlock(o), failBlock(o)); }},
      {"getUserInfoAction", "GET", "/account/api/myinfo",
       [](Outcome& o, SiteState&) {
         ZunoUserAttestationApi::getUserInfoAction(action<ZunoUserModel>(o));
       }},
      {"commitAttestationAppleIden", "GET", "/account/api/identify/applyIden",
       [](Outcome& o, SiteState& s) {
         // Registers images 1 and 2 and copies the site's current attestation code into the form,
         // so the unfaulted call passes the site's checks. AttestationRefusalsGiveTheirTexts shows
         // an empty form refused with "验证码错误".
         ZunoUserAttestation form;
         {
           std::lock_guard lock(s.mutex());
           s.uploadedImages[1] = "a";
           s.uploadedImages[2] = "b";
           form.capture = s.attestationCode;
         }
         form.realname = "张三";
         form.cardNumber = "110101199001011234";
         form.idenImg1ID = 1;
         form.idenImg2ID = 2;
         // ownDomain "ZunoGetUserInfoError": whatever the fault, every failure comes back in that
         // domain with code -10000.
         ZunoUserAttestationApi::commitAttestationAppleIden(form, boolAction(o));
       },
       false, "ZunoGetUserInfoError", false},
      {"getAttestationIdenListAction", "GET", "/account/api/identify/idenList",
       [](Outcome& o, SiteState&) {
         ZunoUserAttestationApi::getAttestationIdenListAction(
             [&o](const SKVObject& data, const ZunoErrorPtr& e) {
               // Success needs non-nil data; nil data without an error becomes a failure with a
               // null error.
               if (!data.isNil() && !e)
                 o.success(ZunoResult::object(data));
               else
                 o.failure(e);
             });
       }},
      {"uploadAttestationIdenPhoto", "POST", "/account/api/identify/upload",
       [](Outcome& o, SiteState&) {
         ZunoUserAttestationApi::uploadAttestationIdenPhoto(
             std::string("\xff\xd8\xff\xe0 jpeg bytes", 15),
             [&o](const std::shared_ptr<ZunoUploadImageModel>& m, const ZunoErrorPtr& e) {
               // Success also needs a positive image_id and a non-empty image_url, so a model that
               // parsed but lacks either counts as a failure.
               if (m && !e && m->image_id > 0 && !m->image_url.empty())
                 o.success();
               else
                 o.failure(e);
             });
       }},
      {"checkAttestationIdenStatusAction", "GET", "/account/api/identify/checkStatus",
       [](Outcome& o, SiteState&) {
         ZunoUserAttestationApi::checkAttestationIdenStatusAction(action<ZunoAttestationCheck>(o));
       }},
      {"getAttestationCaptureAction", "GET", "/account/api/identify/captureGet",
       [](Outcome& o, SiteState& s) {
         {
           std::lock_guard lock(s.mutex());
           // Clears the account's sent flag so each round is a first send.
           // AttestationRefusalsGiveTheirTexts shows a second send in a row refused with "发送过于频繁".
           s.accountByMid(SiteState::kDemoMid)->attestationCodeSent = false;
         }
         ZunoUserAttestationApi::getAttestationCaptureAction(boolAction(o));
       }},
  };
}

// Adds fault scripting and a call-and-wait step on top of the fixture's simulator sim and site
// state.
class EndpointLoopbackTest : public ServiceSiteFixture {
 protected:
  // Restores the default signing pair, so a secret changed for BadSignature cannot carry into
  // later tests.
  void TearDown() override {
    Signature::setClient(Signature::kDefaultClientKey, Signature::kDefaultClientSecret);
    ServiceSiteFixture::TearDown();
  }

  void apply(Fault fault, const Endpoint& e) {
    // Every round starts from no scripts and the default key pair, so the previous round's fault
    // never carries over.
    sim.http().clearScripts();
    Signature::setClient(Signature::kDefaultClientKey, Signature::kDefaultClientSecret);
    switch (fault) {
      case Fault::None:
        break;
      case Fault::ServerCode:
        sim.http().script(e.method, e.path, JsonEnvelope::error(-400, "请求有误").msg("m").reply());
        break;
      case Fault::BadSignature:
        // Keeps the default key but sets a different secret, so the site's signature check refuses
        // the request; the main test expects code -3 in the API domain for this.
        Signature::setClient(Signature::kDefaultClientKey, std::string(32, 'f'));
        break;
      case Fault::Http404:
        sim.http().script(e.method, e.path, Reply::withStatus(404));
        break;
      case Fault::Http500:
        sim.http().script(e.method, e.path, Reply::withStatus(500));
        break;
      case Fault::Closed:
        sim.http().script(e.method, e.path, Reply::closeConnection());
        break;
      case Fault::NotJson:
        // Status 200 with an HTML body: the transport succeeds and the failure has to come from
        // reading the body, so the main test checks no domain for it.
        sim.http().script(e.method, e.path, Reply::text("<html>busy</html>", 200, "text/html"));
        break;
    }
  }

  // Waits for the first block call, with a limit of 20. It then drains the main loop once more, so
  // a second block call would raise calls to 2 and trip EXPECT_EQ(o.calls, 1).
  Outcome run(const Endpoint& e) {
    Outcome outcome;
    e.call(outcome, *state);
    EXPECT_TRUE(testsupport::waitFor([&] { return outcome.calls > 0; }, 20));
    // A second block call would be queued by now; let it show.
    base::RunLoop::main().runPending();
    return outcome;
  }
};

TEST_F(EndpointLoopbackTest, EveryWrapperAgainstEveryKindOfReply) {
  const Fault faults[] = {Fault::None,    Fault::ServerCode, Fault::BadSignature, Fault::Http404,
                          Fault::Http500, Fault::Closed,     Fault::NotJson};
  // 23 endpoints times 7 faults, 161 rounds, each under its own trace label.
  for (const Endpoint& e : endpoints()) {
    for (Fault fault : faults) {
      SCOPED_TRACE(std::string(e.name) + " / " + faultName(fault));
      apply(fault, e);
      Outcome o = run(e);
      EXPECT_EQ(o.calls, 1);
      EXPECT_TRUE(o.onMainThread);
      // The three faults where a body still arrives. A raw endpoint takes those bytes as its
      // result, so for it they count as success.
      bool envelopeFault =
          fault == Fault::ServerCode || fault == Fault::BadSignature || fault == Fault::NotJson;
      if (fault == Fault::None || (e.raw && envelopeFault)) {
        EXPECT_TRUE(o.ok) << (o.error ? o.error->domain() + " " + std::to_string(o.error->code())
                                      : std::string("no error"));
        continue;
      }
      EXPECT_FALSE(o.ok);
      ASSERT_TRUE(o.error);
      // A wrapper with its own domain replaces every error, so the fault-specific checks below do
      // not apply to it.
      if (e.ownDomain) {
        EXPECT_EQ(o.error->domain(), e.ownDomain);
        EXPECT_EQ(o.error->code(), -10000);
        continue;
      }
      // ServerCode scripted an envelope with code -400 and msg "m", so the wrapper must pass on
      // -400 in the API domain and, where it attaches messages, "m" as m_msg.
      if (fault == Fault::ServerCode) {
        EXPECT_EQ(o.error->domain(), ZunoApiErrorDomain);
        EXPECT_EQ(o.error->code(), -400);
        if (e.attachesMsg) {
          EXPECT_EQ(o.error->mMsg(), "m");
        }
      } else if (fault == Fault::BadSignature) {
        EXPECT_EQ(o.error->domain(), ZunoApiErrorDomain);
        EXPECT_EQ(o.error->code(), -3);
      } else if (fault != Fault::NotJson) {
        EXPECT_EQ(o.error->domain(), ZunoHttpErrorDomain);
      }
    }
  }
}

// A request refused for want of a network is a failure like any other: a screen that waits
// for an answer (a flag of a request in flight, a spinner) must hear of it.
TEST_F(EndpointLoopbackTest, NoNetworkSendsNothingAndAnswersThroughTheFailureBlock) {
  // Every wrapper that checks reachability must refuse without touching the simulator.
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(false);
  // The reserve is required: each call's blocks hold a reference to its Outcome inside the vector,
  // and a reallocation during emplace_back would leave those references pointing at freed storage.
  std::vector<std::pair<std::string, Outcome>> outcomes;
  outcomes.reserve(endpoints().size());
  for (const Endpoint& e : endpoints()) {
    if (std::string(e.name) == "userOnlineHeart")
      continue;  // the heartbeat skips the network check
    outcomes.emplace_back(e.name, Outcome{});
    e.call(outcomes.back().second, *state);
    // The refusal must be posted to the main loop, not called from inside the wrapper call, so a
    // caller that raises an in-flight flag after starting the request still sees it cleared.
    EXPECT_EQ(outcomes.back().second.calls, 0) << e.name << ": answered from inside the call";
  }
  // One drain delivers every queued refusal; each must arrive exactly once, as a failure with an
  // error, on the main thread.
  base::RunLoop::main().runPending();
  for (const auto& [name, o] : outcomes) {
    EXPECT_EQ(o.calls, 1) << name;
    EXPECT_FALSE(o.ok) << name;
    EXPECT_TRUE(o.error) << name;
    EXPECT_TRUE(o.onMainThread) << name;
  }
  EXPECT_EQ(sim.http().requestCount(), 0u);
}

TEST_F(EndpointLoopbackTest, RoomInfoAndPushAddressComeFromTheAnchorsRoom) {
  Outcome info;
  ZunoLiveApi::getRoomInfo(std::to_string(SiteState::kDemoMid), okBlock(info), failBlock(info));
  ASSERT_TRUE(testsupport::waitFor([&] { return info.calls > 0; }, 20));
  ASSERT_TRUE(info.ok);
  auto room = info.result->modelAs<ZunoLiveRoomInfo>();
  ASSERT_TRUE(room);
  EXPECT_EQ(room->roomId, SiteState::kDemoRoomId);
  // The scripted room is a trial room, and the reply's code 0 is handed along on the result.
  EXPECT_TRUE(room->istry);
  EXPECT_EQ(info.result->mCode(), 0);

  Outcome push;
  auto request =
      ZunoLiveApi::getRtmpUrl(std::to_string(room->roomId), ZunoLiveApi::RoomStatus::Live, 2,
                              okBlock(push), failBlock(push));
  // Not the facade's minute: the start's spinner gives up with the site's other calls.
  ASSERT_TRUE(request);
  EXPECT_EQ(request->timeoutInterval(), 15);
  ASSERT_TRUE(testsupport::waitFor([&] { return push.calls > 0; }, 20));
  ASSERT_TRUE(push.ok);
  auto mng = push.result->modelAs<ZunoLiveStatusMng>();
  ASSERT_TRUE(mng);
  EXPECT_EQ(mng->code, "demo-stream-key");
  EXPECT_EQ(mng->provider, "live");
  auto sent = sim.http().requestsTo("/live/assistant/live_status_mng");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].queryValue("status"), "1");
  EXPECT_EQ(sent[0].queryValue("type"), "2");

  // The CDN node reply becomes the push URL; the key travels in a header, not in the query.
  std::string pushUrl = mng->addr + "/" + mng->code;
  Outcome node;
  ZunoLiveApi::getNGBRtmpUrl(pushUrl, okBlock(node), failBlock(node));
  ASSERT_TRUE(testsupport::waitFor([&] { return node.calls > 0; }, 20));
  ASSERT_TRUE(node.ok);
  // The node reply, read by nodeFromReply, is the push URL with the simulator's node query
  // appended.
  EXPECT_EQ(ZunoLiveApi::nodeFromReply(node.result->rawBytes()), pushUrl + "?wsnode=edge1");
  auto cdn = sim.http().requestsTo("/cdn/");
  ASSERT_EQ(cdn.size(), 1u);
  EXPECT_EQ(cdn[0].header("WS_URL"), pushUrl);
  EXPECT_EQ(cdn[0].header("WS_RETIP_NUM"), "1");
  EXPECT_EQ(cdn[0].header("WS_URL_TYPE"), "3");
  // The stream key reaches the CDN only in the WS_URL header, never in the request target.
  EXPECT_EQ(cdn[0].target.find("demo-stream-key"), std::string::npos);
}

// The seven-day ranking as the tab panel fetches it, or null when it failed.
std::shared_ptr<ZunoLiveFeed> fetchFeed() {
  Outcome feed;
  ZunoLiveTabApi::getLiveFeedWithRoomId("5201", action<ZunoLiveFeed>(feed));
  if (!testsupport::waitFor([&] { return feed.calls > 0; }, 20) || !feed.ok)
    return nullptr;
  return feed.result->modelAs<ZunoLiveFeed>();
}

// One sequence that is not UTF-8 in a name loses nothing else of the reply: the bytes read as
// U+FFFD, as the comment path shows them, and the screen after login gets its room.
TEST_F(EndpointLoopbackTest, RoomRepliesWithBytesThatAreNotUtf8AreReadWithReplacements) {
  // The bytes 0xff and 0xfe never occur in UTF-8, so each of them is replaced on its own. That
  // gives two U+FFFD (EF BF BD) in shown, with "ab" and "cd" kept.
  const std::string bad =
      "ab\xff\xfe"
      "cd";
  const std::string shown =
      "ab\xEF\xBF\xBD\xEF\xBF\xBD"
      "cd";
  sim.http().script("GET", "/live/assistant/getRoomInfo",
                    Reply::text("{\"code\":0,\"msg\":\"" + bad +
                                    "\",\"data\":{\"roomId\":5201,"
                                    "\"title\":\"" +
                                    bad + "\",\"uname\":\"" + bad + "\"}}",
                                200, "application/json"));
  Outcome info;
  ZunoLiveApi::getRoomInfo(std::to_string(SiteState::kDemoMid), okBlock(info), failBlock(info));
  ASSERT_TRUE(testsupport::waitFor([&] { return info.calls > 0; }, 20));
  ASSERT_TRUE(info.ok) << (info.error ? info.error->localizedDescription() : "");
  auto room = info.result->modelAs<ZunoLiveRoomInfo>();
  ASSERT_TRUE(room);
  EXPECT_EQ(room->roomId, 5201);
  EXPECT_EQ(room->title, shown);
  EXPECT_EQ(room->uname, shown);

  sim.http().script(
      "GET", "/live/AppRoom/getGiftTop",
      Reply::text("{\"code\":0,\"data\":{\"uname\":\"" + bad +
                      "\",\"list\":[{\"uid\":7,\"uname\":\"" + bad + "\",\"coin\":3}]}}",
                  200, "application/json"));
  auto ranking = fetchFeed();
  ASSERT_TRUE(ranking);
  ASSERT_EQ(ranking->list.size(), 1u);
  EXPECT_EQ(ranking->list[0]->uname, shown);
  EXPECT_EQ(ranking->list[0]->coin, 3);
}

// Texts of hundreds of thousands of characters in a reply within every size limit: the model
// keeps of each what a screen can show, and so does the parsed reply handed on beside it.
TEST_F(EndpointLoopbackTest, LongTextsOfARoomReplyAreKeptOnlyAsFarAsAScreenShowsThem) {
  // 300,000 copies of one CJK character. kept is its prefix of kMaxTextCodePoints, counted in code
  // points rather than bytes.
  const std::string name = testsupport::repeated("测", 300000);
  const std::string kept =
      std::string(base::Text::prefixCodePoints(name, ZunoModelFields::kMaxTextCodePoints));
  auto list = nlohmann::ordered_json::array();
  for (int i = 0; i < 3; ++i)
    list.push_back({{"uid", i}, {"uname", name}, {"coin", 3}});
  sim.http().script("GET", "/live/AppRoom/getGiftTop",
                    JsonEnvelope::ok({{"uname", name}, {"list", list}}).reply());
  auto ranking = fetchFeed();
  ASSERT_TRUE(ranking);
  EXPECT_EQ(ranking->uname, kept);
  ASSERT_EQ(ranking->list.size(), 3u);
  for (const auto& giver : ranking->list)
    EXPECT_EQ(giver->uname, kept);

  sim.http().script("GET", "/live/mhand/Assistant/getRoomGift",
                    JsonEnvelope::ok({{"name", name}, {"names", {name, name}}}).reply());
  Outcome gifts;
  ZunoLiveApi::getRoomGift("5201", okBlock(gifts), failBlock(gifts));
  ASSERT_TRUE(testsupport::waitFor([&] { return gifts.calls > 0; }, 20));
  ASSERT_TRUE(gifts.ok);
  ASSERT_TRUE(gifts.result);
  // The result may come as a parsed object or as a plain value; either one is written back to JSON
  // so the check sees what the result holds.
  const std::string held = base::Json::write(gifts.result->kind() == ZunoResult::Kind::Object
                                                 ? gifts.result->object().value()
                                                 : gifts.result->value());
  EXPECT_NE(held.find(kept), std::string::npos) << held.substr(0, 300);
  // name appears three times in the reply, so this bound leaves room for three cut copies and the
  // JSON around them, but not for the whole texts.
  EXPECT_LT(held.size(), 4 * kept.size()) << "the whole names are held";
}

// The room's gift catalogue at hundreds of thousands of gifts: its first gifts are kept, cut
// while the reply is read, and the other lists of the reply are cut the same way.
TEST_F(EndpointLoopbackTest, AGiantRoomGiftListKeepsItsFirstGifts) {
  auto gifts = nlohmann::ordered_json::array();
  for (int i = 0; i < 200000; ++i)
    gifts.push_back(
        {{"id", i}, {"gif_url", "http://127.0.0.1/gift/" + std::to_string(i) + ".gif"}});
  sim.http().script(
      "GET", "/live/mhand/Assistant/getRoomGift",
      JsonEnvelope::ok({{"roomgifts", gifts}, {"other", {gifts[0], gifts[1]}}}).reply());
  Outcome reply;
  ZunoLiveApi::getRoomGift("5201", okBlock(reply), failBlock(reply));
  ASSERT_TRUE(testsupport::waitFor([&] { return reply.calls > 0; }, 20));
  ASSERT_TRUE(reply.ok);
  const SKVObject data = reply.result->object()["data"];
  const auto* kept = data["roomgifts"].arrayValue();
  ASSERT_TRUE(kept);
  // Its first 10,000 gifts.
  ASSERT_EQ(kept->size(), 10000u);
  EXPECT_EQ(kept->front().find("id")->intValue(), 0);
  // The last kept id equals size - 1, so the kept gifts are the first ones, in order and without
  // gaps.
  EXPECT_EQ(kept->back().find("id")->intValue(), static_cast<int64_t>(kept->size()) - 1);
  // A short list in the same reply keeps both of its entries.
  ASSERT_TRUE(data["other"].arrayValue());
  EXPECT_EQ(data["other"].arrayValue()->size(), 2u);
}

TEST_F(EndpointLoopbackTest, UnknownUserAndDataArrayFailWithTheServersCodes) {
  Outcome none;
  // A mid the site has no account for must fail with the site's -700 in the API domain.
  ZunoLiveApi::getRoomInfo("424242", okBlock(none), failBlock(none));
  ASSERT_TRUE(testsupport::waitFor([&] { return none.calls > 0; }, 20));
  ASSERT_TRUE(none.error);
  EXPECT_EQ(none.error->domain(), ZunoApiErrorDomain);
  EXPECT_EQ(none.error->code(), -700);

  // An empty array where the status object belongs must fail with code 165 in the API domain.
  sim.http().script("GET", "/live/assistant/live_status_mng",
                    JsonEnvelope::ok(nlohmann::ordered_json::array()).reply());
  Outcome array;
  ZunoLiveApi::getRtmpUrl("5201", ZunoLiveApi::RoomStatus::Live, 1, okBlock(array),
                          failBlock(array));
  ASSERT_TRUE(testsupport::waitFor([&] { return array.calls > 0; }, 20));
  ASSERT_TRUE(array.error);
  EXPECT_EQ(array.error->domain(), ZunoApiErrorDomain);
  EXPECT_EQ(array.error->code(), 165);
}

TEST_F(EndpointLoopbackTest, TabPanelResultOfAnotherShapeIsADataError) {
  // A list whose entries lack the feed's fields.
  sim.http().script("GET", "/live/AppRoom/getGiftTop",
                    JsonEnvelope::ok({{"list", {{"a", 1}}}}).reply());
  Outcome o;
  ZunoLiveTabApi::getLiveFeedWithRoomId("5201", action<ZunoLiveFeed>(o));
  ASSERT_TRUE(testsupport::waitFor([&] { return o.calls > 0; }, 20));
  ASSERT_TRUE(o.error);
  // A model that cannot be read from "data" fails in the mapping step of the request.
  EXPECT_FALSE(o.ok);

  Outcome op;
  ZunoLiveTabApi::getLiveOperationWithRoomId("5201", "week_star", action<ZunoLiveOperation>(op));
  ASSERT_TRUE(testsupport::waitFor([&] { return op.calls > 0; }, 20));
  ASSERT_TRUE(op.ok);
  auto sent = sim.http().requestsTo("/live/AppRoom/opTop");
  ASSERT_EQ(sent.size(), 1u);
  // The operation request sends scale=2 next to the type it was given.
  EXPECT_EQ(sent[0].queryValue("scale"), "2");
  EXPECT_EQ(sent[0].queryValue("type"), "week_star");
}

TEST_F(EndpointLoopbackTest, CdnRequestTimesOutAfterTwoSeconds) {
  // The reply is delayed beyond the CDN request's deadline, so the wrapper fails in the HTTP
  // domain with code 159; waitFor's limit of 10 leaves room for the delay.
  sim.http().script("GET", "/cdn/", Reply::text("rtmp://late/x").delayed(4));
  Outcome o;
  ZunoLiveApi::getNGBRtmpUrl("rtmp://127.0.0.1/live/k", okBlock(o), failBlock(o));
  ASSERT_TRUE(testsupport::waitFor([&] { return o.calls > 0; }, 10));
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->domain(), ZunoHttpErrorDomain);
  EXPECT_EQ(o.error->code(), 159);
}

// A site that drips its reply or holds its headers back is given up at the login's deadline
// (the HTTP client bounds the whole request by it), not after the client's minute.
TEST_F(EndpointLoopbackTest, TheLoginsRequestsCarryItsDeadline) {
  std::mutex mutex;
  std::vector<std::pair<std::string, double>> sent;  // path, time-out
  // Held in an optional so it can be reset, ending the recording, before sent is read under the
  // lock.
  std::optional<testsupport::ScopedHttpObserver> observer;
  observer.emplace([&](const net::HttpRequest& request, const net::HttpResult&) {
    std::lock_guard lock(mutex);
    // Records the path without its query, together with the timeout each request carried.
    sent.emplace_back(request.url.substr(0, request.url.find('?')), request.timeoutSeconds);
  });
  Outcome key;
  ZunoLoginApi::getLoginKey(okBlock(key), failBlock(key));
  ASSERT_TRUE(testsupport::waitFor([&] { return key.calls > 0; }, 10));
  std::string hash, pem;
  {
    std::lock_guard lock(state->mutex());
    // Clears the failure count so this login is not answered with a captcha demand.
    state->failedLogins = 0;
    hash = state->newLoginHash();
    pem = state->publicKeyPem();
  }
  Outcome login;
  ZunoLoginApi::loginWithHash(hash, pem, SiteState::kDemoUser, SiteState::kDemoPassword,
                              okBlock(login), failBlock(login));
  ASSERT_TRUE(testsupport::waitFor([&] { return login.calls > 0; }, 10));
  observer.reset();
  std::lock_guard lock(mutex);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[0].first.ends_with("/api/login/get_key")) << sent[0].first;
  EXPECT_TRUE(sent[1].first.ends_with("/api/login/v2")) << sent[1].first;
  // Both login requests must carry the login's own deadline.
  for (const auto& [path, timeout] : sent)
    EXPECT_EQ(timeout, ZunoLoginApi::kTimeoutSeconds) << path;
  EXPECT_EQ(ZunoLoginApi::kTimeoutSeconds, 15);
}

TEST_F(EndpointLoopbackTest, LoginAsksForTheCaptchaAfterWrongPasswords) {
  // Each attempt takes a fresh hash and key; captcha is sent only when it is given.
  auto login = [&](const std::string& password, std::optional<std::string> captcha) {
    std::string hash, key;
    {
      std::lock_guard lock(state->mutex());
      hash = state->newLoginHash();
      key = state->publicKeyPem();
    }
    Outcome o;
    ZunoLoginApi::loginWithHash(hash, key, SiteState::kDemoUser, password, captcha, okBlock(o),
                                failBlock(o));
    EXPECT_TRUE(testsupport::waitFor([&] { return o.calls > 0; }, 20));
    return o;
  };
  // Two wrong passwords each fail with -629 and the site's message. The refused reply comes along
  // as the result.
  for (int i = 0; i < 2; ++i) {
    Outcome wrong = login("wrong-password", std::nullopt);
    ASSERT_TRUE(wrong.error);
    EXPECT_EQ(wrong.error->code(), -629);
    // With words to show, as every signed request's error: the server's message.
    EXPECT_EQ(wrong.error->mMsg(), "用户名或密码错误");
    ASSERT_TRUE(wrong.result);  // the refused reply comes along
    EXPECT_EQ(wrong.result->object()["code"].integerValue(), -629);
  }
  // After two failures even the right password is refused with -105 until a captcha is sent, and a
  // wrong answer gets the same -105.
  Outcome demand = login(SiteState::kDemoPassword, std::nullopt);
  ASSERT_TRUE(demand.error);
  EXPECT_EQ(demand.error->domain(), ZunoApiErrorDomain);
  EXPECT_EQ(demand.error->code(), -105);
  ASSERT_TRUE(demand.result);
  EXPECT_EQ(demand.result->object()["code"].integerValue(), -105);
  EXPECT_EQ(login(SiteState::kDemoPassword, "nope").error->code(), -105);

  // The correct captcha answer together with the right password logs in as the demo account.
  Outcome ok = login(SiteState::kDemoPassword, state->captchaAnswer);
  ASSERT_TRUE(ok.ok);
  auto response = ok.result->modelAs<ZunoLoginResponse>();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->mid, SiteState::kDemoMid);
  EXPECT_FALSE(response->access_key.empty());
  // The password left as RSA cipher text only, "captcha" only when one was given.
  for (const auto& request : sim.http().requestsTo("/account/api/login/v2")) {
    EXPECT_EQ(request.target.find(SiteState::kDemoPassword), std::string::npos);
    size_t at = request.rawQuery.find("pwd=");
    ASSERT_NE(at, std::string::npos);
    std::string raw = request.rawQuery.substr(at + 4, request.rawQuery.find('&', at) - at - 4);
    // The raw query value holds none of base64's '+', '/' or '=' unescaped, so the cipher text
    // survives query parsing.
    EXPECT_EQ(raw.find_first_of("+/="), std::string::npos) << raw;
  }
  // The first attempt had no captcha, so its request has no captcha parameter at all.
  EXPECT_FALSE(sim.http().requestsTo("/account/api/login/v2")[0].queryValue("captcha"));
}

TEST_F(EndpointLoopbackTest, LoginKeyThatCannotEncryptSendsNothing) {
  Outcome o;
  // A key that cannot encrypt fails before any request is made, in the login-key domain, and still
  // answers on the main thread.
  ZunoLoginApi::loginWithHash("h", "not a key", "u", "p", okBlock(o), failBlock(o));
  ASSERT_TRUE(testsupport::waitFor([&] { return o.calls > 0; }, 20));
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->domain(), ZunoLoginApi::kLoginKeyErrorDomain);
  EXPECT_TRUE(o.onMainThread);
  EXPECT_EQ(sim.http().requestCount(), 0u);
}

TEST_F(EndpointLoopbackTest, AttestationRefusalsGiveTheirTexts) {
  ZunoUserAttestation form;  // no photos, no code, no name
  Outcome commit;
  ZunoUserAttestationApi::commitAttestationAppleIden(form, boolAction(commit));
  ASSERT_TRUE(testsupport::waitFor([&] { return commit.calls > 0; }, 20));
  ASSERT_TRUE(commit.error);
  // The site's refusal text is both the localized description and the text to show.
  EXPECT_EQ(commit.error->localizedDescription(), "验证码错误");
  EXPECT_EQ(commit.error->showErrorDescription(), "验证码错误");
  auto sent = sim.http().requestsTo("/account/api/identify/applyIden");
  ASSERT_EQ(sent.size(), 1u);
  // Empty fields are still sent: an empty realname and image id 0.
  EXPECT_EQ(sent[0].queryValue("realname"), "");
  EXPECT_EQ(sent[0].queryValue("idenImg1"), "0");

  // An empty expected text marks the round that must succeed; the immediate second send must be
  // refused with the site's text.
  for (const char* expected : {"", "发送过于频繁"}) {
    Outcome capture;
    ZunoUserAttestationApi::getAttestationCaptureAction(boolAction(capture));
    ASSERT_TRUE(testsupport::waitFor([&] { return capture.calls > 0; }, 20));
    if (*expected) {
      ASSERT_TRUE(capture.error);
      EXPECT_EQ(capture.error->localizedDescription(), expected);
    } else {
      EXPECT_TRUE(capture.ok);
    }
  }

  {
    std::lock_guard lock(state->mutex());
    // With the site's limit at 4 bytes, the 7-byte upload is refused, and the error carries the
    // site's own text.
    state->maxImageBytes = 4;
  }
  Outcome upload;
  ZunoUserAttestationApi::uploadAttestationIdenPhoto(
      "too big", [&](const std::shared_ptr<ZunoUploadImageModel>& m, const ZunoErrorPtr& e) {
        if (m)
          upload.success();
        else
          upload.failure(e);
      });
  ASSERT_TRUE(testsupport::waitFor([&] { return upload.calls > 0; }, 20));
  ASSERT_TRUE(upload.error);
  EXPECT_EQ(upload.error->localizedDescription(), "图片不能大于5M");
}

// A status that is null, or missing, is no status: the check does not map, and the caller hears
// the data error, not a status 0 ("under review") that the site never sent.
TEST_F(EndpointLoopbackTest, AnAttestationStatusOfNullsIsNoStatus) {
  struct Case {
    const char* name;
    nlohmann::ordered_json data;
    // An empty status means the check must fail with the data error.
    std::optional<int64_t> status;  // none: the data error
  };
  const Case cases[] = {
      {"every value null", {{"status", nullptr}, {"remark", nullptr}}, std::nullopt},
      {"no status", {{"remark", "x"}}, std::nullopt},
      {"under review", {{"status", 0}, {"remark", nullptr}}, 0},
      {"a status as text", {{"status", "2"}, {"remark", "照片模糊"}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.http().script("GET", "/account/api/identify/checkStatus",
                      Reply::json({{"code", 0}, {"data", c.data}}));
    Outcome o;
    ZunoUserAttestationApi::checkAttestationIdenStatusAction(action<ZunoAttestationCheck>(o));
    ASSERT_TRUE(testsupport::waitFor([&] { return o.calls > 0; }, 20));
    // Null or missing status: the mapping fails in ZunoAttestationCheckStatusError with -10000 and
    // the generic text to show.
    if (!c.status) {
      ASSERT_TRUE(o.error);
      EXPECT_EQ(o.error->domain(), "ZunoAttestationCheckStatusError");
      EXPECT_EQ(o.error->code(), -10000);
      EXPECT_EQ(o.error->showErrorDescription(), "数据出错啦");
      continue;
    }
    ASSERT_TRUE(o.ok);
    // A status sent as text, "2", is read as the number 2.
    EXPECT_EQ(o.result->modelAs<ZunoAttestationCheck>()->status, *c.status);
  }
}

}  // namespace
