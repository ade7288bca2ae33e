#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

// The analytics facade: hands each report to the forced store (uploads on any network) or the
// delayed store (Wi-Fi only, full batches or hourly). Calls return at once; nothing is shown.
class ZunoReportManager {
 public:
  // Percent-encoding of the records (letters, digits and "-._~" stay; every other UTF-8 byte
  // becomes %XX).
  static std::string URLEncodedString(std::string_view text);

  // Delayed "count_event" with "eid" and "args" given as they are (null: the empty text).
  static void sendCustomReportWithEid(const base::Value& eid, const base::Value& args);
  static void sendReportForeceWithAction(const std::string& action, const base::Value& params);
  static void sendReportDelayWithAction(const std::string& action, const base::Value& params);
  // Forced "app_main": "reportenable" "1" or "2", "lastruninterval" in decimal.
  static void sendAppMainReportWithReportenable(bool reportEnable, int64_t lastRunInterval);
  // Delayed "app_play" with the known play keys copied from `params`.
  static void sendAppPlayReportWithParams(const base::Value& params);
  // "count_event" with "eid" (absent: "") and "args" flattened to "key:value,key:value";
  // forced or delayed as asked.
  static void sendCustomReportWithEid(const std::optional<std::string>& eid,
                                      const base::Value& args,
                                      bool force);

  // The flattened args text: "key:value" pairs joined by ",", with commas stripped from both
  // ends of the whole.
  static std::string flattenArgs(const base::Value& args);
};
