/*
 * Implements the splash component. It reads its item list from the installed configuration,
 * fetches newer lists from the splash service and installs them. An update attempt builds a fresh
 * component from the reply through dealJsonSplash(). That function writes the configuration to the
 * staging folder, maps and caches each item, then swaps staging into the installed folder under
 * lock. buildFromIPA() seeds from the package in the resources using the same parser, without
 * caching or a swap, and then copies the package over the installed folder.
 */
#include "splash_component/ZunoCoreComponentSplash.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/AppFolders.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Screen.h"
#include "request/ZunoApiV2Helper.h"
#include "request/ZunoReplyReader.h"

namespace fs = std::filesystem;

namespace {

// Passes the file, line and function of the place it is used, so each error carries its own site.
#define TRACKER ZunoError::trackerText(__FILE__, __LINE__, __func__)

// Writes only through the pointers given, so callers may pass null for either one.
void fail(bool* success, ZunoErrorPtr* error, ZunoErrorPtr made) {
  if (success)
    *success = false;
  if (error)
    *error = std::move(made);
}

// A string is read as a leading integer: "12" and "12b" both give 12. A string with no leading
// digits, or one out of range, makes stoll throw and gives 0. Any other value goes through
// intValue().
int64_t versionNumber(const base::Value& v) {
  if (v.isString()) {
    try {
      return std::stoll(v.string());
    } catch (...) {
      return 0;
    }
  }
  return v.intValue();
}

int64_t versionNumber(const std::string& text) {
  return versionNumber(base::Value(text));
}

bool offMainThread() {
  return !base::RunLoop::isMainThread();
}

// A configuration is read as a reply of the site is, whether it came from the site, from the
// installed copy or from the one that ships: within the bounds of what a reply may hold once
// read, and never with a key given twice (a version or a list given twice cannot be believed).
std::optional<base::Value> readSplashConfig(std::string_view text, std::string* error = nullptr) {
  return base::Json::parse(text, ZunoReplyReader::replyOptions(), error);
}

}  // namespace

ZunoCoreComponentSplash::ZunoCoreComponentSplash() {
  configPath = "config";
  // The scale is truncated to an integer, so a scale of 3.0 gives "splash_init3x".
  packagePath = "splash_init" + std::to_string(static_cast<int>(ui::Screen::main().scale())) + "x";
  compinentRootPath = "splash";
}

void ZunoCoreComponentSplash::build() {
  std::lock_guard guard(lock);
  auto folder = componentDiskRootPathIsTemp(false);
  if (!folder)
    return;
  fs::path config = *folder / configPath;
  // Nothing installed is the first start's case, and an installed list that cannot be read
  // is none: the shipped component is installed again (buildFromIPA).
  auto data = base::FileUtil::readFile(config, nullptr, kMaxConfigBytes);
  if (!data)
    return;
  struct stat st {};
  // updateTime is the configuration's modification time in seconds, with the nanoseconds as the
  // fraction. It keeps its old value when stat fails.
  if (::stat(config.c_str(), &st) == 0)
    updateTime = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
  auto json = readSplashConfig(*data);
  if (!json || !json->isDictionary())
    return;
  const base::Value* list = json->find("data");
  if (!list || !list->isArray())
    return;
  // A null version leaves ver empty, and versionNumber reads an empty ver as 0.
  if (const base::Value* v = json->find("version"))
    ver = v->isNull() ? std::string() : v->stringValue();
  std::vector<std::shared_ptr<ZunoCoreComponentSplashItem>> items;
  for (const base::Value& element : list->arrayItems()) {
    auto item = ZunoCoreComponentSplashItem::fromJson(element);
    // Unlike in dealJsonSplash, an element that cannot be mapped is skipped rather than failing
    // the whole list.
    if (!item)
      continue;
    item->isTemp = false;
    // Files are cached only off the main thread; on the main thread an uncached item stays
    // uncached.
    if (item->needCache && !item->isCached() && offMainThread())
      item->cacheToDisk();
    items.push_back(item);
  }
  splashItems = std::move(items);
  hasItems = true;
}

