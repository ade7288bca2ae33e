#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/ZunoLiveRoomMetaModel.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/Value.h"
#include "service/ZunoStatus.h"

class YrHTTPProtoZNAuthGet;

// The synchronous calls: the passport site (phone check, SMS codes, registration, password
// reset, access-key check and renewal) and the live site's room meta. Every call blocks its
// thread for up to the request's time-out, so callers run them with runBlockAtBackground() and
// hand results to the main queue themselves.
class ZunoApi {
 public:
  // Runs the block on the shared background queue (at most 3 at once); returns at once. An empty
  // block is skipped.
  static void runBlockAtBackground(std::function<void()> block);
  // Queues the block on the same queue as an operation and answers it.
  static std::shared_ptr<base::BlockOperation> getOperationBlockAtBackground(
      std::function<void()> block);
  static size_t getOperationsCount();

  // Server code (decimal text) -> the text shown for it.
  static const std::map<std::string, std::string>& getErrorDictionary();

  // The room meta of "api/room_info": null when there is no HTTP reply or its status is not 200.
  // A 200 reply always gives a model whose liveItem is never null: a "data" object fills it, and
  // a body that is not a JSON object leaves it empty, as a reply without "data" does; one refused
  // as it was read (no JSON, past a bound, a key given twice) says why in its `refusal`.
  static std::shared_ptr<ZunoLiveRoomMetaModel> getLiveRoomMeta(const std::string& roomId);
  // The room meta read from a reply body, or from the reply read (the map step of
  // getLiveRoomMeta): a body is read as every reply is (ZunoReplyReader::replyOptions).
  static std::shared_ptr<ZunoLiveRoomMetaModel> roomMetaFromReply(std::string_view body);
  static std::shared_ptr<ZunoLiveRoomMetaModel> roomMetaFromValue(
      const std::optional<base::Value>& json);

  static void fillCommonParams(YrHTTPProtoZNAuthGet& request);
  // Line breaks for "<br>" and "</p>", every other tag removed.
  static std::string removeHTML(std::string_view text);
  // "ipad" or "iphone".
  static std::string getFeedDevice();

  static ZunoStatus checkTelephoneNumber(const std::string& tel, int64_t country);
  // `captcha` empty when the caller has none; "country_id" is sent only for a registration
  // (`resetPwd` 0).
  static ZunoStatus sendCaptcha(const std::string& tel,
                                int64_t country,
                                int64_t resetPwd,
                                const std::string& captcha);
  static ZunoStatus checkCaptcha(const std::string& tel,
                                 const std::string& captcha,
                                 int64_t country,
                                 int64_t resetPwd);
  static ZunoStatus registerByTel(const std::string& tel,
                                  const std::string& username,
                                  const std::string& userpwd,
                                  int64_t country,
                                  const std::string& captcha);
  static ZunoStatus resetPWDByTel(const std::string& tel,
                                  const std::string& userpwd,
                                  const std::string& captcha);
  // Checks the stored access key.
  static ZunoStatus oauth();
  // Renews the stored access key when it expires within 7 days (or has expired) and stores the
  // new expiry; every failure is ignored.
  static void renewToken();

  // The status of one passport reply (the step after sending), with the call's own texts.
  static ZunoStatus statusFromReply(int64_t retCode,
                                    int64_t httpCode,
                                    const std::string& body,
                                    const std::map<int64_t, std::string>& ownTexts);
  // The same from the reply read (what a passport call does: its reply is read as it arrives);
  // none for a reply that was refused or is no JSON.
  static ZunoStatus statusFromValue(int64_t retCode,
                                    int64_t httpCode,
                                    const std::optional<base::Value>& json,
                                    const std::map<int64_t, std::string>& ownTexts);

  // Seconds without progress before a synchronous call fails (15 unless changed).
  static void setTimeoutInterval(double seconds);
  static double timeoutInterval();
};
