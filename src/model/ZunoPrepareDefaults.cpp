/*
 * Builds the prepare screen's and the live rooms' tip texts and lookup tables as fresh values on
 * each call. The cut-off and lock texts end with supportContact(), which joins fixed text with the
 * support mail and QQ macros supplied by the build. The three alert tables are keyed by
 * ZunoTipType and share the same five keys.
 */
#include "model/ZunoPrepareDefaults.h"

// The contacts are build settings of the service operator (src/model/CMakeLists.txt).

std::string ZunoPrepareDefaults::supportContact() {
  // The macros are appended to a std::string, so they must expand to string literals or other C
  // strings.
  return std::string("如有疑问通过客服邮箱") + CASTNOVA_SUPPORT_MAIL +
         "或者客服QQ:" + CASTNOVA_SUPPORT_QQ + "进行反馈";
}

std::string ZunoPrepareDefaults::liveCutDownTip() {
  // The fixed reason is quoted with curly single quotes, written as Unicode escapes.
  return "您的直播间因\u2018近期相关规定\u2019，已被管理员切断，" + supportContact();
}

// The server's reason is inserted as given, without the quotes that surround the fixed reason.
std::string ZunoPrepareDefaults::liveCutDownTipWithReason(const std::string& reason) {
  return "您的直播间因" + reason + "，已被管理员切断，" + supportContact();
}

std::string ZunoPrepareDefaults::liveLockTip() {
  return "您的直播间已被锁定," + supportContact();
}

std::string ZunoPrepareDefaults::needOpenLiveRoomTip() {
  return "您需要先通过实名认证开通直播间";
}

std::string ZunoPrepareDefaults::needBindPhoneNumberTip() {
  return "需要绑定手机后才能开通直播";
}

std::string ZunoPrepareDefaults::needRealnameAuthenticationTip() {
  return "试用期已过,直播间被冻结，请去zunozuno完成实名认证后，再次点击开播";
}

std::string ZunoPrepareDefaults::liveNetworkViaWWAN() {
  return "您已离开WiFi环境 是否继续直播？";
}

std::vector<std::string> ZunoPrepareDefaults::dismissTitles() {
  return {"关闭直播"};
}

// RoomNotOpened and Realname share the same two button titles, and in alertImagesDict the same
// image.
std::map<ZunoTipType, std::vector<std::string>> ZunoPrepareDefaults::alertTitleDict() {
  return {{ZunoTipType::CutOff, {"确定"}},
          {ZunoTipType::Lock, {"关闭"}},
          {ZunoTipType::RoomNotOpened, {"教程", "取消"}},
          {ZunoTipType::BindPhone, {"去绑定", "取消"}},
          {ZunoTipType::Realname, {"教程", "取消"}}};
}

std::map<ZunoTipType, std::string> ZunoPrepareDefaults::alertMessageDict() {
  // Messages are built through the tip functions, so the cut-off and lock entries carry the
  // support contact.
  return {{ZunoTipType::CutOff, liveCutDownTip()},
          {ZunoTipType::Lock, liveLockTip()},
          {ZunoTipType::RoomNotOpened, needOpenLiveRoomTip()},
          {ZunoTipType::BindPhone, needBindPhoneNumberTip()},
          {ZunoTipType::Realname, needRealnameAuthenticationTip()}};
}

std::map<ZunoTipType, std::string> ZunoPrepareDefaults::alertImagesDict() {
  return {{ZunoTipType::CutOff, "live_cutOff_tip"},
          {ZunoTipType::Lock, "live_illegal_tip"},
          {ZunoTipType::RoomNotOpened, "live_freeze_tip"},
          {ZunoTipType::BindPhone, "live_bindPhone_tip"},
          {ZunoTipType::Realname, "live_freeze_tip"}};
}

std::map<std::string, ZunoSceneType> ZunoPrepareDefaults::prepareViewClearDict() {
  // Maps each scene label shown on the prepare screen to its scene type.
  return {{"人物", ZunoSceneType::Person}, {"户外", ZunoSceneType::Outdoor}};
}

// Parallel by index with prepareBottomSelectImages: the first two names differ between the states,
// and the third is the same name in both.
std::vector<std::string> ZunoPrepareDefaults::prepareBottomNormalImages() {
  return {"prepare_clear_normal", "prepare_portrait", "prepare_share_normal"};
}

std::vector<std::string> ZunoPrepareDefaults::prepareBottomSelectImages() {
  return {"prepare_clear_select", "prepare_landscape", "prepare_share_normal"};
}

// Five share targets in the same order as prepareShareSelectImages, so index i names the same
// target in both lists.
std::vector<std::string> ZunoPrepareDefaults::prepareShareNormalImages() {
  return {"prepare_qq_normal", "prepare_timeLine_normal", "prepare_sina_normal",
          "prepare_qzone_normal", "prepare_friendCircle_normal"};
}

std::vector<std::string> ZunoPrepareDefaults::prepareShareSelectImages() {
  return {"prepare_qq_select", "prepare_timeLine_select", "prepare_sina_select",
          "prepare_qzone_select", "prepare_friendCircle_select"};
}
