#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/ShapeView.h"

// The kit's button: a translucent cover while highlighted (black at 20 %) or disabled (white at
// 40 %), a border per control state (none, dashed or solid), corners rounded by a type (a sixth
// of the short side, or a capsule) or a fixed radius, and, where touches report force, a cover
// that deepens with the pressure and a second title shown at full force.
class ZunoButton : public ui::Button {
 public:
  // Not a control state: setTitle with it stores the full-force title.
  static constexpr uint32_t kForceTitleState = 66666667;
  enum RoundingType : int64_t { RoundingNone = 0, RoundingSixth = 1, RoundingCapsule = 2 };
  enum BorderType : int64_t { BorderNone = 0, BorderDashed = 1, BorderSolid = 2 };

  // A button of rounding type 0; the platform type is ignored.
  static std::shared_ptr<ZunoButton> buttonWithType(ui::ButtonType type);
  static std::shared_ptr<ZunoButton> zunoButtonWithType(int64_t roundingType);

  ZunoButton();
  explicit ZunoButton(int64_t roundingType);
  std::string className() const override { return "ZunoButton"; }

  // What a button made from an interface file runs when it wakes: the same set-up as the
  // initialiser, so the per-state borders work there too.
  void awakeFromNib();

  int64_t zunobuttonType() const { return zunobuttonType_; }
  void setZunobuttonType(int64_t type);
  // The corner radius in use; reading it also applies it to the button.
  double layerCornerRadius();
  void setLayerCornerRadius(double radius);
  gfx::Color highlightedCoverColor() const { return highlightedCoverColor_; }
  void setHighlightedCoverColor(gfx::Color color) { highlightedCoverColor_ = color; }
  gfx::Color disabledCoverColor() const { return disabledCoverColor_; }
  void setDisabledCoverColor(gfx::Color color) { disabledCoverColor_ = color; }
  // The cover, made on first use.
  std::shared_ptr<ui::ShapeView> coverlayer();
  bool isCoverAttached() const;
  std::shared_ptr<ui::ShapeView> borderLayer() const { return borderLayer_; }
  // The type of the outline shown now (BorderNone when none is attached).
  int64_t shownBorderType() const;
  const std::string& maximumForceTitle() const { return maximumForceTitle_; }
  void setMaximumForceTitle(std::string title) { maximumForceTitle_ = std::move(title); }
  const std::string& tmpTitle() const { return tmpTitle_; }
  // Whether touches report force (none do on this platform's pointer; tests turn it on).
  bool isForceTouchAvailable() const { return forceTouchAvailable_; }
  void setForceTouchAvailable(bool on) { forceTouchAvailable_ = on; }

  void setFontSize(int32_t size);
  void setBorderType(int64_t type, uint32_t state);
  void setBorderColor(std::optional<gfx::Color> color, uint32_t state);
  // State kForceTitleState stores the full-force title; any other state sets that title.
  void setTitle(std::optional<std::string> title, uint32_t state = ui::ControlStateNormal);
  // Applies the border of a state.
  void reloadInputViewsWithState(uint32_t state);
  // Red, green, blue and alpha of a colour; zeros for none.
  static std::array<double, 4> getRedGreenBlueAlpha(std::optional<gfx::Color> color);
  // The full-force title swap for a force reading (a fraction of the maximum).
  void forceChange(double ratio);
  // A press of `force` out of `maximumForce`: deepens the cover and swaps titles.
  void pressWithForce(double force, double maximumForce);
  void touchEnd();

  void setFrame(const gfx::Rect& frame) override;
  void setHighlighted(bool highlighted) override;
  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void layoutSubviews() override;
  void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;
  void touchesCancelled(const ui::Touches& touches, const ui::Event& event) override;

 private:
  void setUp();
  static std::string stateKey(uint32_t state);
  void attachCoverBelowTitle();
  gfx::Path outline(double inset) const;

  int64_t zunobuttonType_ = 0;
  double layerCornerRadius_ = 0;
  gfx::Color highlightedCoverColor_ = gfx::Color::fromWhite(0, 0.2);
  gfx::Color disabledCoverColor_ = gfx::Color::fromWhite(1, 0.4);
  std::shared_ptr<ui::ShapeView> coverlayer_;
  std::map<std::string, int64_t> borderTypeDic_;
  std::map<std::string, gfx::Color> borderColorDic_;
  std::shared_ptr<ui::ShapeView> borderLayer_;
  int64_t borderLayerType_ = BorderNone;
  std::string maximumForceTitle_;
  std::string tmpTitle_;
  bool forceTouchAvailable_ = false;
};
