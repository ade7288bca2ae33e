/*
 * Supplies the fixed Chinese titles and income rules of the user centre screens, building a new
 * string or vector on each call, so callers may index or change what they get.
 */
#include "user_centre/ZunoUserCenterDefaults.h"

std::vector<std::string> ZunoUserCenterDefaults::userCenterHelpType() {
  return {"我的收益", "申请认证", "账户安全中心"};
}

std::string ZunoUserCenterDefaults::userAboutUsType() {
  return "关于我们";
}

std::vector<std::string> ZunoUserCenterDefaults::userCenterMessageType() {
  return {"房间号", "粉丝", "粉丝勋章"};
}

std::string ZunoUserCenterDefaults::aboutUsSectionOneType() {
  return "开源代码许可";
}

std::vector<std::string> ZunoUserCenterDefaults::aboutUsSectonTwoType() {
  return {"给我们评分", "反馈问题或建议"};
}

std::string ZunoUserCenterDefaults::userIncomeTips() {
  // Five numbered rules separated by newlines, written as adjacent literals that the compiler
  // joins into one string.
  return "1.收到由金瓜子购买的道具将会转化为金仓鼠\n"
         "2.每月1日将冻结上月收益的金仓鼠，并在每月5日转化为贝壳，比例为1000金仓鼠=1贝壳\n"
         "3.转化完成后扣除冻结的金仓鼠\n"
         "4.贝壳可在每月6-10日间申请提现\n"
         "5.提现的贝壳将被扣除，并在次月1日前打款进入绑定的银行卡";
}
