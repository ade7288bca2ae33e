/*
 * Turns app events into reports and picks the store for each one. App-start reports and forced
 * custom events go to the store that uploads on any network. Play reports, unforced custom events
 * and delay actions go to the Wi-Fi store. Custom events become "count_event" reports with "eid"
 * and "args"; play reports keep only a fixed set of keys.
 */
#include "service/ZunoReportManager.h"

#include "service/ZunoReportDelay.h"
#include "service/ZunoReportForce.h"
#include "service/ZunoReportItem.h"

namespace {

// The only keys a play report carries; any other key in the caller's parameters is left out.
const char* const kPlayKeys[] = {"title",      "videotype", "seasonid",   "epid",
                                 "avid",       "cid",       "pname",      "offline",
                                 "playmethod", "subcate",   "playertype", "from"};

// A null value becomes an empty string, so "eid" and "args" are always present in the dictionary.
base::Value orEmpty(const base::Value& value) {
  return value.isNull() ? base::Value("") : value;
}

}  // namespace

std::string ZunoReportManager::URLEncodedString(std::string_view text) {
  return ZunoReportItem::stringByUriEncode(text);
}

// Any non-null eid and args are passed on unchanged, dictionaries included, and become text later
// through pairsOf().
void ZunoReportManager::sendCustomReportWithEid(const base::Value& eid, const base::Value& args) {
  base::Value params = base::Value::dictionary({{"eid", orEmpty(eid)}, {"args", orEmpty(args)}});
  ZunoReportDelay::sharedReport()->addReport("count_event", params);
}

void ZunoReportManager::sendReportForeceWithAction(const std::string& action,
                                                   const base::Value& params) {
  ZunoReportForce::sharedReport()->addReport(action, params);
}

void ZunoReportManager::sendReportDelayWithAction(const std::string& action,
                                                  const base::Value& params) {
  ZunoReportDelay::sharedReport()->addReport(action, params);
}

// "1" means reporting enabled and "2" disabled; the interval is sent as decimal text.
void ZunoReportManager::sendAppMainReportWithReportenable(bool reportEnable,
                                                          int64_t lastRunInterval) {
  base::Value params = base::Value::dictionary({
      {"reportenable", base::Value(reportEnable ? "1" : "2")},
      {"lastruninterval", base::Value(std::to_string(lastRunInterval))},
  });
  ZunoReportForce::sharedReport()->addReport("app_main", params);
}

// Keys missing from the caller's parameters are left out rather than sent empty.
void ZunoReportManager::sendAppPlayReportWithParams(const base::Value& params) {
  base::Value copied = base::Value::dictionary();
  for (const char* key : kPlayKeys) {
    if (const base::Value* value = params.find(key))
      copied.set(key, *value);
  }
  ZunoReportDelay::sharedReport()->addReport("app_play", copied);
}

// A missing eid is sent as an empty string; args is flattened to one text before the store is
// chosen.
void ZunoReportManager::sendCustomReportWithEid(const std::optional<std::string>& eid,
                                                const base::Value& args,
                                                bool force) {
  base::Value params = base::Value::dictionary({
      {"eid", base::Value(eid.value_or(""))},
      {"args", base::Value(flattenArgs(args))},
  });
  if (force)
    ZunoReportForce::sharedReport()->addReport("count_event", params);
  else
    ZunoReportDelay::sharedReport()->addReport("count_event", params);
}

// Each entry becomes "key:value," in the dictionary's iteration order. Example: a→1, b→"x" gives
// "a:1,b:x," and is trimmed to "a:1,b:x".
std::string ZunoReportManager::flattenArgs(const base::Value& args) {
  std::string text;
  if (args.isDictionary()) {
    for (const auto& [key, value] : args.dictionaryItems()) {
      text += key;
      text += ':';
      text += value.stringValue();
      text += ',';
    }
  }
  // A text that is empty or all commas (a non-dictionary or empty dictionary gives "") returns
  // empty; otherwise commas at both ends are trimmed.
  const size_t first = text.find_first_not_of(',');
  if (first == std::string::npos)
    return {};
  const size_t last = text.find_last_not_of(',');
  return text.substr(first, last - first + 1);
}
