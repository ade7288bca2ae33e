#include "account/ZunoSnake.h"

#include <atomic>
#include <string>

#include "platform/ui/LayerAnimation.h"

void ZunoSnake::snake(ui::View& view) {
  // Each shake is its own animation, as one added without a key would be.
  static std::atomic<uint64_t> counter{0};
  gfx::Point p = view.center();
  ui::LayerAnimation shake;
  shake.property = ui::AnimatableProperty::Center;
  shake.values = {{p.x + kOffset, p.y}, {p.x - kOffset, p.y}};
  shake.duration = kLegDuration;
  shake.autoreverses = true;
  shake.repeatCount = kRuns - 1;  // runs after the first
  view.addAnimation("snake-" + std::to_string(++counter), shake);
}
