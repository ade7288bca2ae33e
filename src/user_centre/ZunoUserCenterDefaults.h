#pragma once

#include <string>
#include <vector>

// The fixed titles and texts of the user centre, the about page and the income screen. Each
// call answers a new object, so a caller may change what it got.
class ZunoUserCenterDefaults {
 public:
  ZunoUserCenterDefaults() = delete;

  // "我的收益", "申请认证", "账户安全中心": the rows of the user centre's second section.
  static std::vector<std::string> userCenterHelpType();
  static std::string userAboutUsType();
  // "房间号", "粉丝", "粉丝勋章": the profile's column titles.
  static std::vector<std::string> userCenterMessageType();
  static std::string aboutUsSectionOneType();
  static std::vector<std::string> aboutUsSectonTwoType();
  // The five numbered income rules, one per line.
  static std::string userIncomeTips();
};