std::string ZunoCoreComponentSplash::updateUrl() const {
  auto& screen = ui::Screen::main();
  gfx::Size size = screen.bounds().size;
  double scale = screen.scale();
  // Sizes are sent in pixels with the longer side as width: 390 by 844 points at scale 3 gives
  // width 2532 and height 1170.
  auto longer = static_cast<int64_t>(std::max(size.width, size.height) * scale);
  auto shorter = static_cast<int64_t>(std::min(size.width, size.height) * scale);
  ZunoApiV2Helper::Params params;
  params["width"] = std::to_string(longer);
  params["height"] = std::to_string(shorter);
  params["build"] = ZunoLiveConfig::appVersion();
  params["channel"] = "appstore";
  params["plat"] = "1";
  return ZunoServiceHosts::url(ZunoSite::AppConfig, "/x/splash") + "?" +
         ZunoApiV2Helper::buildQueryString(params);
}

std::shared_ptr<ZunoCoreComponent> ZunoCoreComponentSplash::updateWithResponseIsSuccess(
    bool* success,
    ZunoErrorPtr* error,
    const std::optional<std::string>& cacheData) {
  std::string data;
  // With cacheData, the text comes from it and no request is made.
  if (cacheData) {
    data = *cacheData;
  } else {
    net::HttpRequest request;
    request.url = updateUrl();
    request.timeoutSeconds = 30;
    request.maxResponseBytes = kMaxConfigBytes;
    request.headers.add("Cache-Control", "no-cache");
    net::HttpResult result = net::HttpClient::send(request);
    // A result that is not ok counts as status 0, giving 159. An ok reply with an empty body is
    // classed by its status: 2xx gives 160, 4xx gives 161, 5xx and above give 162, anything else
    // 165. All of these fall in ZunoHttpErrorDomain, so the retry loop tries again.
    if (!result.ok() || result.response.body.empty()) {
      int status = result.ok() ? result.status() : 0;
      int64_t code = status == 0                       ? 159
                     : (status >= 200 && status < 300) ? 160
                     : (status >= 400 && status < 500) ? 161
                     : status >= 500                   ? 162
                                                       : 165;
      std::string why = result.error ? result.error->message : "empty reply";
      fail(success, error,
           ZunoError::getErrorWithDomain(ZunoHttpErrorDomain, code, why, std::nullopt, TRACKER));
      return nullptr;
    }
    data = std::move(result.response.body);
  }
  std::string parseError;
  auto json = readSplashConfig(data, &parseError);
  if (!json || !json->isDictionary()) {
    fail(success, error,
         ZunoError::getErrorWithDomain(ZunoOrmErrorDomain, 159,
                                       parseError.empty() ? "not a JSON object" : parseError,
                                       std::nullopt, TRACKER));
    return nullptr;
  }
  // The reply is written back as indented JSON, and that text, not the raw reply, is what gets
  // stored as the configuration.
  std::string pretty = base::Json::write(*json, true);
  int64_t version = json->contains("version") ? versionNumber((*json)["version"]) : 0;
  // Only a strictly newer version goes on. With ver "12", a reply of 12 or 11 fails with 444 in
  // ZunoCoreComponentErrorDomain, which the retry loop does not repeat. A reply of 13 goes on, and
  // a missing or zero version always does.
  if (version != 0 && version <= versionNumber(ver)) {
    fail(success, error,
         ZunoError::getErrorWithDomain(ZunoCoreComponentErrorDomain, 444, "version=" + ver,
                                       std::nullopt, TRACKER));
    return nullptr;
  }
  // The new list goes into a fresh component; this one keeps its items until the caller replaces
  // it.
  auto fresh = std::make_shared<ZunoCoreComponentSplash>();
  if (!dealJsonSplash(*fresh, success, error, pretty, true))
    return nullptr;
  return fresh;
}

