#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/ZunoSceneType.h"

// The fixed texts and tables of the prepare screen and of the live rooms' two warnings: the
// blocking tips, the image alerts of tip types 5 to 9 (cut off, locked, room not opened, phone
// not bound, probation over), the scene-type table and the image names of the bottom bar's
// option buttons and of the share panel. Every call builds a new value, so a caller may change
// what it gets. The prepare screen and both rooms take their tips from here, so that the support
// contact is written once and built by one routine.
// The tip types of the image alerts: the keys of the alert tables below. Their numbers are the
// tags the alerts carry on screen (tipTag), the one place a type becomes a number.
enum class ZunoTipType : int64_t {
  CutOff = 5,
  Lock = 6,
  RoomNotOpened = 7,
  BindPhone = 8,
  Realname = 9,
};

constexpr int64_t tipTag(ZunoTipType type) {
  return static_cast<int64_t>(type);
}

class ZunoPrepareDefaults {
 public:
  // Said when no close of a room that may be on the air was confirmed (the prepare screen's
  // closes and the room's own): the settings keep the room, and the next start closes it.
  static constexpr const char* kRoomMayStayLiveText =
      "直播间可能仍在直播：关闭未获确认，下次启动将再次关闭";
  // Said, before the site's own words, when the site refuses to close a room: asking again
  // would be refused again, so the room is no longer kept to close at the next start.
  static constexpr const char* kRoomCloseRefusedText = "关闭直播间被拒绝：";

  // The support contact that ends the cut-off and lock texts.
  static std::string supportContact();

  static std::string liveCutDownTip();
  static std::string liveLockTip();
  static std::string needOpenLiveRoomTip();
  static std::string needBindPhoneNumberTip();
  static std::string needRealnameAuthenticationTip();
  static std::string liveNetworkViaWWAN();
  static std::vector<std::string> dismissTitles();
  // The cut-off text with the server's reason in place of the fixed one.
  static std::string liveCutDownTipWithReason(const std::string& reason);

  static std::map<ZunoTipType, std::vector<std::string>> alertTitleDict();
  static std::map<ZunoTipType, std::string> alertMessageDict();
  static std::map<ZunoTipType, std::string> alertImagesDict();
  static std::map<std::string, ZunoSceneType> prepareViewClearDict();

  static std::vector<std::string> prepareBottomNormalImages();
  static std::vector<std::string> prepareBottomSelectImages();
  static std::vector<std::string> prepareShareNormalImages();
  static std::vector<std::string> prepareShareSelectImages();
};
