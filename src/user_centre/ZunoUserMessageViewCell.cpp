/*
 * Shows the anchor's profile: avatar, name, a level row with progress bar, and three figure
 * columns, the third of which is the fan medal. make builds the views after construction, and
 * updateUserMessage fills them from a room info and animates the bar. The level button and medal
 * column show orange-marked toasts. The medal column can instead open a text dialog whose delegate
 * is this cell, and whose entered name is posted to the server; a success stores the returned room
 * info and calls addMedalBlock_.
 */
#include "user_centre/ZunoUserMessageViewCell.h"

#include <cmath>

#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"
#include "service/ZunoNetAccessHelper.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoToastView.h"
#include "user_centre/ZunoUserCenterDefaults.h"
#include "user_centre/ZunoUserInfoKit.h"

namespace {

// Used for the medal figure, the unset and pending medal states, and the progress track.
const gfx::Color kBlue = gfx::Color::rgb(35, 174, 231);
// Used for the first two figures and for an approved medal name.
const gfx::Color kDark = gfx::Color::rgb(50, 50, 60);
// Colours the marked ranges of the toasts.
const gfx::Color kOrange = gfx::Color::rgb(255, 188, 111);

// Grows with screen width against a 750 (portrait) or 1334 (landscape) base and never drops below
// 10. Example: width 375 in portrait gives f = 1 and 10 points; width 414 gives about 11.04.
double spacing() {
  auto size = ui::Screen::main().bounds().size;
  double f = 2 * size.width / (size.width > size.height ? 1334 : 750);
  return f > 1 ? 10 * f : 10;
}

}  // namespace

// Without a medal, the level decides: below kMedalLevel shows the level tip, otherwise the dialog.
// A missing info counts as level 0 and no medal. With a medal, only status "-1" reopens the
// dialog; any other status does nothing.
ZunoUserMessageViewCell::MedalTap ZunoUserMessageViewCell::medalTapFor(
    const ZunoLiveRoomInfo* info) {
  if (!info || !info->is_medal)
    return (info ? info->master_level : 0) < kMedalLevel ? MedalTap::LevelTip : MedalTap::Dialog;
  return info->medal_status == "-1" ? MedalTap::Dialog : MedalTap::Nothing;
}

// Kept between 0 and 1. Example: 50/200 gives 0.25. 0/0 is NaN and gives 0; a positive score over
// target 0 is infinite and gives 1; a negative ratio gives 0.
double ZunoUserMessageViewCell::levelRatio(int64_t score, int64_t target) {
  float ratio = static_cast<float>(score) / static_cast<float>(target);
  if (std::isnan(ratio) || ratio < 0)
    return 0;
  return ratio > 1 ? 1 : ratio;
}

// The views are built after make_shared, because createViews binds actions through
// shared_from_this, which needs an owning shared_ptr to exist.
std::shared_ptr<ZunoUserMessageViewCell> ZunoUserMessageViewCell::make(std::string identifier) {
  auto cell = std::make_shared<ZunoUserMessageViewCell>(std::move(identifier));
  cell->createViews();
  return cell;
}

