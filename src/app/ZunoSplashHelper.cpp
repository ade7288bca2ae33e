/*
 * Chooses what the launch splash shows. The chosen items are kept in the user defaults under
 * kRecordKey as a JSON array of archived items, and readRecord and writeRecord round-trip that
 * record. showSplash prefers the record; with none, it seeds the record from the splash core
 * component. It picks an item in its time window and shows its cached image, spending one of its
 * times. A missing record, switch, item or file falls back to the default splash. updateSplash
 * replaces the record with a fresh component's items, or empties it when ver is "-1".
 */
#include "app/ZunoSplashHelper.h"

#include "app/ZunoSplashViewController.h"
#include "app/ZunoWindow.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/UserDefaults.h"
#include "request/ZunoReplyReader.h"
#include "splash_component/ZunoCCManager.h"
#include "splash_component/ZunoCoreComponentSplashItem.h"

using Items = std::vector<std::shared_ptr<ZunoCoreComponentSplashItem>>;

std::optional<Items> ZunoSplashHelper::readRecord() {
  auto data = base::UserDefaults::standardUserDefaults().dataForKey(kRecordKey);
  if (!data)
    return std::nullopt;
  std::string text(data->begin(), data->end());
  // Read as the configuration its items came from is, as a reply of the site: a record that
  // holds more than a reply may, or gives a key twice (a count spent and left), is none.
  auto json = base::Json::parse(text, ZunoReplyReader::replyOptions());
  // Unparsable or non-array text gives nullopt. Elements that fail unarchive are dropped one by
  // one, so the result can be an empty list.
  if (!json || !json->isArray())
    return std::nullopt;
  Items items;
  for (const auto& element : json->arrayItems()) {
    if (auto item = ZunoCoreComponentSplashItem::unarchive(element))
      items.push_back(item);
  }
  return items;
}

void ZunoSplashHelper::writeRecord(const Items& items, bool synchronize) {
  base::Value list = base::Value::array();
  for (const auto& item : items)
    list.push(item->archive());
  std::string text = base::Json::write(list);
  auto& defaults = base::UserDefaults::standardUserDefaults();
  defaults.setObject(kRecordKey, base::Value(base::Value::Bytes(text.begin(), text.end())));
  // When synchronize is false, the write is left to the store's later save.
  if (synchronize)
    defaults.synchronize();
}

void ZunoSplashHelper::showSplash(const std::shared_ptr<ZunoWindow>& window) {
  auto& defaults = base::UserDefaults::standardUserDefaults();
  bool remoteOn = defaults.boolForKey(kRemoteSwitchKey);
  bool valid = true;
  std::optional<Items> items;
  // When a record exists, even an unreadable one, the component is not consulted and valid stays
  // true.
  if (defaults.dataForKey(kRecordKey)) {
    items = readRecord();
  } else {
    auto component = ZunoCCManager::shared().getSplashCoreComponent();
    if (component) {
      // A ver of "-1" forces the default splash even when the component has items.
      if (component->ver == "-1")
        valid = false;
      if (component->hasItems) {
        items = component->splashItems;
        writeRecord(*items, false);
      }
    }
  }
  auto showDefault = [&] {
    showMeTheMoney(std::nullopt, window, 0, kDefaultDuration, 0, std::nullopt);
  };
  if (!items || !remoteOn)
    return showDefault();

  double now = base::Clock::current().wallTime();
  std::shared_ptr<ZunoCoreComponentSplashItem> chosen;
  for (const auto& item : *items) {
    // The first pass looks for a type-1 item with at least one time left; the time-window bounds
    // are inclusive. For example, with now=1000, a type-1 item in 900..1100 with times 0 is
    // skipped, and the second pass takes a type-0 item in that window whatever its times.
    if (item->times >= 1 && item->start <= now && now <= item->end && item->type == 1) {
      chosen = item;
      break;
    }
  }
  if (!chosen) {
    for (const auto& item : *items) {
      if (item->start <= now && now <= item->end && item->type == 0) {
        chosen = item;
        break;
      }
    }
  }
  if (!chosen || !valid)
    return showDefault();
  chosen->isTemp = false;
  auto path = chosen->getCachedFilePath();
  std::error_code ec;
  // When the file is missing, is not a regular file or cannot be checked, the default splash shows
  // and no time is spent.
  if (!path || !std::filesystem::is_regular_file(*path, ec))
    return showDefault();
  // A time is spent only when the image will show. The record is then written and synchronized at
  // once.
  chosen->times -= 1;
  writeRecord(*items, true);
  showMeTheMoney(path->string(), window, static_cast<uint64_t>(chosen->animation), chosen->duration,
                 chosen->shouldAddSkipFeture, chosen->jumpUrl);
}

void ZunoSplashHelper::showMeTheMoney(std::optional<std::string> imagePath,
                                      const std::shared_ptr<ZunoWindow>& window,
                                      uint64_t animationType,
                                      double duration,
                                      int64_t shouldAddSkipFeture,
                                      std::optional<std::string> jumpUrl) {
  auto splash = std::make_shared<ZunoSplashViewController>(
      std::move(imagePath), animationType, duration, shouldAddSkipFeture, std::move(jumpUrl));
  window->setRootViewController(splash);
  window->makeKeyAndVisible();
}

void ZunoSplashHelper::updateSplash(const std::shared_ptr<ZunoCoreComponentSplash>& component) {
  if (!component)
    return;
  // An empty record makes the next launch read an empty list, so no item is chosen and the default
  // splash shows.
  if (component->ver == "-1")
    writeRecord({}, true);
  else if (component->hasItems)
    writeRecord(component->splashItems, true);
}
