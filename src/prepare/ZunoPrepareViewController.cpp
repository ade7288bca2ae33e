#include "prepare/ZunoPrepareViewController.h"

#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "navigation/ZunoNavigator.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakBind.h"
#include "service/ZunoLiveApi.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoFont.h"

void ZunoPrepareViewController::viewDidLoad() {
  auto root = view();
  root->setBackgroundColor(gfx::Color::rgb(13, 183, 246));
  double w = root->bounds().size.width;

  titleLabel_ = std::make_shared<ui::Label>(gfx::Rect{20, 120, w - 40, 30});
  titleLabel_->setText("准备直播");
  titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
  titleLabel_->setTextColor(gfx::Color::whiteColor());
  titleLabel_->setFont(ZunoFont::fontWithSize(22));
  root->addSubview(titleLabel_);

  roomLabel_ = std::make_shared<ui::Label>(gfx::Rect{20, 180, w - 40, 30});
  roomLabel_->setTextAlignment(gfx::TextAlignment::Center);
  roomLabel_->setTextColor(gfx::Color::whiteColor());
  roomLabel_->setFont(ZunoFont::fontWithSize(18));
  root->addSubview(roomLabel_);

  nameLabel_ = std::make_shared<ui::Label>(gfx::Rect{20, 215, w - 40, 24});
  nameLabel_->setTextAlignment(gfx::TextAlignment::Center);
  nameLabel_->setTextColor(gfx::Color::rgb(230, 246, 253));
  nameLabel_->setFont(ZunoFont::fontWithSize(14));
  root->addSubview(nameLabel_);

  logoutButton_ = ui::Button::make();
  logoutButton_->setFrame({w / 2 - 80, 300, 160, 40});
  logoutButton_->setTitle("退出登录");
  logoutButton_->setTitleColor(gfx::Color::rgb(13, 183, 246));
  logoutButton_->setBackgroundColor(gfx::Color::whiteColor());
  logoutButton_->setCornerRadius(3);
  std::weak_ptr<ZunoPrepareViewController> weak =
      std::static_pointer_cast<ZunoPrepareViewController>(shared_from_this());
  logoutButton_->addAction(base::bindWeak(weak, [](ZunoPrepareViewController& self, ui::Control&,
                                                   uint32_t) { self.userSelectedLogout(); }),
                           ui::ControlEventTouchUpInside);
  root->addSubview(logoutButton_);

  showRoom();
  loadRoomInfo();
}

void ZunoPrepareViewController::showRoom() {
  auto& config = ZunoLiveConfig::sharedConfig();
  auto room = config.liveRoomId();
  roomLabel_->setText(room ? "房间号 " + *room : "房间号 --");
  nameLabel_->setText(config.username().value_or(""));
}

void ZunoPrepareViewController::loadRoomInfo() {
  auto mid = ZunoLiveConfig::sharedConfig().mid().value_or("");
  std::weak_ptr<ZunoPrepareViewController> weak =
      std::static_pointer_cast<ZunoPrepareViewController>(shared_from_this());
  ZunoLiveApi::getRoomInfo(
      mid,
      [weak](const ZunoResultPtr& result) {
        auto self = weak.lock();
        // A reply that lands after a log-out must not bring the room back.
        if (!self || self->loggingOut_)
          return;
        auto info = result ? result->modelAs<ZunoLiveRoomInfo>() : nullptr;
        if (info) {
          auto& config = ZunoLiveConfig::sharedConfig();
          config.setRoomInfo(info);
          config.setLiveRoomId(std::to_string(info->roomId));
        }
        self->showRoom();
      },
      [weak](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        auto self = weak.lock();
        if (!error || !self || self->loggingOut_)
          return;
        auto& config = ZunoLiveConfig::sharedConfig();
        if (error->code() == -700)
          config.setDidNotOpenLiveRoom(true);
        else if (error->code() == -800)
          config.setNeedBindPhone(true);
      });
}

void ZunoPrepareViewController::userSelectedLogout() {
  loggingOut_ = true;
  ProgressHUD::show("正在退出登录...");
  view()->setUserInteractionEnabled(false);
  std::weak_ptr<ZunoPrepareViewController> weak =
      std::static_pointer_cast<ZunoPrepareViewController>(shared_from_this());
  base::DispatchQueue::main()->after(kLogoutDelay, [weak] {
    ProgressHUD::dismissWithoutAnimation();
    if (auto navigator = ZunoNavigator::shared())
      navigator->returnToLogin(weak.lock());
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setLiveRoomId(std::nullopt);
    config.setRoomInfo(nullptr);
    config.setUsername(std::nullopt);
    config.setPassword(std::nullopt);
    config.setAccessKey(std::nullopt);
    config.setDidNotOpenLiveRoom(false);
    config.setNeedBindPhone(false);
  });
}