ZunoUserMessageViewCell::ZunoUserMessageViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void ZunoUserMessageViewCell::createViews() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto content = contentView();
  double scale = ui::Screen::main().scale();
  avatarView_ = std::make_shared<ZunoAvatar>();
  avatarView_->setHasCircleLine(false);
  content->addSubview(avatarView_);
  nameLbl_ =
      ZunoUserInfoKit::label(20, gfx::Color::blackColor(), gfx::TextAlignment::Left, "主播昵称");
  content->addSubview(nameLbl_);
  userLevelView_ = ui::View::make();
  content->addSubview(userLevelView_);
  levelBtn_ = ui::Button::make();
  // The selected picture only shows if the button is ever set selected.
  levelBtn_->setImage(gfx::Image::named("userCenter_levelTip_normal", scale));
  levelBtn_->setImage(gfx::Image::named("userCenter_levelTip_select", scale),
                      ui::ControlStateSelected);
  levelBtn_->addAction(
      base::bindWeak(
          std::static_pointer_cast<ZunoUserMessageViewCell>(shared_from_this()),
          [](ZunoUserMessageViewCell& self, ui::Control&, uint32_t) { self.levelBtnClick(); }),
      ui::ControlEventTouchUpInside);
  userLevelView_->addSubview(levelBtn_);
  progressView_ = ui::View::make();
  progressView_->setBackgroundColor(gfx::Color::rgb(98, 98, 98));
  progressView_->setCornerRadius(8);
  progressView_->setClipsToBounds(true);
  userLevelView_->addSubview(progressView_);
  // Starts 0.1 wide, the same floor layoutSubviews keeps.
  progressTrackView_ = ui::View::make({0, 0, 0.1, 16});
  progressTrackView_->setBackgroundColor(kBlue);
  progressTrackView_->setCornerRadius(8);
  progressTrackView_->setClipsToBounds(true);
  progressView_->addSubview(progressTrackView_);
  levelUpLbl_ = ZunoUserInfoKit::label(10, gfx::Color::whiteColor(), gfx::TextAlignment::Center);
  progressView_->addSubview(levelUpLbl_);
  currentLevelLbl_ = std::make_shared<ui::Label>();
  currentLevelLbl_->setTextAlignment(gfx::TextAlignment::Center);
  // Builds a bold italic font at 12 points.
  auto italic = gfx::Font::named("HelveticaNeue-BoldItalic", 12);
  // Where that face is not installed, the system font in bold, slanted.
  currentLevelLbl_->setFont(italic ? italic : gfx::Font::boldSystemFont(12)->italicFont());
  currentLevelLbl_->setTextColor(gfx::Color::rgb(41, 195, 255));
  currentLevelLbl_->setBackgroundColor(gfx::Color::whiteColor());
  currentLevelLbl_->setCornerRadius(9);
  currentLevelLbl_->setClipsToBounds(true);
  currentLevelLbl_->setBorderWidth(1.5);
  currentLevelLbl_->setBorderColor(gfx::Color::rgb(41, 195, 255));
  userLevelView_->addSubview(currentLevelLbl_);
  separator_ = ui::View::make();
  separator_->setBackgroundColor(gfx::Color::rgb(217, 217, 217));
  content->addSubview(separator_);
  bottomView_ = ui::View::make();
  addSubview(bottomView_);
  // Indexed 0 to 2 below, so the defaults must hold at least three titles.
  auto titles = ZunoUserCenterDefaults::userCenterMessageType();
  for (int i = 0; i < 3; ++i) {
    auto column = ui::Button::make();
    auto value =
        ZunoUserInfoKit::label(14, i == 2 ? kBlue : kDark, gfx::TextAlignment::Center, "0");
    // The figure label is found by tag kRoomTag + i; the caption shares tag 1 in every column and
    // is looked up within its own column.
    value->setTag(kRoomTag + i);
    column->addSubview(value);
    auto title = ZunoUserInfoKit::label(13, gfx::Color::rgb(188, 189, 191),
                                        gfx::TextAlignment::Center, titles[static_cast<size_t>(i)]);
    title->setTag(1);
    column->addSubview(title);
    bottomView_->addSubview(column);
    columns_.push_back(column);
  }
  // The whole third column is the button for the medal.
  medalColumn_ = columns_[2];
  medalColumn_->addAction(
      base::bindWeak(
          std::static_pointer_cast<ZunoUserMessageViewCell>(shared_from_this()),
          [](ZunoUserMessageViewCell& self, ui::Control&, uint32_t) { self.fansMedalClick(); }),
      ui::ControlEventTouchUpInside);
}

void ZunoUserMessageViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  double w = contentView()->bounds().size.width;
  double h = contentView()->bounds().size.height;
  double g = spacing();
  avatarView_->setFrame({18, 7, 75, 75});
  avatarView_->maskAvatarView();
  double left = 18 + 75 + 11;
  nameLbl_->setFrame({left, 7, w - 11 - left, 37.5});
  userLevelView_->setFrame({left, 44.5, w - left, 37.5});
  double rowW = w - left;
  levelBtn_->setFrame({rowW - 16 - 35, (37.5 - 35) / 2, 35, 35});
  currentLevelLbl_->setFrame({0, (37.5 - 18) / 2, 45, 18});
  // The bar runs from g before the level badge's right edge to g before the level button. Example:
  // w 375 and g 10 give rowW 271, barLeft 35, barRight 210, and a bar 175 wide.
  double barLeft = 45 - g;
  double barRight = rowW - 16 - 35 - g;
  progressView_->setFrame({barLeft, (37.5 - 16) / 2, std::max(0.0, barRight - barLeft), 16});
  // The track fills ratio_ of the bar, at least 0.1 points wide.
  progressTrackView_->setFrame(
      {0, 0, std::max(0.1, ratio_ * progressView_->bounds().size.width), 16});
  levelUpLbl_->setFrame({g / 2, 0, progressView_->bounds().size.width - g, 16});
  // The badge overlaps the bar's left end by g, so it is raised above it.
  userLevelView_->bringSubviewToFront(currentLevelLbl_.get());
  separator_->setFrame({24, 82 + 6, w - 48, 1});
  // The figure columns start 16 points below the separator, at y 105, and end 16 points above the
  // cell's bottom.
  double areaTop = 82 + 6 + 1 + 16;
  bottomView_->setFrame({0, areaTop, w, std::max(0.0, h - 16 - areaTop)});
  double colW = w / 3;
  double colH = bottomView_->bounds().size.height;
  for (size_t i = 0; i < columns_.size(); ++i) {
    auto& column = columns_[i];
    column->setFrame({colW * static_cast<double>(i), 0, colW, colH});
    // Figures sit at the top of each column and captions at the bottom, each 18 high.
    column->viewWithTag(kRoomTag + static_cast<int64_t>(i))->setFrame({0, 0, colW, 18});
    column->viewWithTag(1)->setFrame({0, colH - 18, colW, 18});
  }
}

// A null info fills the labels from a default room info, and returns before ratio_ and the
// animation.
void ZunoUserMessageViewCell::updateUserMessage(std::shared_ptr<ZunoLiveRoomInfo> info) {
  BASE_DCHECK_MAIN_THREAD();
  userRoomInfo_ = info;
  ZunoLiveRoomInfo zero;
  const ZunoLiveRoomInfo& r = info ? *info : zero;
  avatarView_->updateImageView(r.face, gfx::Image::named("userCenter_default_head"));
  nameLbl_->setText(r.uname);
  // The cast assumes each tagged view is a label, as createViews made them.
  auto value = [this](int64_t tag) {
    return std::static_pointer_cast<ui::Label>(bottomView_->viewWithTag(tag));
  };
  value(kRoomTag)->setText(std::to_string(r.roomId));
  value(kFansTag)->setText(std::to_string(r.fansNum));
  auto medal = value(kMedalTag);
  // When is_medal is set and the status is none of "1", "0" or "-1", the medal label keeps its
  // earlier text and colour.
  if (!r.is_medal) {
    medal->setText("未设置");
    medal->setTextColor(kBlue);
  } else if (r.medal_status == "1") {
    medal->setText(r.medal_name);
    medal->setTextColor(kDark);
  } else if (r.medal_status == "0") {
    medal->setText("审核中");
    medal->setTextColor(kBlue);
  } else if (r.medal_status == "-1") {
    medal->setText("审核被驳回");
    medal->setTextColor(gfx::Color::rgb(231, 39, 45));
  }
  currentLevelLbl_->setText("UP" + std::to_string(r.master_level));
  // Shows score over target, the same pair levelRatio turns into the track's width.
  levelUpLbl_->setText(std::to_string(r.master_score) + "/" +
                       std::to_string(r.master_level_current));
  if (!info)
    return;
  ratio_ = levelRatio(r.master_score, r.master_level_current);
  setNeedsLayout();
  auto self = shared_from_this();
  // The new ratio_ reaches the track in layoutSubviews, so laying out inside the 0.3 s animation
  // slides the bar. The block holds the cell alive until it runs.
  ui::View::animate(0.3, [self] { self->layoutIfNeeded(); });
}

