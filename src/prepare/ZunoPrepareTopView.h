#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "uikit/ZunoAvatar.h"

class ZunoLiveRoomInfo;

// Told of what the anchor does on the prepare screen's top bar.
class ZunoPrepareTopViewDelegate {
 public:
  virtual ~ZunoPrepareTopViewDelegate() = default;
  // A new, valid room title was entered.
  virtual void shouldUpdateLiveRoomTitle(const std::string& /*title*/) {}
  virtual void cameraFlipClick(ui::Button& /*button*/) {}
  // The avatar was tapped.
  virtual void userCenterEntrence() {}
};

// The prepare screen's top bar: the anchor's avatar (a tap opens the user centre) with the
// probation badge under it, the room title with a pen to edit it, the room number, and the
// camera flip button. A new title is checked before the delegate hears of it: not empty, no
// emoji, at most 20 UTF-16 units, and different from the stored room title. The controller
// puts the bar 20 pt below its view's top, full width, 52 pt high. Main thread only.
class ZunoPrepareTopView : public ui::View, public ui::TextFieldDelegate {
 public:
  static constexpr size_t kMaxTitleUnits = 20;
  static constexpr const char* kTitleTooLongText = "房间名不能超过20个字哦~>_<~ ";
  // The title label: one pass in 10 s, 10 pt faded ends, 30 pt before the text comes again.
  static constexpr double kTitleScrollDuration = 10;
  static constexpr double kTitleFadeLength = 10;
  static constexpr double kTitleTrailingBuffer = 30;

  static std::shared_ptr<ZunoPrepareTopView> make();
  ZunoPrepareTopView();
  std::string className() const override { return "ZunoPrepareTopView"; }
  void layoutSubviews() override;

  void setDelegate(std::weak_ptr<ZunoPrepareTopViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void updateLiveTry(bool onProbation);
  // "冻结中" as it stands; a day count as "试用剩%@天" with the count larger.
  void updateProbationState(const std::string& state);
  void updateUserHeadImage(const std::string& url);
  void updateRoomTitle(const std::string& title);
  void updateRoomNumber(const std::string& number);
  // The title the bar shows for a room: its own, or for a room without one its owner's (else
  // "我") "的直播间".
  static std::string shownTitle(const ZunoLiveRoomInfo* info);
  // Cancels an edit in progress: the field shows the stored room's title again as the bar
  // showed it before the edit (an untitled room's included).
  void endEditing();
  // Escape while the title is edited cancels the edit as a tap on the background does, a
  // refused title included: the last accepted title comes back.
  bool handleKeyCommand(ui::KeyCommand command) override;

  // The emoji rule for room titles, walked by composed character sequences.
  static bool stringContainsEmoji(const std::string& text);
  // The checks of a title on return; true when the delegate should hear of it.
  bool checkInputRoomTitle(const std::string& title);

  // ui::TextFieldDelegate
  void textFieldDidBeginEditing(ui::TextField& field) override;
  void textFieldDidEndEditing(ui::TextField& field) override;
  // Refuses a change that brings an emoji into the title; every other change is accepted (the
  // length is checked on return).
  bool shouldChangeCharactersInRange(ui::TextField& field,
                                     gfx::TextRange range,
                                     const std::string& replacement) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  // A paste that would take the title past its bound: refused with the words of a long title.
  void textFieldDidRefusePaste(ui::TextField& field) override;

  std::shared_ptr<ZunoAvatar> circleView() const { return circleView_; }
  std::shared_ptr<ui::Label> probationView() const { return probationView_; }
  std::shared_ptr<ui::MarqueeLabel> titleLbl() const { return titleLbl_; }
  std::shared_ptr<ui::TextField> liveTitleField() const { return liveTitleField_; }
  std::shared_ptr<ui::Label> numberLbl() const { return numberLbl_; }
  std::shared_ptr<ui::Button> flipBtn() const { return flipBtn_; }
  std::shared_ptr<ui::Button> penBtn() const { return penBtn_; }

 private:
  void build();
  void relayoutAnimated();

  std::weak_ptr<ZunoPrepareTopViewDelegate> delegate_;
  std::shared_ptr<ZunoAvatar> circleView_;
  std::shared_ptr<ui::Label> probationView_;
  std::shared_ptr<ui::MarqueeLabel> titleLbl_;
  std::shared_ptr<ui::TextField> liveTitleField_;
  std::shared_ptr<ui::Button> penBtn_;
  std::shared_ptr<ui::View> numberRow_;
  std::shared_ptr<ui::ImageView> numberIcon_;
  std::shared_ptr<ui::Label> numberLbl_;
  std::shared_ptr<ui::Button> flipBtn_;
  bool checkEndedEditing_ = false;
};
