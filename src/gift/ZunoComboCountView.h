#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gift/ZunoGiftLabel.h"
#include "platform/ui/View.h"

// The combo counter of a gift row: an outlined " x7" over an outlined " combo". Each new count
// pops (1.5, 0.8, 1.0 over 0.3 s, about the count's left edge) and the text changes 0.1 s into
// the pop. The count is only shown, not kept. Main thread only.
class ZunoComboCountView : public ui::View {
 public:
  static constexpr double kPopDuration = 0.3;
  static constexpr double kTextDelay = 0.1;
  static constexpr gfx::Color kComboColor = gfx::Color::rgb(241, 79, 55);

  // The count argument is not shown: the counter stays empty until its first setComboCount().
  ZunoComboCountView(const gfx::Rect& frame, int64_t comboCount);

  void setComboCount(int64_t count);
  void keyAnimationWithText(const gfx::AttributedString& text);
  // " x7": the blank in bold 12, the rest in bold 18.
  static gfx::AttributedString comboText(int64_t count);

  std::shared_ptr<ZunoGiftLabel> countLabel() const { return countLabel_; }
  std::shared_ptr<ZunoGiftLabel> comboLabel() const { return comboLabel_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ZunoGiftLabel> countLabel_;
  std::shared_ptr<ZunoGiftLabel> comboLabel_;
};
