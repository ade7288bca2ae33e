/*
 * Maps a splash item between JSON and its fields, writes every field back out for the stored
 * record, and places its image on disk. fromJson checks each key through two helpers that ignore
 * absent or null values and stop at the first value of the wrong kind. unarchive runs fromJson,
 * then reads the two flags that only archive writes. getCachedFilePath, isCached and cacheToDisk
 * share one file name, the MD5 of the image link, inside the folder that isTemp selects.
 * cacheToDisk fills that file either by copying it from the installed folder or by downloading it
 * and checking the body's MD5 against key.
 */
#include "splash_component/ZunoCoreComponentSplashItem.h"

#include <fstream>

#include "platform/base/Crypto.h"
#include "platform/base/FileUtil.h"
#include "platform/net/HttpClient.h"
#include "splash_component/FileMD5Hash.h"
#include "splash_component/ZunoCCHelper.h"
#include "splash_component/ZunoCoreComponentSplash.h"

namespace {

// A number field: null is ignored, a number is taken, anything else fails the mapping.
template <typename T>
bool mapNumber(const base::Value& json, const char* key, T& field, std::string* error) {
  const base::Value* v = json.find(key);
  if (!v || v->isNull())
    return true;
  // A bool counts as a number, so "width": true maps through intValue. A floating-point field
  // takes the double, and an integer field is cast from intValue.
  if (v->isBool() || v->isNumber()) {
    if constexpr (std::is_floating_point_v<T>)
      field = v->doubleValue();
    else
      field = static_cast<T>(v->intValue());
    return true;
  }
  if (error)
    *error = std::string("\"") + key + "\" is not a number";
  return false;
}

// A text field: null leaves it empty, a number gives its text, anything else fails.
bool mapText(const base::Value& json, const char* key, std::string& field, std::string* error) {
  const base::Value* v = json.find(key);
  if (!v || v->isNull())
    return true;
  // A number is accepted as text through its stringValue, so "ver": 3 still fills the field.
  if (v->isString() || v->isNumber()) {
    field = v->stringValue();
    return true;
  }
  if (error)
    *error = std::string("\"") + key + "\" is not a text";
  return false;
}

}  // namespace

std::shared_ptr<ZunoCoreComponentSplashItem> ZunoCoreComponentSplashItem::fromJson(
    const base::Value& json,
    std::string* error) {
  if (!json.isDictionary()) {
    if (error)
      *error = "not an object";
    return nullptr;
  }
  auto item = std::make_shared<ZunoCoreComponentSplashItem>();
  // The text "operation" gives 1 and any other text gives 0. A number or bool is cast straight to
  // the unsigned field, and an absent or null "type" leaves 0.
  if (const base::Value* t = json.find("type")) {
    if (t->isString())
      item->type = t->string() == "operation" ? 1 : 0;
    else if (t->isNumber() || t->isBool())
      item->type = static_cast<uint64_t>(t->intValue());
    else if (!t->isNull()) {
      if (error)
        *error = "\"type\" is neither a text nor a number";
      return nullptr;
    }
  }
  // The && chain stops at the first failing key, so error names that key and the later fields stay
  // unmapped.
  bool ok =
      mapText(json, "image", item->image, error) && mapNumber(json, "width", item->width, error) &&
      mapNumber(json, "height", item->height, error) &&
      mapNumber(json, "start_time", item->start, error) &&
      mapNumber(json, "end_time", item->end, error) &&
      mapNumber(json, "times", item->times, error) && mapText(json, "ver", item->ver, error) &&
      mapNumber(json, "duration", item->duration, error) &&
      mapNumber(json, "animate", item->animation, error) &&
      mapText(json, "key", item->key, error) &&
      mapNumber(json, "skip", item->shouldAddSkipFeture, error) &&
      mapText(json, "param", item->jumpUrl, error);
  return ok ? item : nullptr;
}

base::Value ZunoCoreComponentSplashItem::archive() const {
  base::Value v = base::Value::dictionary();
  v.set("type", base::Value(static_cast<int64_t>(type)));
  v.set("image", image);
  v.set("width", width);
  v.set("height", height);
  v.set("start_time", start);
  v.set("end_time", end);
  v.set("times", times);
  v.set("ver", ver);
  v.set("duration", duration);
  v.set("animate", animation);
  v.set("key", key);
  v.set("skip", shouldAddSkipFeture);
  v.set("param", jumpUrl);
  v.set("needCache", needCache);
  v.set("isTemp", isTemp);
  return v;
}

std::shared_ptr<ZunoCoreComponentSplashItem> ZunoCoreComponentSplashItem::unarchive(
    const base::Value& value) {
  auto item = fromJson(value);
  if (!item)
    return nullptr;
  // An absent flag keeps the value the item already has, so needCache stays true from the
  // constructor.
  if (const base::Value* v = value.find("needCache"))
    item->needCache = v->boolValue();
  if (const base::Value* v = value.find("isTemp"))
    item->isTemp = v->boolValue();
  return item;
}

std::optional<std::filesystem::path> ZunoCoreComponentSplashItem::getCachedFilePath() const {
  if (image.empty())
    return std::nullopt;
  ZunoCoreComponentSplash splash;
  auto folder = splash.componentDiskRootPathIsTemp(isTemp);
  if (!folder)
    return std::nullopt;
  return *folder / ZunoCCHelper::md5StringForString(image);
}

bool ZunoCoreComponentSplashItem::isCached() const {
  auto path = getCachedFilePath();
  std::error_code ec;
  return path && std::filesystem::is_regular_file(*path, ec);
}

bool ZunoCoreComponentSplashItem::cacheToDisk() {
  if (image.empty())
    return false;
  auto target = getCachedFilePath();
  if (!target)
    return false;
  ZunoCoreComponentSplash splash;
  // When the installed folder already holds this link's file and its MD5 equals key, that file is
  // copied to the target instead of downloading. When the target is the installed file itself,
  // nothing is copied.
  if (auto installedFolder = splash.componentDiskRootPathIsTemp(false)) {
    auto installed = *installedFolder / ZunoCCHelper::md5StringForString(image);
    std::error_code ec;
    if (std::filesystem::is_regular_file(installed, ec) &&
        FileMD5Hash::computeMD5HashOfFileInPath(installed) == key) {
      if (installed != *target) {
        std::filesystem::remove(*target, ec);
        std::filesystem::copy_file(installed, *target, ec);
      }
      return true;
    }
  }
  net::HttpRequest request;
  request.url = image;
  request.timeoutSeconds = 60;
  request.maxResponseBytes = kMaxImageBytes;
  net::HttpResult result = net::HttpClient::send(request);
  if (!result.ok() || result.status() != 200)
    return false;
  // The body is stored only when its MD5 equals key, so a mismatching reply leaves no file.
  if (base::Crypto::md5Hex(std::string_view(result.response.body)) != key)
    return false;
  return base::FileUtil::writeFileAtomically(*target, result.response.body);
}