void ZunoUserMessageViewCell::showToast(const std::string& text,
                                        std::vector<std::pair<size_t, size_t>> orangeRanges) {
  gfx::AttributedString attributed(text);
  // Each pair is a location and a length within `text`, coloured orange.
  for (auto [location, length] : orangeRanges)
    attributed.setForegroundColor({location, length}, kOrange);
  ZunoToastView::makeWithAttributedText(std::move(attributed))->showInView();
}

void ZunoUserMessageViewCell::levelBtnClick() {
  showToast("积分通过获得的道具提升\n每100瓜子的道具获得1点积分", {{13, 5}, {23, 2}});
}

void ZunoUserMessageViewCell::fansMedalClick() {
  // The decision comes from medalTapFor with the last room info given to updateUserMessage.
  switch (medalTapFor(userRoomInfo_.get())) {
    case MedalTap::LevelTip:
      showToast("要到13级才能开通粉丝勋章哦~\n加油", {{2, 3}});
      return;
    case MedalTap::Dialog:
      showMedalCommitView();
      return;
    case MedalTap::Nothing:
      return;
  }
}

void ZunoUserMessageViewCell::showMedalCommitView() {
  auto dialog = ZunoToastFieldView::make("粉丝勋章", "设置后不可更改", "最多输入4个字节",
                                         "请输入您想要设置的粉丝勋章");
  // The cell receives the dialog's result in toastFieldEndEditing.
  dialog->setDelegate(std::static_pointer_cast<ZunoUserMessageViewCell>(shared_from_this()));
  dialog->showInView();
}

void ZunoUserMessageViewCell::toastFieldEndEditing(const std::string& text) {
  requestAddFansMedal(text);
}

// The HUD shows before the request and is replaced by a success or error HUD when the request
// finishes.
void ZunoUserMessageViewCell::requestAddFansMedal(const std::string& name) {
  BASE_DCHECK_MAIN_THREAD();
  // The application runs in the background; the HUD keeps the anchor from tapping meanwhile.
  ProgressHUD::show("", false);
  // Held weakly, so a cell gone by the time the reply arrives is skipped, while the shared config
  // and defaults still update.
  std::weak_ptr<ZunoUserMessageViewCell> weak =
      std::static_pointer_cast<ZunoUserMessageViewCell>(shared_from_this());
  ZunoNetRequestOptions options;
  options.method = ZunoRequestMethod::PostQuery;
  options.url = ZunoServiceHosts::url(ZunoSite::Live, "Assistant/applyMedal");
  options.params = {{"name", base::Value(name)}};
  options.resultKey = "data";
  options.resultClass = ZunoMappedClass::model<ZunoLiveRoomInfo>();
  ZunoNetAccessHelper::request(
      options,
      [weak](const ZunoResultPtr& result) {
        auto info = result ? result->modelAs<ZunoLiveRoomInfo>() : nullptr;
        if (info)
          ZunoLiveConfig::sharedConfig().setRoomInfo(info);
        // Runs on every success, whether or not the reply carried a room info.
        base::UserDefaults::standardUserDefaults().setBool("USER_MEDAL_REJECTED", false);
        if (auto self = weak.lock(); self && self->addMedalBlock_)
          self->addMedalBlock_();
        ProgressHUD::showSuccess("设置成功，等待审核");
      },
      [](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        // The server's message when present, otherwise a fixed network-failure text.
        ProgressHUD::showError(error && error->mMsg() ? *error->mMsg() : "网络不给力");
      });
}
