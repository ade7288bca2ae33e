#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/ZunoLiveRoomInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "uikit/ZunoAvatar.h"
#include "user_centre/ZunoToastFieldView.h"

// The first row of the user centre: avatar, name, the anchor level with its progress towards
// the next level, and three columns (room number, fans, fan medal). A tap on the tip button
// explains the level; a tap on the medal column applies for a fan medal where the rules allow
// (no medal from level 13 on, or a rejected one): the medal-name dialog, then
// "Assistant/applyMedal". The application runs in the background while the HUD keeps touches
// off; an accepted name replaces ZunoLiveConfig::roomInfo, clears "USER_MEDAL_REJECTED" and
// calls messageCellAddMedalBlock. Main thread only.
//
// The level's fill follows the bar's width at every layout, so figures given before the first
// layout show their fill then. Taken from the bar's width at the update alone, the fill stayed
// empty until the next update (none comes when the room information fails to load) while the
// score beside it said otherwise.
class ZunoUserMessageViewCell : public ui::TableViewCell, public ZunoToastFieldViewDelegate {
 public:
  static constexpr int64_t kRoomTag = 440;
  static constexpr int64_t kFansTag = 441;
  static constexpr int64_t kMedalTag = 442;
  static constexpr int64_t kMedalLevel = 13;

  // What a tap on the medal column does for a room information.
  enum class MedalTap { Nothing, LevelTip, Dialog };
  static MedalTap medalTapFor(const ZunoLiveRoomInfo* info);
  // The level progress: score / target, 0 when both are 0, within [0, 1].
  static double levelRatio(int64_t score, int64_t target);

  static std::shared_ptr<ZunoUserMessageViewCell> make(std::string reuseIdentifier);
  explicit ZunoUserMessageViewCell(std::string reuseIdentifier);
  std::string className() const override { return "ZunoUserMessageViewCell"; }

  void setMessageCellAddMedalBlock(std::function<void()> block) {
    addMedalBlock_ = std::move(block);
  }
  void updateUserMessage(std::shared_ptr<ZunoLiveRoomInfo> info);
  void levelBtnClick();
  void fansMedalClick();
  void showMedalCommitView();
  void requestAddFansMedal(const std::string& name);

  // ZunoToastFieldViewDelegate
  void toastFieldEndEditing(const std::string& text) override;

  std::shared_ptr<ui::Label> nameLbl() const { return nameLbl_; }
  std::shared_ptr<ui::Label> currentLevelLbl() const { return currentLevelLbl_; }
  std::shared_ptr<ui::Label> levelUpLbl() const { return levelUpLbl_; }
  std::shared_ptr<ui::View> progressView() const { return progressView_; }
  std::shared_ptr<ui::View> progressTrackView() const { return progressTrackView_; }
  std::shared_ptr<ui::View> bottomView() const { return bottomView_; }
  std::shared_ptr<ui::Button> levelBtn() const { return levelBtn_; }
  std::shared_ptr<ui::Button> medalColumn() const { return medalColumn_; }
  double ratio() const { return ratio_; }

  void layoutSubviews() override;

 private:
  void createViews();
  void showToast(const std::string& text, std::vector<std::pair<size_t, size_t>> orangeRanges);

  std::function<void()> addMedalBlock_;
  std::shared_ptr<ui::Label> nameLbl_;
  std::shared_ptr<ZunoAvatar> avatarView_;
  std::shared_ptr<ui::View> userLevelView_;
  std::shared_ptr<ui::Button> levelBtn_;
  std::shared_ptr<ui::Label> currentLevelLbl_;
  std::shared_ptr<ui::Label> levelUpLbl_;
  std::shared_ptr<ui::View> progressView_;
  std::shared_ptr<ui::View> progressTrackView_;
  std::shared_ptr<ui::View> separator_;
  std::shared_ptr<ui::View> bottomView_;
  std::vector<std::shared_ptr<ui::Button>> columns_;
  std::shared_ptr<ui::Button> medalColumn_;
  std::shared_ptr<ZunoLiveRoomInfo> userRoomInfo_;
  double ratio_ = 0;
};
