#pragma once

#include <optional>
#include <string>

#include "platform/ui/Pasteboard.h"

namespace host {

// The desktop's clipboard through SDL (on X11 the CLIPBOARD selection, served by the app's
// window while it is open). Answers nothing while SDL's video is not running.
class SdlClipboard : public ui::DesktopClipboard {
 public:
  std::optional<std::string> text() const override;
  void setText(const std::string& text) override;
};

}  // namespace host
