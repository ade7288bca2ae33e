/*
 * Turns share-app answers into hand-back URLs and back, and routes sends and hand-backs through a
 * backend that can be swapped. toURL writes kind, code and an optional token as query pairs, and
 * fromURL reads them back, skipping whatever it cannot use. ShareSdk keeps its registration and
 * its backend under one mutex. send checks first that the app is installed and then that it is
 * registered before the backend sees the message. handleOpenURL parses the URL and tells the
 * delegate only once the backend claims the URL. RecordingShareApp is the test backend: it records
 * messages and prefixed URLs and builds answer URLs.
 */
#include "platform/sdk/ShareSdk.h"

#include <charconv>
#include <map>

#include "platform/base/Text.h"
#include "platform/net/UrlQuery.h"

namespace sdk {

namespace {

// One table serves both directions. Unknown has no entry, so toURL writes "unknown" for it and
// fromURL, finding no match, keeps its default Unknown.
const std::map<ShareResponse::Kind, std::string>& kindNames() {
  static const std::map<ShareResponse::Kind, std::string> names = {
      {ShareResponse::Kind::SendMessage, "send"},
      {ShareResponse::Kind::Authorize, "auth"},
      {ShareResponse::Kind::GetMessageRequest, "getmessage"},
      {ShareResponse::Kind::ShowMessageRequest, "showmessage"},
  };
  return names;
}

}  // namespace

std::string ShareResponse::toURL(const std::string& scheme, const ShareResponse& response) {
  net::UrlQuery::Pairs pairs;
  auto name = kindNames().find(response.kind);
  pairs.emplace_back("kind", name == kindNames().end() ? "unknown" : name->second);
  pairs.emplace_back("code", std::to_string(response.code));
  // The pair is written whenever a token is present, so an empty token still gives "token=".
  if (response.accessToken)
    pairs.emplace_back("token", *response.accessToken);
  return scheme + "://response?" + net::UrlQuery::build(pairs);
}

ShareResponse ShareResponse::fromURL(const std::string& url) {
  ShareResponse response;
  // Until a number is read, the answer is no success.
  response.code = kNoCode;
  // Without a query there is nothing to read: the answer stays Unknown, kNoCode, with no token.
  auto question = url.find('?');
  if (question == std::string::npos)
    return response;
  std::string_view query(url);
  query.remove_prefix(question + 1);
  // The fragment is cut off before splitting, so "code=0#top" reads code 0.
  if (auto hash = query.find('#'); hash != std::string_view::npos)
    query = query.substr(0, hash);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view item = query.substr(0, amp);
    // The last item is the one with no '&' after it; an item without '=', such as "flag", is
    // skipped.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    auto eq = item.find('=');
    if (eq == std::string_view::npos)
      continue;
    auto key = base::Text::percentDecode(item.substr(0, eq));
    auto value = base::Text::percentDecode(item.substr(eq + 1));
    // A pair whose key or value fails to decode is dropped whole.
    if (!key || !value)
      continue;
    if (*key == "kind") {
      // A value matching no name leaves the kind as it was; when a key repeats, the later one
      // wins.
      for (const auto& [kind, text] : kindNames())
        if (text == *value)
          response.kind = kind;
    } else if (*key == "code") {
      int code = 0;
      // The whole value must parse: "-1" gives -1, but "12abc", "+3" or a number past int's range
      // all give kNoCode.
      auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), code);
      response.code = ec == std::errc() && end == value->data() + value->size() ? code : kNoCode;
    } else if (*key == "token") {
      response.accessToken = *value;
    }
  }
  return response;
}

int ShareAppBackend::send(const base::Value& /*message*/) {
  return ShareSdk::kAppNotInstalled;
}

ShareSdk::ShareSdk(std::string name) : name_(std::move(name)) {}

// An empty id is refused and leaves any earlier registration in place.
bool ShareSdk::registerApp(const std::string& appId) {
  std::lock_guard lock(mutex_);
  if (appId.empty())
    return false;
  appId_ = appId;
  registered_ = true;
  return true;
}

bool ShareSdk::isRegistered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

std::string ShareSdk::appId() const {
  std::lock_guard lock(mutex_);
  return appId_;
}

std::shared_ptr<ShareAppBackend> ShareSdk::backend() const {
  std::lock_guard lock(mutex_);
  if (!backend_) {
    // Made once and shared by every ShareSdk that has no backend set.
    static auto notInstalled = std::make_shared<ShareAppBackend>();
    return notInstalled;
  }
  return backend_;
}

bool ShareSdk::isAppInstalled() const {
  return backend()->isInstalled();
}

int ShareSdk::send(const base::Value& message) {
  // The backend is fetched once, so the install check and the send reach the same backend even if
  // another thread swaps it in between. A missing app is reported before a missing registration.
  auto app = backend();
  if (!app->isInstalled())
    return kAppNotInstalled;
  if (!isRegistered())
    return kAppNotRegistered;
  return app->send(message);
}

bool ShareSdk::handleOpenURL(const std::string& url, ShareSdkDelegate* delegate) {
  if (!backend()->handleOpenURL(url))
    return false;
  // The delegate runs on the caller's thread, after the lock is released; a claimed URL answers
  // true even when no delegate is given.
  if (delegate)
    delegate->onShareResponse(ShareResponse::fromURL(url));
  return true;
}

void ShareSdk::setBackend(std::shared_ptr<ShareAppBackend> backend) {
  std::lock_guard lock(mutex_);
  backend_ = std::move(backend);
}

int RecordingShareApp::send(const base::Value& message) {
  std::lock_guard lock(mutex_);
  sent_.push_back(message);
  return sendResult_;
}

bool RecordingShareApp::handleOpenURL(const std::string& url) {
  std::lock_guard lock(mutex_);
  // A starts-with test; an empty prefix claims no URL at all.
  if (prefix_.empty() || url.rfind(prefix_, 0) != 0)
    return false;
  urls_.push_back(url);
  return true;
}

std::vector<base::Value> RecordingShareApp::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::vector<std::string> RecordingShareApp::urls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

void RecordingShareApp::setSendResult(int code) {
  std::lock_guard lock(mutex_);
  sendResult_ = code;
}

std::string RecordingShareApp::answerURL(ShareResponse::Kind kind,
                                         int code,
                                         std::optional<std::string> accessToken) const {
  ShareResponse response;
  response.kind = kind;
  response.code = code;
  response.accessToken = std::move(accessToken);
  return ShareResponse::toURL(prefix_ + "app", response);
}

}  // namespace sdk
