#pragma once

#include <map>
#include <memory>
#include <string>

#include "model/ZunoBaseModel.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class ZunoLiveDanmakuMsg;

// Renders the badges a comment row begins with (annual or monthly membership, room admin, fan
// medal with its level, user level) into one image, left to right in a 16-point strip with an
// 8-point gap after each badge but the user level, which always comes last.
//
// Main thread only: one shared instance keeps one view of each badge and lays them out again for
// every comment, rendering before it returns, so the reuse is safe there. Viewers share badge
// sets, so finished strips are kept by what they show (a bounded number of them).
//
//   auto strip = ZunoLiveDanmakuTagManager::sharedDanmakuTagManager().danmakuImage(*comment);
//   if (strip) ... insert it as a text attachment ...
class ZunoLiveDanmakuTagManager {
 public:
  static constexpr double kStripHeight = 16;
  static constexpr double kGap = 8;
  static constexpr size_t kMaxKeptStrips = 128;

  static ZunoLiveDanmakuTagManager& sharedDanmakuTagManager();

  // The strip of a ZunoLiveDanmakuMsg, or null when the model is not a comment or the comment
  // has no badge.
  gfx::ImagePtr danmakuImage(const ZunoBaseModel& model);
  // The view rendered at its bounds' size, not opaque, at the screen's scale.
  static gfx::ImagePtr convertViewToImage(ui::View& view);

  // The strip as last laid out (for tests): its width and the badges in it.
  std::shared_ptr<ui::View> bgView();
  std::shared_ptr<ui::ImageView> yearImageView();
  std::shared_ptr<ui::ImageView> monthImageView();
  std::shared_ptr<ui::Label> housingLabel();
  std::shared_ptr<ui::Label> medalLabel();
  std::shared_ptr<ui::Label> levelLabel();
  std::shared_ptr<ui::Label> ulevelLabel();

 private:
  ZunoLiveDanmakuTagManager() = default;
  gfx::ImagePtr layOutStrip(const ZunoLiveDanmakuMsg& msg);
  static std::string stripKey(const ZunoLiveDanmakuMsg& msg);
  // Sizes the label to its text, widened by 5 and 16 high, at x with its vertical centre at 8.
  static void placeBadge(ui::Label& label, double x);
  static void roundCorners(ui::View& view, gfx::RectCorner corners);

  std::shared_ptr<ui::View> bgView_;
  std::shared_ptr<ui::ImageView> yearImageView_;
  std::shared_ptr<ui::ImageView> monthImageView_;
  std::shared_ptr<ui::Label> housingLabel_;
  std::shared_ptr<ui::Label> medalLabel_;
  std::shared_ptr<ui::Label> levelLabel_;
  std::shared_ptr<ui::Label> ulevelLabel_;
  std::map<std::string, gfx::ImagePtr> keptStrips_;
};
