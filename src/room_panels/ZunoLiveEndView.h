#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/ZunoEndFigures.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The full-screen panel that sums up a finished broadcast: the duration, peak viewers, new fans
// and points, a tip that explains points, and a button to return. The prepare screen lays it
// over itself on the first delivery of the end figures and calls updateEndLiveData again with
// the second; each call overwrites the four texts.
//
// Lengths follow the main screen's bounds when the panel is built (portrait or landscape
// layout). The return button takes no touches during its ripple; when the ripple ends the panel
// removes itself and then runs endLiveCallbackBlock once. While it shows it takes every key from
// the screen under it. Main thread only.
class ZunoLiveEndView : public ui::ImageView {
 public:
  using Block = std::function<void()>;

  // `vertical`: the broadcast was in portrait (picks the background picture); by default the
  // settings store's isLiveVertical.
  static std::shared_ptr<ZunoLiveEndView> make(std::optional<bool> vertical = std::nullopt);
  ZunoLiveEndView();
  std::string className() const override { return "ZunoLiveEndView"; }

  // Shows the end figures: the time and viewer texts as they stand, the fans and points as
  // numbers.
  void updateEndLiveData(const ZunoEndFigures& figures);
  void setEndLiveCallbackBlock(Block block) { endLiveCallbackBlock_ = std::move(block); }

  // Return and Escape at a desktop press the single "返回", as a tap on its middle does.
  bool insertNewline() override;

  void integralBtnClick();
  // `location`: where the finger touched the button (its centre when not known).
  void backBtnClick(std::optional<gfx::Point> location = std::nullopt);

  std::shared_ptr<ui::Label> timeLbl() const { return timeLbl_.lock(); }
  std::shared_ptr<ui::Label> timeTextLbl() const { return timeTextLbl_.lock(); }
  std::shared_ptr<ui::View> centerView() const { return centerView_.lock(); }
  std::shared_ptr<ui::ImageView> lineView() const { return lineView_.lock(); }
  std::shared_ptr<ui::Label> tipLbl() const { return tipLbl_.lock(); }
  std::shared_ptr<ui::Button> backBtn() const { return backBtn_.lock(); }
  std::shared_ptr<ui::Button> integralBtn() const { return integralBtn_.lock(); }
  // The text of the figure label tagged 610 + i, i the figure's place in the strip.
  std::string figureText(int64_t tag);

  // The screen-dependent lengths, from the main screen's bounds (w, h).
  static double scaledByHeight(double value, gfx::Size screen);
  static double scaledByWidth(double value, gfx::Size screen);
  // The caption's gap above the figures, and the back button's side inset and height.
  static double captionGap(gfx::Size screen);
  static double backButtonInset(gfx::Size screen);
  static double backButtonHeight(gfx::Size screen);

  void layoutSubviews() override;

 private:
  void build(bool vertical);
  void showBackImage(bool vertical);
  void createCenterView();
  void createTimeView();
  void createViewBackBtn();
  void createIntegralAlertView();

  Block endLiveCallbackBlock_;
  gfx::Size screen_;
  std::weak_ptr<ui::Label> timeLbl_;
  std::weak_ptr<ui::Label> timeTextLbl_;
  std::weak_ptr<ui::View> centerView_;
  // One label per strip figure (ZunoEndFigures::stripCells), tagged 610 on.
  std::vector<std::weak_ptr<ui::Label>> figureLbls_;
  std::weak_ptr<ui::ImageView> lineView_;
  std::weak_ptr<ui::Label> tipLbl_;
  std::weak_ptr<ui::Button> backBtn_;
  std::weak_ptr<ui::Button> integralBtn_;
  bool tipShown_ = false;
};
