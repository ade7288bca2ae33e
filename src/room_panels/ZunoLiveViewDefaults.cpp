/*
 * Supplies the image name lists for the room's bars. The tool bar lists are read by button
 * position, so their order must match tags 109 to 114. Their last entry depends on whether the
 * main screen is wider than it is tall at the moment of the call. The end bar's titles come from
 * the strip cells of a freshly built ZunoEndFigures.
 */
#include "room_panels/ZunoLiveViewDefaults.h"

#include "model/ZunoEndFigures.h"
#include "platform/ui/Screen.h"

namespace {

bool screenIsLandscape() {
  auto bounds = ui::Screen::main().bounds();
  // A square screen counts as portrait.
  return bounds.size.width > bounds.size.height;
}

}  // namespace

std::vector<std::string> ZunoLiveViewDefaults::toolBarImageNormalType() {
  return {"live_topic",
          "live_magicFilter_normal",
          "live_danmu_setting",
          "live_coolMusic",
          "live_limit_keywork",
          screenIsLandscape() ? "live_more_normal_landscape" : "live_more_normal_portrait"};
}

// The same positions as the normal list; only the beauty and more entries differ.
std::vector<std::string> ZunoLiveViewDefaults::toolBarImageSelectType() {
  return {"live_topic",         "live_magicFilter_selected",
          "live_danmu_setting", "live_coolMusic",
          "live_limit_keywork", screenIsLandscape() ? "live_more_landscape" : "live_more_portrait"};
}

std::vector<std::string> ZunoLiveViewDefaults::moreOptionImageNormalType() {
  // The torch row is reversed on purpose: its normal picture is the lit one.
  return {"live_lockScreen_normal", "live_voiceMute_normal", "live_flashLight_selected",
          "live_filpCamera_normal", "zuno_none_empty"};
}

std::vector<std::string> ZunoLiveViewDefaults::moreOptionImageSelectType() {
  // Only the voice-mute and torch entries differ from the normal list.
  return {"live_lockScreen_normal", "live_voiceMute_selected", "live_flashLight_normal",
          "live_filpCamera_normal", "zuno_none_empty"};
}

std::vector<std::string> ZunoLiveViewDefaults::liveStateBarImageType() {
  return {"live_default", "live_time", "live_viewer"};
}

std::vector<std::string> ZunoLiveViewDefaults::liveEndBarType() {
  std::vector<std::string> titles;
  // Builds a new ZunoEndFigures on each call and keeps only the cell titles, in strip order.
  for (const auto& cell : ZunoEndFigures().stripCells())
    titles.push_back(cell.title);
  return titles;
}
