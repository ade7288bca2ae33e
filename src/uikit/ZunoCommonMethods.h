#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"
#include "service/ZunoLiveApi.h"

// Class-method utilities shared by the screens.
class ZunoCommonMethods {
 public:
  // The settings store's reachability flag. When it is off, shows the HUD error "无网络连接"
  // (always on the main thread, whichever thread asks) and answers false.
  static bool checkHasReachableNetwork();
  // Makes the one-off request facade ask this check (with its HUD error) before each request.
  static void installNetworkCheck();
  // Tells the anchor, as a HUD error over whatever screen is on top by then, a room's close
  // that may have left the room on the air or that the site refused (ZunoLiveApi::wordsOf);
  // a confirmed close says nothing. For ZunoLiveApi::closeRoom's `done`.
  static void sayHowRoomCloseEnded(const ZunoLiveApi::CloseResult& result);

  // The integer value (0 for null or a non-numeric text, a fraction cut off) with thousands
  // grouped by commas: 12345 -> "12,345".
  static std::string numberFormater(const base::Value& value);
  static std::string numberFormater(int64_t value);

  // Whole days from the first "yyyy-MM-dd" date to the second; 0 when either does not parse.
  static int64_t componentsStartTime(std::string_view start, std::string_view end);

  // True for null and for a text that is empty once spaces and tabs are trimmed.
  static bool isEmptyString(const base::Value& value);
  static bool isEmptyString(std::string_view text);
  // A null pointer counts as empty.
  static bool isEmptyString(const char* text);

  // The view rendered at scale 1 into a context of the rect's size, cropped to the rect.
  static gfx::ImagePtr viewSnapshot(ui::View& view, const gfx::Rect& rect);
};