bool ZunoCoreComponentSplash::dealJsonSplash(ZunoCoreComponentSplash& target,
                                             bool* success,
                                             ZunoErrorPtr* error,
                                             const std::string& data,
                                             bool needCache) {
  auto invalid = [&] {
    fail(success, error,
         ZunoError::getErrorWithDomain(ZunoOrmErrorDomain, 159, "invalid json", std::nullopt,
                                       TRACKER));
    return false;
  };
  auto json = readSplashConfig(data);
  // Any structural fault reports 159 "invalid json" in ZunoOrmErrorDomain.
  if (!json || !json->isDictionary() || !json->contains("data") || !(*json)["data"].isArray())
    return invalid();
  int64_t version = json->contains("version") ? versionNumber((*json)["version"]) : 0;
  // Here only an equal, non-zero version is refused, comparing against this component's ver, not
  // target's.
  if (version != 0 && version == versionNumber(ver)) {
    fail(success, error,
         ZunoError::getErrorWithDomain(ZunoCoreComponentErrorDomain, 444, "ver=" + ver,
                                       std::nullopt, TRACKER));
    return false;
  }
  const base::Value& v = (*json)["version"];
  // target.ver keeps the version's text as given, not the parsed number.
  target.ver = v.isNull() ? std::string() : v.stringValue();

  auto staging = componentDiskRootPathIsTemp(true);
  auto installed = componentDiskRootPathIsTemp(false);
  if (!staging || !installed) {
    fail(success, error,
         ZunoError::getErrorWithDomain(ZunoLocalIOErrorDomain, 412, "create directory error",
                                       std::nullopt, TRACKER));
    return false;
  }
  // Staging is removed and made again so that no file from an earlier attempt remains beside the
  // new configuration.
  base::FileUtil::remove(*staging);
  staging = componentDiskRootPathIsTemp(true);
  fs::path stagingConfig = (staging ? *staging : fs::path()) / configPath;
  if (!staging || !base::FileUtil::writeFileAtomically(stagingConfig, data)) {
    fail(success, error,
         ZunoError::getErrorWithDomain(ZunoLocalIOErrorDomain, 412,
                                       "file Path=" + stagingConfig.string(), std::nullopt,
                                       TRACKER));
    return false;
  }

  std::vector<std::shared_ptr<ZunoCoreComponentSplashItem>> items;
  for (const base::Value& element : (*json)["data"].arrayItems()) {
    // One bad element fails the whole list; the staging configuration is already written, but
    // nothing is swapped in.
    if (!element.isDictionary())
      return invalid();
    auto item = ZunoCoreComponentSplashItem::fromJson(element);
    if (!item)
      return invalid();
    item->isTemp = true;
    // Caching happens only when asked for and only off the main thread. A failed cache ends the
    // attempt with success false and no error, so the retry loop does not repeat it.
    if (item->needCache && needCache && offMainThread() && !item->cacheToDisk()) {
      fail(success, error, nullptr);
      return false;
    }
    items.push_back(item);
  }

  // The installed folder is swapped under the lock; a first copy (no cache) is installed by
  // installFromIPA(), which holds it already.
  if (needCache) {
    std::lock_guard guard(lock);
    // The old folder steps aside and is removed only once the new one stands, so a failed
    // swap puts it back and the splash never goes missing.
    fs::path aside = installed->string() + ".old";
    // A leftover .old folder from an earlier swap is cleared first so that the move has a free
    // target.
    base::FileUtil::remove(aside);
    std::string why;
    if (!base::FileUtil::move(*installed, aside, &why)) {
      fail(
          success, error,
          ZunoError::getErrorWithDomain(ZunoLocalIOErrorDomain, 414,
                                        "file Path=" + installed->string(), std::nullopt, TRACKER));
      return false;
    }
    if (!base::FileUtil::move(*staging, *installed, &why)) {
      base::FileUtil::move(aside, *installed);
      fail(success, error,
           ZunoError::getErrorWithDomain(ZunoLocalIOErrorDomain, 413,
                                         "file Path=" + staging->string(), std::nullopt, TRACKER));
      return false;
    }
    base::FileUtil::remove(aside);
    // The items now live in the installed folder.
    for (auto& item : items)
      item->isTemp = false;
  }
  // target receives items only after every file step has succeeded.
  target.splashItems = std::move(items);
  target.hasItems = true;
  if (success)
    *success = true;
  if (error)
    *error = nullptr;
  return true;
}

bool ZunoCoreComponentSplash::buildFromIPA() {
  BASE_DCHECK_HELD(lock);
  // The package folder for this screen's scale inside the resources, such as splash_init3x.
  fs::path package = base::AppFolders::resources() / packagePath;
  std::string readError;
  auto data = base::FileUtil::readFile(package / configPath, &readError, kMaxConfigBytes);
  if (!data) {
    // The component ships with the app: its loss is a fault to say.
    base::Log::write("splash: " + readError);
    return false;
  }
  bool ok = false;
  ZunoErrorPtr err;
  // The return value reflects only that the shipped configuration could be read, not the outcome
  // of this parse.
  dealJsonSplash(*this, &ok, &err, *data, false);
  auto installed = componentDiskRootPathIsTemp(false);
  if (installed) {
    std::error_code ec;
    // The installed folder is then replaced by a recursive copy of the whole package,
    // configuration and files alike. Errors from the removal or the copy go into ec and are not
    // reported.
    fs::remove_all(*installed, ec);
    fs::copy(package, *installed, fs::copy_options::recursive, ec);
  }
  return true;
}
